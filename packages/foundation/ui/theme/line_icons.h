#pragma once

// Line icons of the screens, painted so no icon files are needed.

#include <QIcon>

namespace foundation {

QIcon editIcon();
QIcon deleteIcon();
QIcon lockIcon();
QIcon paymentsIcon();
QIcon walletIcon();
QIcon zoomInIcon();
QIcon downloadIcon();
QIcon uploadIcon();
QIcon documentIcon();
QIcon cloudUploadIcon();

} // namespace foundation
