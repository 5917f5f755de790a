/*
 * Lets the user edit income and expense targets by month or by year in a grid of line edits. The
 * editor object holds the state: year, month, kind, cell texts and errors. Widgets pass input to
 * it, and its changed signal leads back to sync(), which brings the selectors, grid, message and
 * save button in line. Loading, changing the year and saving are coroutines that may outlast the
 * dialog, so those that use it after waiting check first that it still exists. The dialog's result
 * says whether a save went through.
 */
#include "finance/ui/ledger/finance_target_dialog.h"

#include "finance/ui/common/finance_dialog.h"
#include "foundation/core/detached_task.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/layout/live_children.h"
#include "foundation/ui/picker/date_selector.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_glyphs.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace finance {

namespace {

using foundation::AppButton;
using foundation::AppTheme;
using foundation::ButtonStyle;

// Fixed colours for the selected tab and the save button, so these do not follow a theme change.
constexpr QRgb kAccent = 0xFF54FF9A;
constexpr QRgb kInk = 0xFF333333;
const QString kInvalidText = QStringLiteral("金额须为非负数，最多两位小数");
const QString kYearHint = QStringLiteral("月目标按天分摊到分，最后一天补足差额。清空会清除当月该项目标。");

// An empty result means the dialog ended without an answer; the callers here treat that as false.
QCoro::Task<std::optional<bool>> openLedgerDialog(QWidget* context, foundation::AppDialogBuilder builder)
{
    co_return co_await showFinanceDialog<bool>(context, std::move(builder));
}

// The answer is true just for the discard button; the header's close and the keep button both
// answer false. The handlers hold box as a plain pointer, which works because their widgets live
// inside it.
QWidget* discardQuestion()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("finance-target-discard"));
    box->setMinimumWidth(360);
    box->setMaximumWidth(480);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(new foundation::AppDialogHeader(foundation::AppDialogHeader::titleText(QStringLiteral("放弃未保存的修改？")),
                                                      nullptr, [box] { foundation::closeAppDialog(box, false); }));
    auto* text = new QLabel(QStringLiteral("切换年份会重新读取目标，本年尚未保存的修改将丢失。"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* keep = AppButton::textButton(QStringLiteral("继续编辑"));
    keep->setObjectName(QStringLiteral("finance-target-keep-editing"));
    keep->setOnPressed([box] { foundation::closeAppDialog(box, false); });
    actions->addWidget(keep);
    auto* discard = new AppButton(QStringLiteral("放弃修改"));
    discard->setObjectName(QStringLiteral("finance-target-discard-edits"));
    discard->setType(QStringLiteral("primary"));
    discard->setRound(true);
    discard->setOnPressed([box] { foundation::closeAppDialog(box, true); });
    actions->addWidget(discard);
    layout->addLayout(actions);
    return box;
}

} // namespace

