/*
 * Formats instants and dates as text and reads typed text back, with Asia/Shanghai as the wall
 * clock. The shorter time formats are cut from financeWallTime. A form entry is first completed,
 * then checked by parseFinanceFormTime, and made into an instant by parseFinanceWallTime.
 * autoFormatFinanceTime works earlier, while the user types, and on text alone. The parsers refuse
 * with a FormatFailure; the completing and masking helpers throw nothing and leave bad text for
 * the parsers.
 */
#include "finance/models/finance_time.h"

#include "foundation/core/format_failure.h"

#include <QDate>
#include <QStringList>
#include <QTime>

namespace finance {

using foundation::AppTime;
using foundation::FormatFailure;
using foundation::WallTime;

namespace {

QString pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QChar(u'0'));
}

QString digitsOf(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
        }
    }
    return digits;
}

// A separator is written just before the digit that follows it, so the result has none at its end:
// "2026" stays as it is and "20260" becomes "2026-0".
QString mask(const QString& digits)
{
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i == 4 || i == 6) {
            out.append(u'-');
        } else if (i == 8) {
            out.append(u' ');
        } else if (i == 10 || i == 12) {
            out.append(u':');
        }
        out.append(digits[i]);
    }
    return out;
}

const QString kWallFormat = QStringLiteral("请参考：2026-01-01 12:30:00的格式");

} // namespace

QString financeDate(const QDate& date)
{
    return pad(date.year(), 4) + u'-' + pad(date.month(), 2) + u'-' + pad(date.day(), 2);
}

QString financeDate(const WallTime& dateTime)
{
    return pad(dateTime.year, 4) + u'-' + pad(dateTime.month, 2) + u'-' + pad(dateTime.day, 2);
}

QString financeWallTime(Instant instant)
{
    const WallTime w = AppTime::toDisplay(instant).wall;
    return financeDate(w) + u' ' + pad(w.hour, 2) + u':' + pad(w.minute, 2) + u':' + pad(w.second, 2) + u'.' +
           pad(w.millisecond, 3);
}

QString financeFormTime(Instant instant)
{
    // The first 19 characters end with the seconds; the cut drops the dot and the milliseconds.
    return financeWallTime(instant).left(19);
}

QString financeListTime(Instant instant)
{
    const QString wall = financeWallTime(instant);
    // Going through toInt drops the leading zero of month and day but not of the hour: 2026-03-05
    // 08:07 is shown as "2026-3-5 08:07".
    return wall.left(4) + u'-' + QString::number(wall.mid(5, 2).toInt()) + u'-' +
           QString::number(wall.mid(8, 2).toInt()) + u' ' + wall.mid(11, 5);
}

Instant parseFinanceDate(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!pattern.match(text).hasMatch()) {
        throw FormatFailure(QStringLiteral("请参考：2026-01-01的格式"));
    }
    const QDate date(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    // The pattern lets 2026-02-30 through, and the calendar check stops it here. Years below 1000
    // are refused as well, though they have four digits.
    if (!date.isValid() || financeDate(date) != text || date.year() < 1000) {
        throw FormatFailure(QStringLiteral("日期无效"));
    }
    WallTime midnight;
    midnight.year = date.year();
    midnight.month = date.month();
    midnight.day = date.day();
    // The fields are taken as UTC, not as Shanghai time. Passing the result to financeWallTime
    // would show 08:00 for 2026-03-05, so it stands for a date and not for a moment of that day.
    return AppTime::fromUtcFields(midnight);
}

