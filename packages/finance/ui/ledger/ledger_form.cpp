/*
 * Builds and paints the blocks of the ledger's form dialogs, with sheet colours taken from the
 * appearance in force at the widget. FormGroup lays out widgets made by the caller in rows and
 * keeps a hidden error row under each, which setErrors fills and shows without touching the
 * fields. Segments does not select by itself: a click calls onChanged, and the selection moves
 * when the owner passes the new value to sync. LedgerField turns its FieldOptions and the editor's
 * busy state into AppTextFieldParams, and does so again on each changed signal, on setOptions and
 * when the look switches.
 */
#include "finance/ui/ledger/ledger_form.h"

#include "finance/view_models/ledger/finance_form_view_model.h"
#include "foundation/ui/dialog/kit_accessibility.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/field/text_controller.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/workspace_appearance.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace finance {

using foundation::AppTheme;

SheetColors SheetColors::forAppearance(bool light)
{
    if (light) {
        // The values fill SheetColors by position, so their order must follow the struct:
        // background, panel, divider, track, selected segment. Alpha comes first in each number:
        // the divider's 0x1F is 31 of 255, about 12 % opaque, so it takes on the colour beneath
        // it.
        return {QColor::fromRgba(0xFFF2F2F7), QColor::fromRgba(0xFFFFFFFF), QColor::fromRgba(0x1F3C3C43),
                QColor::fromRgba(0xFFE3E3E8), QColor::fromRgba(0xFFFFFFFF)};
    }
    // In the dark look the track has the panel's own colour, so on a panel only the selected
    // segment and its shadow stand out.
    return {QColor::fromRgba(0xFF1C1C1E), QColor::fromRgba(0xFF2C2C2E), QColor::fromRgba(0x2EFFFFFF),
            QColor::fromRgba(0xFF2C2C2E), QColor::fromRgba(0xFF636366)};
}

SheetColors SheetColors::of(const QWidget* context)
{
    return forAppearance(foundation::WorkspaceAppearance::isLight(context));
}

void SheetTheme::applyTo(foundation::AppTextFieldParams& params) const
{
    // Only these two settings are replaced; whatever else the caller has put into params stays, so
    // it can be applied again to params already in use.
    params.style.font = bodyLarge;
    params.decoration.labelStyle = foundation::FieldTextStyle{floatingLabel, labelColor};
}

SheetTheme _sheetTheme(const AppTheme& theme, int floatingLabelSize)
{
    // A theme without a muted colour gives an invalid QColor; the plain text colour then stands in
    // for it.
    const QColor muted = theme.colors().onSurfaceVariant;
    return SheetTheme{
        .titleMedium = AppTheme::font(14, 400),
        .bodyLarge = AppTheme::font(14, 400),
        .label = AppTheme::font(14, 400),
        .floatingLabel = AppTheme::font(floatingLabelSize, 400),
        .labelColor = muted.isValid() ? muted : theme.colors().onSurface,
    };
}

namespace {

// A hair line: 0.5 px, drawn antialiased so it reads lighter than a full pixel.
void hairLine(QPainter& painter, QPointF from, QPointF to, const QColor& color)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 0.5));
    painter.drawLine(from, to);
}

// The 30-px vertical line between two elements of a row.
class RowSeparator : public QWidget {
public:
    explicit RowSeparator(QWidget* parent) : QWidget(parent)
    {
        // As wide as the 1 px gap that FormGroup leaves between error cells; change both together
        // or the errors no longer line up with their fields.
        setFixedWidth(1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const qreal mid = height() / 2.0;
        // x = 0.5 is the middle of the 1-px widget. In a 50-px row mid is 25, so the line runs
        // from 10 to 40; in a row that has grown it stays 30 px long and centred.
        hairLine(painter, QPointF(0.5, mid - 15), QPointF(0.5, mid + 15), SheetColors::of(this).divider);
    }
};

// A cell that takes its share of the row whatever its content asks for.
QWidget* equalCell(QWidget* parent, QWidget* content, QMargins margins = {})
{
    auto* cell = new QWidget(parent);
    // Ignored drops the content's width hint, so the stretch alone shares out the row: 301 px with
    // one separator gives two cells of 150 px each. With a hint in play, a long text would widen
    // its cell and move the error cells away from their fields.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    cell->setSizePolicy(policy);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    if (content) {
        layout->addWidget(content);
    }
    return cell;
}

} // namespace