// Builds the fixed frame once. The selectors and the grid start empty and get their contents from
// sync(), so there is one place that translates the editor's state into widgets.
FinanceTargetDialog::FinanceTargetDialog(RemoteFinanceTargets& repository, const foundation::WallTime& businessNow,
                                         bool canWrite, QWidget* parent)
    : QWidget(parent),
      editor_(std::make_unique<FinanceTargetEditor>(repository, canWrite, businessNow)),
      canWrite_(canWrite)
{
    setObjectName(QStringLiteral("finance-target-dialog"));
    // Goes with paintEvent(), which draws the rounded background itself.
    setProperty("appDialogOwnSurface", true);
    setMaximumWidth(820);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(20);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("编辑财务目标"));
    title->setObjectName(QStringLiteral("finance-target-title"));
    setAccessibleName(title->text()); // the dialog's name: its own header is not the kit's
    title->setFont(AppTheme::font(20, 500));
    header->addWidget(title, 1);
    auto* closeButton = AppButton::iconButton(foundation::kitGlyphIcon(foundation::KitGlyph::Close, 14), QStringLiteral("关闭"));
    closeButton->setObjectName(QStringLiteral("finance-target-close"));
    closeButton->setToolTip(QStringLiteral("关闭"));
    closeButton->setAccessibleName(QStringLiteral("关闭"));
    closeButton->setPadding(QMargins(0, 0, 0, 0));
    closeButton->setButtonIconSize(14);
    closeButton->setConstraints(QSize(14, 14), QSize(14, 14));
    closeButton->setFixedSize(14, 14);
    ButtonStyle cross;
    cross.iconColor = ButtonStyle::all(QColor::fromRgba(0xFFCCCCCC));
    cross.foreground = cross.iconColor;
    cross.overlay = ButtonStyle::all(Qt::transparent);
    closeButton->setStyleOverride(cross);
    closeButton->setOnPressed([this] { close(false); });
    header->addWidget(closeButton, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto* selectors = new QHBoxLayout;
    selectors->setSpacing(12);
    // Made without parameters; sync() supplies the year, the months and the handlers.
    dates_ = new foundation::DateSelector({});
    selectors->addWidget(dates_);
    selectors->addStretch(1);
    kind_ = new foundation::AppSegmentedTabs<int>;
    kind_->setObjectName(QStringLiteral("finance-target-kind"));
    foundation::SegmentedTabsLook look;
    look.width = 96;
    look.height = 34;
    look.radius = 8;
    look.fontSize = 14;
    look.fontWeight = 400;
    look.selectedFontWeight = 500;
    look.foregroundColor = QColor::fromRgba(kInk);
    look.backgroundColor = QColor::fromRgba(0xFFF5F5F5);
    look.selectedBackgroundColor = QColor::fromRgba(kAccent);
    kind_->setLook(look);
    kind_->setItems({{FinanceDailyTarget::income, QStringLiteral("收入")}, {FinanceDailyTarget::expense, QStringLiteral("支出")}});
    kind_->setFixedSize(96, 34);
    selectors->addWidget(kind_);
    layout->addLayout(selectors);

    // Shares its place with the grid: sync() shows this while loading and the grid otherwise.
    waiting_ = new QWidget;
    auto* waiting = waiting_;
    waiting->setFixedHeight(160);
    auto* waitingLayout = new QVBoxLayout(waiting);
    auto* spinner = new foundation::AppSpinner;
    spinner->setObjectName(QStringLiteral("finance-target-loading"));
    spinner->setAccessibleName(QStringLiteral("正在加载"));
    spinner->setFixedSize(32, 32);
    waitingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addWidget(waiting);
    grid_ = new QWidget;
    grid_->setObjectName(QStringLiteral("finance-target-grid"));
    grid_->setAutoFillBackground(true);
    gridLayout_ = new QGridLayout(grid_);
    // The margin and spacing of one pixel let the grid's own background show between the cells,
    // which draws the lines of the table.
    gridLayout_->setContentsMargins(1, 1, 1, 1);
    gridLayout_->setSpacing(1);
    layout->addWidget(grid_);

    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("finance-target-message"));
    message_->setFont(AppTheme::font(12));
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    layout->addWidget(message_);

    // Without the write right there is no save button at all, which is why sync() tests save_ for
    // null.
    if (canWrite_) {
        auto* footer = new QHBoxLayout;
        footer->addStretch(1);
        save_ = new AppButton(QStringLiteral("保存"));
        save_->setObjectName(QStringLiteral("finance-target-save"));
        ButtonStyle style;
        style.background = [](foundation::InteractionStates states) {
            const QColor accent = QColor::fromRgba(kAccent);
            return states.testFlag(foundation::InteractionState::Disabled) ? foundation::withAlpha(accent, 0.45) : accent;
        };
        style.foreground = ButtonStyle::all(QColor::fromRgba(kInk));
        style.textStyle = [](foundation::InteractionStates) { return AppTheme::font(16, 500); };
        style.side = [](foundation::InteractionStates) { return std::optional<foundation::BorderSide>(); };
        style.shape = foundation::ButtonShape{foundation::ButtonShape::Stadium, 20};
        style.fixedSize = QSize(80, 40);
        save_->setStyleOverride(style);
        save_->setFixedSize(80, 40);
        save_->setOnPressed([this] { foundation::startDetached(_save(), this); });
        footer->addWidget(save_);
        layout->addLayout(footer);
    }

    // Connected before the load starts, so no change it signals is missed. The direct sync() in
    // between gives the widgets a first state without waiting for a signal.
    connect(editor_.get(), &FinanceTargetEditor::changed, this, &FinanceTargetDialog::sync);
    sync();
    foundation::startDetached(editor_->load(), this);
}

