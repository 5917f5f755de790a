#pragma once

// How a Plimo user looks wherever one appears: the identity cell (avatar,
// nickname, gender mark, marriage badge), the marriage badge itself, and the
// packaged pictures of the Plimo user screens.

#include "analytics/models/plimo_user_records.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace foundation {
class UserAvatar;
} // namespace foundation

namespace analytics {

// The resource path of a packaged picture: users_<name>.png.
QString userAssetPath(const QString& name);
// The picture, as wide and as high as `width`, scaled to fit.
QPixmap userAsset(const QString& name, int width = 24);

// An order's items as listed ("会员月卡 ×12、加速包"): a single piece shows no
// count, so only a " ×1" that ends an item is dropped.
QString orderItemsText(const QString& description);

// The coloured label of a marriage status; hidden (taking no space) for an
// unknown status or none.
class UserMarriageBadge : public QLabel {
    Q_OBJECT
public:
    explicit UserMarriageBadge(const std::optional<QString>& status = std::nullopt, QWidget* parent = nullptr);
    void setStatus(const std::optional<QString>& status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background_;
    QColor text_;
};

class UserIdentity : public QWidget {
    Q_OBJECT
public:
    explicit UserIdentity(const PlimoUser& user, QWidget* parent = nullptr);
    // Re-syncs in place.
    void setUser(const PlimoUser& user);

    foundation::UserAvatar* avatar() const noexcept { return avatar_; }

private:
    foundation::UserAvatar* avatar_;
    QLabel* nickname_;
    QLabel* gender_;
    UserMarriageBadge* badge_;
};

} // namespace analytics