// Each row adds a box and, below it, an error box that starts hidden. rowWidgets_ and errorRows_
// are filled in step with rows_, so one index means the same row in all three; setErrors relies on
// this.
FormGroup::FormGroup(QList<Row> rows, QWidget* table, bool grow, Errors errors, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), grow_(grow)
{
    setObjectName(QStringLiteral("finance-form-group"));
    // A group is as tall as its rows, never stretched by the room around it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const Row& row : rows_) {
        auto* box = new QWidget(this);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        auto* errorBox = new QWidget(this);
        auto* errorLine = new QHBoxLayout(errorBox);
        errorLine->setContentsMargins(0, 0, 0, 0);
        errorLine->setSpacing(0);
        ErrorRow errorRow{errorBox, {}};
        for (int i = 0; i < row.size(); ++i) {
            if (i > 0) {
                line->addWidget(new RowSeparator(box));
                // Stands in for the separator of the row above, so that error cell i starts at the
                // same x as element i.
                errorLine->addSpacing(1);
            }
            line->addWidget(equalCell(box, row[i]), 1);
            auto* error = new foundation::InputErrorText(QString(), errorBox);
            error->hide();
            errorLine->addWidget(equalCell(errorBox, error, QMargins(12, 0, 12, 8)), 1);
            errorRow.cells.append(error);
        }
        if (grow_) {
            // With Fixed the box takes exactly the height its content asks for, and the minimum
            // keeps it from falling below 50 px. A field that wraps to more lines therefore makes
            // its row taller, while a group that does not grow holds every row at 50 px.
            box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            box->setMinimumHeight(rowHeight);
        } else {
            box->setFixedHeight(rowHeight);
        }
        errorBox->hide();
        column->addWidget(box);
        column->addWidget(errorBox);
        rowWidgets_.append(box);
        errorRows_.append(errorRow);
    }
    if (table) {
        table->setParent(this);
        // Makes room for the divider, which is painted half a pixel above the table's top edge.
        column->addSpacing(1);
        column->addWidget(table);
        // Kept last in the list so that paintEvent draws a line above it too. It gets no error
        // row, so rowWidgets_ can be one longer than errorRows_.
        rowWidgets_.append(table);
    }
    setErrors(errors);
}

void FormGroup::setErrors(const Errors& errors)
{
    errors_ = errors;
    for (int r = 0; r < errorRows_.size(); ++r) {
        // value() yields an empty list past the end, so errors may have fewer rows than the group,
        // or fewer cells than a row. What is not mentioned counts as having no error, and an empty
        // list clears the whole group.
        const QList<std::optional<QString>> rowErrors = errors.value(r);
        const bool any = std::any_of(rowErrors.begin(), rowErrors.end(),
                                     [](const std::optional<QString>& e) { return e.has_value(); });
        ErrorRow& row = errorRows_[r];
        for (int c = 0; c < row.cells.size(); ++c) {
            foundation::InputErrorText* cell = row.cells[c];
            const std::optional<QString> message = c < rowErrors.size() ? rowErrors[c] : std::nullopt;
            // The name is there only while the message is: "finance-error-1-0" finds the first
            // cell of the second row when it has an error, and finds nothing otherwise.
            cell->setObjectName(message ? QStringLiteral("finance-error-%1-%2").arg(r).arg(c) : QString());
            cell->setErrorText(message.value_or(QString()));
            // Presence decides, not content: a message that is set but empty still shows its cell
            // and its row.
            cell->setVisible(message.has_value());
        }
        row.box->setVisible(any);
    }
}

QSize FormGroup::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // The group keeps to its hint (never stretched), so the hint must count
    // the lines a long error needs in a narrow cell, not those of one line.
    if (layout() != nullptr && layout()->hasHeightForWidth() && width() > 0) {
        // The vertical policy is Maximum, so this hint is the upper limit of the group's height.
        // Before the group has a width there is nothing to wrap against, and the plain hint
        // stands.
        hint.setHeight(std::max(hint.height(), layout()->totalHeightForWidth(width())));
    }
    return hint;
}

