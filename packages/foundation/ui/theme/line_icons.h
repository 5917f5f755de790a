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
QIcon uploadIcon();
QIcon attachmentIcon();  // a paper clip
QIcon documentIcon();
QIcon calendarIcon();
QIcon copyIcon();
QIcon downloadIcon();
QIcon cloudUploadIcon();

} // namespace foundation