FinanceTargetDialog::~FinanceTargetDialog()
{
    // Tells the editor to stop while it still exists; editor_ is destroyed after this body.
    editor_->dispose();
}

// Loading and saving both block input, so that neither can start while the other runs.
bool FinanceTargetDialog::busy() const
{
    return editor_->loading() || editor_->saving();
}

QSize FinanceTargetDialog::sizeHint() const
{
    // Asks for the full maximum width whatever the content; only the height follows the layout.
    return {820, QWidget::sizeHint().height()};
}

void FinanceTargetDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::forWidget(this).dialogBackground());
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
}

void FinanceTargetDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Cell colours are written into style sheets and do not follow the palette by themselves, so
    // they are written again. A negative generation stands for a grid not built yet, where there
    // is nothing to recolour.
    if (event->type() == QEvent::PaletteChange && fieldsGeneration_ >= 0) {
        syncCells();
        sync();
    }
}

// Runs on every change the editor signals, so it must be repeatable: it sets each widget from the
// current state and relies on nothing from the run before except the grid's generation.
void FinanceTargetDialog::sync()
{
    const FinanceTargetEditor& e = *editor_;
    const bool isBusy = busy();
    const AppTheme& theme = AppTheme::forWidget(this);

    foundation::DateSelectorParams dates;
    dates.year = e.year();
    dates.month = e.month();
    dates.years = e.yearOptions();
    for (int m = 1; m <= 12; ++m) {
        dates.months.append(m);
    }
    dates.yearKey = QStringLiteral("finance-target-year");
    dates.monthKey = QStringLiteral("finance-target-month");
    dates.menuKey = QStringLiteral("finance-target-menu");
    dates.compact = true;
    // While busy the handlers stay unset, so the selectors cannot start a second load or change
    // the month under a running save. An empty month selects the whole year.
    if (!isBusy) {
        dates.onYearChanged = [this](int year) { foundation::startDetached(_changeYear(year), this); };
        dates.onMonthChanged = [this](std::optional<int> month) { editor_->changeMonth(month); };
    }
    dates_->setParams(dates);
    kind_->setSelected(e.kind());
    // The tabs keep their handler between runs, so it has to be taken away explicitly.
    if (isBusy) {
        kind_->setOnChanged(nullptr);
    } else {
        kind_->setOnChanged([this](const int& kind) { editor_->changeKind(kind); });
    }

    waiting_->setVisible(e.loading());
    grid_->setVisible(!e.loading());
    // Rebuilding deletes the line edits, and with them focus and cursor. It therefore happens only
    // when the editor has a new set of cells, and not before a load has ended; other changes go
    // through syncCells().
    if (!e.loading() && fieldsGeneration_ != e.cellGeneration()) {
        rebuildGrid();
    }
    syncCells();

    // One message at a time, the most pressing first: an error hides the note on invalid cells,
    // and that hides the hint for the year view. With none of them the label is hidden and takes
    // no room.
    QString message;
    QColor color = theme.colors().error;
    if (e.error()) {
        message = *e.error();
    } else if (!e.invalidCells().isEmpty()) {
        message = kInvalidText;
    } else if (!e.month() && !e.loading()) {
        message = kYearHint;
        color = theme.colors().onSurfaceVariant;
    }
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, color);
    message_->setPalette(palette);

    if (save_ != nullptr) {
        save_->setLoading(e.saving());
        // The button may have no spinner, so it is styled only when there is one.
        if (foundation::AppSpinner* spinner = save_->spinner()) {
            spinner->setColor(QColor::fromRgba(kInk));
            spinner->setStrokeWidth(2);
            spinner->setFixedSize(16, 16);
        }
        // Until the shown year loaded, a save would send days the user never saw.
        const bool enabled = !isBusy && e.invalidCells().isEmpty() && e.loaded();
        if (enabled) {
            save_->setOnPressed([this] { foundation::startDetached(_save(), this); });
        } else {
            // _save() itself looks only at whether there are unsaved edits, so taking the handler
            // away is what keeps this button from saving while busy or with invalid cells.
            save_->setOnPressed(nullptr);
        }
    }
}