void FormGroup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The hint depends on the width, so a new width has to be announced to the parent layout. A
    // change of height alone is left out: it does not alter the hint and would only ask for
    // another layout pass.
    if (event->size().width() != event->oldSize().width()) {
        updateGeometry();
    }
}

void FormGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SheetColors colors = SheetColors::of(this);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(panel, colors.panel);
    // A line above every row but the first, and above the table.
    for (int i = 1; i < rowWidgets_.size(); ++i) {
        // Taken from the row's present position, so when the row above shows errors the line falls
        // below them, not between a field and its message.
        const qreal y = rowWidgets_[i]->geometry().top() - 0.5;
        hairLine(painter, QPointF(indent, y), QPointF(width(), y), colors.divider);
    }
}

void FormGroup::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The colours are looked up while painting, so a repaint is all that a new look needs.
    if (event->type() == QEvent::PaletteChange) {
        update();
    }
}

namespace {

class Segment : public QAbstractButton {
public:
    Segment(const QString& label, QWidget* parent) : QAbstractButton(parent)
    {
        setText(label);
        // QAbstractButton ignores setChecked on a button that is not checkable, so sync could not
        // mark the chosen segment without this.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // One of a switch: a tab, selected when checked, not a check box.
        foundation::setAccessibleRole(this, QAccessible::PageTab);
        setAccessibleName(label);
    }

protected:
    // The switch decides the selection, never a click on its own.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(AppTheme::font(13, isChecked() ? 500 : 400));
        painter.setPen(AppTheme::forWidget(this).text());
        const QRect box = rect().adjusted(6, 0, -6, 0);
        painter.drawText(box, Qt::AlignCenter, painter.fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    }
};

} // namespace

// value_, options_ and highlight_ start empty, so the sync at the end makes the first segments and
// places the highlight without a slide.
Segments::Segments(QString value, Options options, std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), slide_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("finance-segments"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    slide_->setDuration(animationMs);
    slide_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        highlight_ = v.toRectF();
        update();
    });
    sync(std::move(value), std::move(options), std::move(onChanged));
}

