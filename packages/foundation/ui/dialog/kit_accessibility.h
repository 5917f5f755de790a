#pragma once

// What the kit tells assistive technology beyond Qt's defaults: overlay
// layers are dialogs, and purely decorative parts are hidden.

class QWidget;

namespace foundation {

// Installs the kit's accessibility factory once for the application.
void installKitAccessibility();
// Hides `widget` from assistive technology (its information is carried elsewhere).
void hideFromAccessibility(QWidget* widget);

} // namespace foundation
