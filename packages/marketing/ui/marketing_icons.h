#pragma once

// Small icons of the marketing screens, painted so no icon files are needed.

#include <QIcon>

namespace marketing {

QIcon paymentsIcon();
QIcon deleteIcon();
QIcon walletIcon();
QIcon zoomInIcon();

} // namespace marketing