Instant parseFinanceWallTime(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:\\.[0-9]{3})?)?$"));
    QString t = text.trimmed();
    if (!pattern.match(t).hasMatch()) {
        throw FormatFailure(kWallFormat);
    }
    // Sixteen characters can only be the form without seconds, since the pattern fixes every
    // width. They are added before the text is turned into ISO form.
    if (t.size() == 16) {
        t.append(QStringLiteral(":00"));
    }
    t[10] = u'T';
    t.append(u'Z');
    // The instant parser checks the calendar; its fields are then the Shanghai wall clock.
    const WallTime wall = AppTime::utcFields(AppTime::parseInstant(t));
    // The Z served the parser only; here the same fields are read as Shanghai time, so "2026-01-01
    // 12:30" becomes 04:30 UTC.
    return AppTime::fromWallTime(wall);
}

Instant parseFinanceFormTime(const QString& text)
{
    if (text.isEmpty()) {
        throw FormatFailure(QStringLiteral("请填写支付时间"));
    }
    const QString completed = completeFinanceFormTime(text);
    // The input pattern alone also accepts half-typed text. Its longest match has 19 characters,
    // so the size test is what proves that every field is full.
    if (completed.size() != 19 || !financeFormTimeInput().match(completed).hasMatch()) {
        throw FormatFailure(kWallFormat);
    }
    // A typed time that no calendar has (30 February, hour 24, month 13) is
    // the form's own format mistake, told in the form's words.
    if (!QDate::fromString(completed.left(10), QStringLiteral("yyyy-MM-dd")).isValid() ||
        !QTime::fromString(completed.mid(11), QStringLiteral("HH:mm:ss")).isValid()) {
        throw FormatFailure(kWallFormat);
    }
    return parseFinanceWallTime(completed);
}

// Fills in the missing time fields: "2026-01-01" gets 00:00:00, and "2026-01-01 9:5" becomes
// "2026-01-01 09:05:00". Text that doesn't fit is returned unchanged, and values such as hour 99
// are left for the parser to refuse.
QString completeFinanceFormTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{4}-[0-9]{2}-[0-9]{2})(?: ([0-9:]*))?$"));
    static const QRegularExpression part(QStringLiteral("^[0-9]{1,2}$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) {
        return text;
    }
    const QString time = match.captured(2);
    QStringList parts = time.isEmpty() ? QStringList() : time.split(u':');
    // One trailing colon is forgiven, so "9:" counts as hour 9. With "9::" an empty part remains,
    // fails the check below and leaves the text as typed.
    if (!parts.isEmpty() && parts.last().isEmpty()) {
        parts.removeLast();
    }
    if (parts.size() > 3) {
        return text;
    }
    for (const QString& p : parts) {
        if (!part.match(p).hasMatch()) {
            return text;
        }
    }
    while (parts.size() < 3) {
        parts.append(QStringLiteral("0"));
    }
    for (QString& p : parts) {
        if (p.size() < 2) {
            p.prepend(u'0');
        }
    }
    return match.captured(1) + u' ' + parts.join(u':');
}

const QRegularExpression& financeFormTimeInput()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9]{0,4}(?:-[0-9]{0,2}(?:-[0-9]{0,2}(?: [0-9]{0,2}(?::[0-9]{0,2}){0,2})?)?)?$"));
    return pattern;
}

std::optional<QString> autoFormatFinanceTime(const QString& previous, const QString& next)
{
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    // Only text added at the end is re-masked. A deletion or an edit in the middle stays as typed,
    // so a removed separator doesn't come straight back.
    if (next.size() <= previous.size() || !next.startsWith(previous)) {
        return std::nullopt;
    }
    const QString digits = digitsOf(previous);
    // If the old text isn't in masked form, the user has set the separators differently, and the
    // mask would overwrite them.
    if (mask(digits) != previous) {
        return std::nullopt;
    }
    const QString added = next.mid(previous.size());
    if (!digitsOnly.match(added).hasMatch()) {
        return std::nullopt;
    }
    const QString all = digits + added;
    // Fourteen digits fill the mask down to the seconds. Pasting 20260101123000 into an empty
    // field gives "2026-01-01 12:30:00"; one digit more and the edit is left alone.
    if (all.size() > 14) {
        return std::nullopt;
    }
    return mask(all);
}

} // namespace finance
