#pragma once

// Business dates (YYYY-MM-DD) and wall times of the finance module, all in
// Asia/Shanghai; instants are UTC as AppTime gives them.

#include "foundation/core/app_time.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace finance {

using foundation::Instant;

// The calendar fields as they are, no zone conversion.
QString financeDate(const QDate& date);
QString financeDate(const foundation::WallTime& dateTime);
QString financeWallTime(Instant instant);   // YYYY-MM-DD HH:MM:SS.mmm
QString financeFormTime(Instant instant);   // YYYY-MM-DD HH:MM:SS
QString financeListTime(Instant instant);   // YYYY-M-D HH:MM

// Midnight UTC of a business date.
Instant parseFinanceDate(const QString& text);
Instant parseFinanceWallTime(const QString& text);
Instant parseFinanceFormTime(const QString& text);
QString completeFinanceFormTime(const QString& text);
// A partly typed payment time; every prefix of YYYY-MM-DD HH:MM:SS matches.
const QRegularExpression& financeFormTimeInput();
// The re-masked text of an edit, or none when the edit stays as typed.
std::optional<QString> autoFormatFinanceTime(const QString& previous, const QString& next);

} // namespace finance