// Replaces all cells from the editor's list. The map goes first, because its plain pointers would
// otherwise refer to the widgets deleted below.
void FinanceTargetDialog::rebuildGrid()
{
    fields_.clear();
    // A layout item does not own its widget, so both are deleted. This happens at once, so a
    // rebuild must not be triggered from within a field's own textEdited signal.
    while (QLayoutItem* item = gridLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const FinanceTargetEditor& e = *editor_;
    const QList<FinanceTargetEditor::Cell> cells = e.cells();
    // Seven columns for the days of a month, six for the year view.
    const int columns = e.month() ? 7 : 6;
    // Rounds up: 31 cells in 7 columns give 37 / 7 = 5 rows, with 4 places left over. No cells
    // give no rows.
    const int rows = static_cast<int>((cells.size() + columns - 1) / columns);
    // Goes over seven columns even in the year view, since the seventh would otherwise keep the
    // stretch from an earlier month view and leave an empty strip.
    for (int c = 0; c < 7; ++c) {
        gridLayout_->setColumnStretch(c, c < columns ? 1 : 0);
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Cells fill row by row, and each row takes two grid rows, label above field. In 7
            // columns, index 9 is row 1, column 2: its label sits in grid row 2 and its field in
            // grid row 3.
            const qsizetype index = static_cast<qsizetype>(row) * columns + column;
            auto* label = new QLabel(index < cells.size() ? cells[index].label : QString());
            label->setObjectName(QStringLiteral("finance-target-label"));
            label->setFont(AppTheme::font(13));
            label->setAlignment(Qt::AlignCenter);
            label->setFixedHeight(30);
            label->setAutoFillBackground(true);
            gridLayout_->addWidget(label, row * 2, column);
            // Places after the last cell still get an empty label and a blank, or the line colour
            // behind the grid would show there as a solid block.
            if (index >= cells.size()) {
                auto* blank = new QWidget;
                blank->setObjectName(QStringLiteral("finance-target-blank"));
                blank->setFixedHeight(34);
                blank->setAutoFillBackground(true);
                gridLayout_->addWidget(blank, row * 2 + 1, column);
                continue;
            }
            const QString key = cells[index].key;
            // The text comes from the editor, not from the field that stood here before.
            auto* field = new QLineEdit(e.cellText(key));
            field->setObjectName(QStringLiteral("finance-target-cell-") + key);
            field->setAccessibleName(cells[index].label);
            field->setFixedHeight(34);
            field->setFrame(false);
            field->setFont(AppTheme::font(13));
            field->setAutoFillBackground(true);
            // textEdited fires for the user's typing and not for text set by code, so filling a
            // field does not count as an edit. The key is captured by value because it is local to
            // this loop.
            connect(field, &QLineEdit::textEdited, this, [this, key](const QString& text) { editor_->edit(key, text); });
            gridLayout_->addWidget(field, row * 2 + 1, column);
            fields_.insert(key, field);
        }
    }
    // Remembers which set of cells the grid now shows, for the comparison in sync().
    fieldsGeneration_ = e.cellGeneration();
}

