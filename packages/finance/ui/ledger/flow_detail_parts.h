#pragma once

// What the flow detail's widgets share: their spacing, the label look, and
// their timers.

#include "finance/ui/ledger/detail_fields.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include <memory>

namespace finance::detail {

inline constexpr int kDivider = 26;
inline constexpr int kLabelGap = 3;
inline constexpr int kPairGap = 16;
inline constexpr int kTileWidth = 134;
inline constexpr int kTileHeight = 100;
inline constexpr int kChipRadius = 6;
inline constexpr int kChipPaddingH = 9;
inline constexpr int kChipPaddingV = 10;

QFont labelFont();
QColor labelColor(const QWidget* context);
std::unique_ptr<foundation::OneShotTimer> makeTimer(const TimerFactory& timers);
// A selectable label in the label colour of the appearance it is shown in.
QLabel* labelText(const QString& text, QWidget* parent = nullptr);
// Scroll areas of the dialogs show the panel's surface through them.
void clearScrollBackground(QScrollArea* scroll);

} // namespace finance::detail
