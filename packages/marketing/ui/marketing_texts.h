#pragma once

// How the marketing screens write times, states and payment channels.

#include "marketing/models/marketing_records.h"

namespace marketing {

// "2024-03-05 09:07:02" in the business time zone; "" for none.
QString timeText(const std::optional<Instant>& instant);
// The label of a KOL or order state; the text itself when unknown, "" for none.
QString statusText(const std::optional<QString>& status);
QString channelText(const QString& channel);

} // namespace marketing
