/*
 * Picks a packaged avatar picture and turns packaged names into Qt resource paths.
 */
#include "workspace/account_avatar.h"

namespace workspace {

QString accountAvatarAsset(const std::optional<QString>& gender)
{
    return gender == QStringLiteral("MALE") ? QStringLiteral("assets/images/avatar-male.png")
                                            : QStringLiteral("assets/images/avatar-female.png");
}

QString assetResource(const QString& asset)
{
    static const QString packaged = QStringLiteral("assets/");
    // "assets/images/avatar-male.png" becomes ":/images/avatar-male.png"; a name without the
    // prefix comes back unchanged.
    return asset.startsWith(packaged) ? QStringLiteral(":/") + asset.mid(packaged.size()) : asset;
}

} // namespace workspace
