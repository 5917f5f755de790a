#pragma once

// Line icons of the tenancy screens, painted as masks that buttons tint.

#include <QIcon>

namespace tenancy {

QIcon editIcon();
QIcon deleteIcon();
QIcon lockIcon();

} // namespace tenancy