// Updates colours, read-only state and placeholders on the existing widgets, without replacing
// them.
void FinanceTargetDialog::syncCells()
{
    const FinanceTargetEditor& e = *editor_;
    const AppTheme& theme = AppTheme::forWidget(this);
    const foundation::ColorScheme& scheme = theme.colors();
    const QColor surface = theme.dialogBackground();
    // Half-transparent over the dialog's background, then blended to one solid colour. A scheme
    // without the stronger container colour falls back to its surface.
    const QColor shade = foundation::blendOver(
        foundation::withAlpha(scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest : scheme.surface, 0.5),
        surface);
    // A scheme need not define errorContainer; the plain error colour then marks the invalid
    // cells.
    const QColor invalidFill = scheme.errorContainer.isValid() ? scheme.errorContainer : scheme.error;

    // Style sheets rather than palettes: the application's sheet styles every
    // line edit, and only a sheet of the widget's own overrides it.
    const auto name = [](const QColor& color) { return color.name(QColor::HexArgb); };
    // This background is what appears as the grid lines. The selector names the grid alone, so the
    // cells inside do not inherit it.
    grid_->setStyleSheet(QStringLiteral("#finance-target-grid { background: %1; }").arg(name(scheme.outlineVariant)));
    const QString labelSheet =
        QStringLiteral("QLabel { background: %1; color: %2; border: none; }").arg(name(shade), name(theme.text()));
    // Labels and blanks are found by the object names given in rebuildGrid(), so the names must
    // match in both places. The fields are reached through fields_ instead.
    foundation::forEachLiveChild<QLabel>(
        grid_, [&](QLabel* label) { label->setStyleSheet(labelSheet); }, QStringLiteral("finance-target-label"));
    const QString blankSheet = QStringLiteral("QWidget { background: %1; }").arg(name(surface));
    foundation::forEachLiveChild<QWidget>(
        grid_, [&](QWidget* blank) { blank->setStyleSheet(blankSheet); }, QStringLiteral("finance-target-blank"));
    // No day is locked: only the missing right, a running load or save, or a
    // year that failed to load make the cells read-only.
    const bool readOnly = !canWrite_ || !e.editable();
    for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it) {
        QLineEdit* field = it.value();
        field->setReadOnly(readOnly);
        // The invitation to type appears just where typing is possible: with the write right and a
        // loaded year.
        field->setPlaceholderText(canWrite_ && e.loaded() ? QStringLiteral("请输入") : QString());
        const bool invalid = e.invalidCells().contains(it.key());
        const QString sheet = QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 0;"
                                             " padding: 0 10px; font-size: 13px; }")
                                  .arg(name(invalid ? invalidFill : surface), name(theme.text()));
        // Setting a style sheet makes Qt style the widget anew, so cells whose look has not
        // changed are left alone.
        if (field->styleSheet() != sheet) {
            field->setStyleSheet(sheet);
        }
        // The sheet names no placeholder colour, so it is given through the palette.
        QPalette p = field->palette();
        p.setColor(QPalette::PlaceholderText, scheme.outline);
        field->setPalette(p);
        field->setProperty("invalid", invalid);
    }
}

void FinanceTargetDialog::close(bool saved)
{
    // The layer settles once; a second close changes nothing.
    foundation::closeAppDialog(this, saved);
}

// Switches the year, asking first if edits would be lost. Choosing the year already shown does
// nothing while it is loaded or loading.
QCoro::Task<void> FinanceTargetDialog::_changeYear(int year)
{
    FinanceTargetEditor& e = *editor_;
    // A year that failed to load is loaded again when chosen again.
    if (year == e.year() && (e.loaded() || e.loading())) {
        co_return;
    }
    // The dialog may be closed while the question is open; self then turns null, and no member may
    // be used after that.
    QPointer<FinanceTargetDialog> self(this);
    if (e.dirty()) {
        const std::optional<bool> discard = co_await openLedgerDialog(this, discardQuestion);
        if (!self) {
            co_return;
        }
        // Closing the question without an answer counts as keeping the edits.
        if (!discard.value_or(false)) {
            sync();  // the year selector shows the year kept
            co_return;
        }
    }
    // Nothing of the dialog is used after this wait, so no further check is needed.
    co_await editor_->changeYear(year);
}

QCoro::Task<void> FinanceTargetDialog::_save()
{
    // With nothing to save the dialog closes as unsaved, and the caller gets false.
    if (!editor_->dirty()) {
        close(false);
        co_return;
    }
    QPointer<FinanceTargetDialog> self(this);
    const bool saved = co_await editor_->save();
    // A failed save leaves the dialog open. If the dialog went away during the save, there is
    // nothing left to close.
    if (self && saved) {
        close(true);
    }
}

// Gives true only when a save went through; closing, dismissing and confirming without edits all
// give false. The repository is held by reference across the wait, so it must outlive the dialog,
// while businessNow is taken by value.
QCoro::Task<bool> showFinanceTargetDialog(QWidget* context, bool canWrite, RemoteFinanceTargets& repository,
                                          foundation::WallTime businessNow)
{
    auto builder = [&repository, businessNow, canWrite]() -> QWidget* {
        return new FinanceTargetDialog(repository, businessNow, canWrite);
    };
    const std::optional<bool> result = co_await openLedgerDialog(context, builder);
    co_return result.value_or(false);
}

} // namespace finance
