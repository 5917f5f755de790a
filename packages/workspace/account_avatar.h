#pragma once

#include <QString>

#include <optional>

namespace workspace {

// The fallback avatar picture for a gender: the male one only for exactly
// "MALE", the female one for any other value and for none.
QString accountAvatarAsset(const std::optional<QString>& gender);

// The compiled-in resource of a packaged picture named "assets/images/...".
QString assetResource(const QString& asset);

} // namespace workspace