void Segments::sync(QString value, Options options, std::function<void(const QString&)> onChanged)
{
    onChanged_ = std::move(onChanged);
    // Compared before the members are overwritten; from here on, the old options and value are
    // gone.
    const bool sameOptions = options == options_;
    options_ = std::move(options);
    const bool moved = value != value_;
    value_ = std::move(value);
    if (!sameOptions) {
        rebuild();
    }
    for (int i = 0; i < segments_.size(); ++i) {
        auto* segment = segments_[i];
        // segments_ has one button for each option in the same order, because rebuild runs
        // whenever the options differ. A value found in no option leaves all of them unchecked.
        segment->setChecked(options_[static_cast<std::size_t>(i)].first == value_);
        segment->setCursor(onChanged_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    const QRectF target = targetRect();
    // A slide needs a new value, a box to start from, a box to reach and a visible widget. It
    // starts at highlight_, not at the old segment, so a second change in mid-slide goes on from
    // where the highlight is.
    if (moved && !highlight_.isEmpty() && !target.isEmpty() && isVisible()) {
        slide_->stop();
        slide_->setStartValue(highlight_);
        slide_->setEndValue(target);
        slide_->start();
    } else if (slide_->state() != QAbstractAnimation::Running || !sameOptions) {
        // With no slide running, or with new options, the highlight jumps to its place. A sync
        // that changes neither value nor options, such as one that follows an unrelated edit, lets
        // a running slide finish.
        slide_->stop();
        highlight_ = target;
    }
    update();
}

void Segments::rebuild()
{
    qDeleteAll(segments_);
    segments_.clear();
    for (const auto& [value, label] : options_) {
        auto* segment = new Segment(label, this);
        segment->setObjectName(QStringLiteral("finance-segment-") + value);
        const QString chosen = value;
        connect(segment, &QAbstractButton::clicked, this, [this, chosen] {
            if (onChanged_) {
                // The copy keeps the function alive while it runs: a handler usually leads back to
                // sync, which replaces onChanged_.
                const auto changed = onChanged_;
                changed(chosen);
            }
        });
        // A child made after its parent is on screen stays hidden until it is shown.
        segment->show();
        segments_.append(segment);
    }
    layoutSegments();
}

QAbstractButton* Segments::segment(const QString& value) const
{
    for (int i = 0; i < segments_.size(); ++i) {
        if (options_[static_cast<std::size_t>(i)].first == value) {
            return segments_[i];
        }
    }
    return nullptr;
}

int Segments::selectedIndex() const
{
    // With equal values the first option wins. -1 means that the value is not among the options;
    // targetRect is then empty and no highlight is painted.
    for (std::size_t i = 0; i < options_.size(); ++i) {
        if (options_[i].first == value_) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QRectF Segments::targetRect() const
{
    const int index = selectedIndex();
    return index < 0 || index >= segments_.size() ? QRectF() : QRectF(segments_[index]->geometry());
}

void Segments::layoutSegments()
{
    if (segments_.isEmpty()) {
        return;
    }
    const QRectF inner = QRectF(rect()).adjusted(2, 2, -2, -2);
    const qreal step = inner.width() / segments_.size();
    for (int i = 0; i < segments_.size(); ++i) {
        // Both edges are rounded from the same step, so neighbours share an edge and no pixel is
        // lost. At 204 px with three segments the step is 66.67: the edges are 2, 69, 135 and 202,
        // the widths 67, 66 and 67.
        const int left = qRound(inner.left() + step * i);
        const int right = qRound(inner.left() + step * (i + 1));
        segments_[i]->setGeometry(left, qRound(inner.top()), right - left, qRound(inner.height()));
    }
}

void Segments::resizeEvent(QResizeEvent*)
{
    // The segments must be placed first, as targetRect reads their geometry. A running slide is
    // dropped because it heads for a box of the old size.
    layoutSegments();
    slide_->stop();
    highlight_ = targetRect();
}

QSize Segments::sizeHint() const
{
    // Measured in the heavier weight of a checked segment, so a label that fits still fits once
    // chosen.
    const QFontMetrics metrics(AppTheme::font(13, 500));
    int widest = 0;
    for (const auto& option : options_) {
        widest = std::max(widest, metrics.horizontalAdvance(option.second));
    }
    // 4 px are the 2-px inset on both sides, and 28 px the room around a label. Three options
    // whose widest label is 40 px give 4 + 3 * 68 = 208.
    return QSize(4 + static_cast<int>(options_.size()) * (widest + 28), trackHeight);
}

QSize Segments::minimumSizeHint() const { return QSize(4 + static_cast<int>(options_.size()) * 24, trackHeight); }

void Segments::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SheetColors colors = SheetColors::of(this);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(track, colors.segmentTrack);
    if (highlight_.isEmpty()) {
        return;
    }
    // The shadow (black at 12 %, 1 px down, blur 3) as a few widening rings.
    for (int ring = 3; ring >= 1; --ring) {
        QPainterPath shadow;
        // Rings 3, 2 and 1 reach 1.5, 1 and 0.5 px beyond the highlight. Each is filled with alpha
        // 10 and they overlap, so the shadow is darkest next to the segment and fades outwards.
        shadow.addRoundedRect(highlight_.translated(0, 1).adjusted(-ring * 0.5, -ring * 0.5, ring * 0.5, ring * 0.5),
                              6 + ring * 0.5, 6 + ring * 0.5);
        painter.fillPath(shadow, QColor(0, 0, 0, static_cast<int>(255 * 0.12 / 3)));
    }
    QPainterPath selected;
    selected.addRoundedRect(highlight_, 6, 6);
    painter.fillPath(selected, colors.selectedSegment);
}

LedgerField::LedgerField(const QString& label, foundation::TextController* controller, FinanceFormViewModel& editor,
                         QString textKey, FieldOptions options, QWidget* parent)
    : AppTextField({}, parent), label_(label), editor_(&editor), textKey_(std::move(textKey)),
      options_(std::move(options))
{
    setObjectName(label);
    resync();
    if (controller) {
        foundation::bindTextController(this, controller);
    }
    // Busy state reaches the field through this signal: each change builds the params afresh. The
    // connection ends with the field.
    connect(&editor, &FinanceFormViewModel::changed, this, [this] { resync(); });
}

void LedgerField::setOptions(FieldOptions options)
{
    options_ = std::move(options);
    resync();
}

foundation::AppTextFieldParams LedgerField::paramsFor(const FieldOptions& options) const
{
    foundation::AppTextFieldParams p;
    // A destroyed editor leaves editor_ null, which disables the field.
    p.enabled = options.enabled && editor_ && !editor_->busy();
    p.maxLength = options.maxLength;
    p.decoration.labelText = label_;
    // Rows of a group draw the box: the field itself is bare, its caption above the text.
    p.decoration.filled = false;
    p.decoration.border = false;
    p.decoration.contentPadding = QMargins(10, 1, 12, 5);
    p.decoration.hintText = options.hintText;
    p.decoration.suffixIcon = options.suffixIcon;
    p.decoration.onSuffixPressed = options.onSuffixPressed;
    switch (options.lines) {
    case FieldLines::single:
        p.maxLines = 1;
        break;
    case FieldLines::softWrap:
        p.maxLines = 1000; // as many as the text wraps to
        p.minLines = 1;
        p.keyboardType = foundation::KeyboardType::Text;
        p.textInputAction = foundation::TextInputAction::Done;
        p.inputFormatters.append(foundation::InputFormatters::singleLine());
        break;
    case FieldLines::multiline:
        p.maxLines = 1000;
        p.keyboardType = foundation::KeyboardType::Multiline;
        break;
    }
    p.inputFormatters.append(options.inputFormatters);
    if (options.money) {
        // Has to follow the switch, since softWrap and multiline set a keyboard type of their own.
        p.keyboardType = foundation::KeyboardType::Decimal;
    }
    options.theme.value_or(_sheetTheme(AppTheme::forWidget(this))).applyTo(p);
    // The callbacks take a guarded pointer and a copy of the key, so they stay valid when the
    // editor goes first. The caller's handler runs before the editor clears its message and this
    // field's error.
    const QPointer<FinanceFormViewModel> editor = editor_;
    const QString key = textKey_;
    const auto changed = options.onChanged;
    p.onChanged = [editor, key, changed](const QString& text) {
        if (changed) {
            changed(text);
        }
        if (editor) {
            editor->clearError();
            editor->clearField(key);
        }
    };
    p.onClearError = [editor, key] {
        if (editor) {
            editor->clearField(key);
        }
    };
    return p;
}

void LedgerField::changeEvent(QEvent* event)
{
    foundation::AppTextField::changeEvent(event);
    // The sheet theme's colours are the look's: a theme switch takes the new ones.
    if (event->type() == QEvent::PaletteChange && !options_.theme.has_value() && styledLight_.has_value() &&
        *styledLight_ != foundation::WorkspaceAppearance::isLight(this)) {
        // Runs only if the look really differs from the one last used, so palette changes within
        // one look cost nothing. A theme given in the options is left as it is.
        resync();
    }
}

void LedgerField::resync()
{
    // Noted before setParams, so a palette change during that call already finds the current look
    // recorded.
    styledLight_ = foundation::WorkspaceAppearance::isLight(this);
    setParams(paramsFor(options_));
    labelLine()->setContentsMargins(12, 6, 12, 0);
    if (QPlainTextEdit* multi = textEdit()) {
        multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A wrapping field grows with its text instead of scrolling inside a fixed box.
        const auto fit = [this, multi] {
            // QPlainTextEdit's document reports its height in lines, not pixels, hence the
            // multiplication by the line spacing. The 1 and 5 in frame repeat the content padding
            // above and below: three lines at 17 px give 51 + 10 = 61.
            const int lines = std::max<int>(params().minLines.value_or(1),
                                            static_cast<int>(std::ceil(multi->document()->size().height())));
            const int frame = 1 + 5 + 4;
            multi->setFixedHeight(lines * multi->fontMetrics().lineSpacing() + frame);
        };
        // resync runs on every change of the editor; the mark on the edit keeps it from connecting
        // the same document again and again.
        if (!multi->property("financeFits").toBool()) {
            multi->setProperty("financeFits", true);
            connect(multi->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, multi,
                    fit);
        }
        // New params can change the font or the least number of lines without the document
        // changing size, so the height is also set here.
        fit();
    }
}

LedgerField* _field(const QString& label, foundation::TextController* controller, FinanceFormViewModel& editor,
                    const QString& textKey, FieldOptions options, QWidget* parent)
{
    return new LedgerField(label, controller, editor, textKey, std::move(options), parent);
}

} // namespace finance
