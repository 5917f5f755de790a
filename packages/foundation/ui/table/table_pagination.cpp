/*
 * Shows the total, the previous and next buttons, an editable page number and the page size menu,
 * and reports the user's choices through callbacks. The constructor builds the widgets once;
 * sync() then brings them in line with params_ after each change. The pager never changes
 * params_.page itself: a button or a submitted number only calls onPageChanged, and the new page
 * takes hold when the owner calls setParams(). While busy is set, the page buttons and the input
 * are switched off.
 */
#include "foundation/ui/table/table_pagination.h"

#include "foundation/ui/layout/elided_label.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/theme/kit_glyphs.h"
#include "foundation/ui/menu/page_size_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace foundation {

namespace {

QFont bodyMedium() { return AppTheme::font(14); }

AppButton* chevronButton(KitGlyph glyph, const QString& tooltip, const QString& key)
{
    auto* button = AppButton::iconButton(kitGlyphIcon(glyph, 20), tooltip);
    button->setObjectName(key);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setConstraints(QSize(40, 40), QSize(40, 40));
    button->setFixedSize(40, 40);
    button->setButtonIconSize(20);
    return button;
}

// Hover and focus tints in the text colour, no border, corner radius 5.
ButtonStyle chevronStyle(const QWidget* owner)
{
    ButtonStyle style;
    // The style may outlive its button, so the button is held by a QPointer, which turns null when
    // the widget is destroyed. The text colour is looked up on each call rather than stored in the
    // style.
    style.overlay = [owner = QPointer<const QWidget>(owner)](InteractionStates s) {
        const QColor text = AppTheme::forWidget(owner).text();
        // The order of the tests sets the priority: disabled shows no tint, and a button both
        // hovered and pressed gets the stronger 0.12.
        if (s.testFlag(InteractionState::Disabled)) {
            return QColor(Qt::transparent);
        }
        if (s.testFlag(InteractionState::Focused) || s.testFlag(InteractionState::Pressed)) {
            return withAlpha(text, 0.12);
        }
        return s.testFlag(InteractionState::Hovered) ? withAlpha(text, 0.10) : QColor(Qt::transparent);
    };
    style.side = [](InteractionStates) -> std::optional<BorderSide> { return std::nullopt; };
    style.shape = ButtonShape{ButtonShape::Rounded, 5};
    return style;
}

QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(bodyMedium());
    return label;
}

} // namespace

int TablePagination::pageCount(int total, int pageSize)
{
    // An empty table still counts as one page, and a page size below 1 never reaches the division.
    if (pageSize < 1 || total <= 0) {
        return 1;
    }
    // A partly filled last page counts as a page: 41 rows at 20 a page give 2.05, rounded up to 3.
    return std::max(1, static_cast<int>(std::ceil(static_cast<double>(total) / pageSize)));
}

TablePagination::TablePagination(const TablePaginationParams& params, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("table-pagination"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 6, 0, 0);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("table-pagination-content"));
    auto* flow = new FlowLayout(content, 0, 4);
    flow->setLineAlignment(Qt::AlignHCenter);
    outer->addWidget(content);

    totalLabel_ = plainLabel(QString());
    totalLabel_->setObjectName(QStringLiteral("table-total"));
    totalLabel_->setContentsMargins(12, 0, 12, 0);
    flow->addWidget(totalLabel_);

    auto* pager = new QWidget;
    auto* row = new QHBoxLayout(pager);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    previous_ = chevronButton(KitGlyph::ChevronLeft, QStringLiteral("上一页"), QStringLiteral("table-previous-page"));
    next_ = chevronButton(KitGlyph::ChevronRight, QStringLiteral("下一页"), QStringLiteral("table-next-page"));

    auto* position = new QWidget;
    position->setObjectName(QStringLiteral("table-page-position"));
    // The fixed width keeps the next button from shifting when the page numbers gain or lose
    // digits.
    position->setFixedWidth(144);
    auto* parts = new QHBoxLayout(position);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(0);
    AppTextFieldParams input;
    pageInput_ = new AppTextField(input);
    pageInput_->setObjectName(QStringLiteral("table-page-input"));
    pageInput_->setAccessibleName(QStringLiteral("页码"));
    pageInput_->input()->setAccessibleName(QStringLiteral("页码"));
    pageInput_->setFixedHeight(36);
    // A count too wide for its half of the position ends in an ellipsis.
    pagesLabel_ = new ElidedLabel;
    pagesLabel_->setTextFormat(Qt::PlainText);
    pagesLabel_->setFont(bodyMedium());
    pagesLabel_->setObjectName(QStringLiteral("table-total-pages"));
    pagesLabel_->setAlignment(Qt::AlignCenter);
    // Lets the layout squeeze the label below its text width, so a long count is shortened instead
    // of crowding out the input.
    pagesLabel_->setMinimumWidth(1);
    parts->addWidget(plainLabel(QStringLiteral("第 ")));
    // The input and the page count have the same stretch, so they share what the fixed texts leave
    // over.
    parts->addWidget(pageInput_, 1);
    parts->addWidget(plainLabel(QStringLiteral(" / ")));
    parts->addWidget(pagesLabel_, 1);
    parts->addWidget(plainLabel(QStringLiteral(" 页")));

    row->addWidget(previous_, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(position, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(next_, 0, Qt::AlignVCenter);
    flow->addWidget(pager);

    sizeMenu_ = new PageSizeMenu({});
    flow->addWidget(sizeMenu_);

    params_ = params;
    // sync() doesn't write the page number, so the first one has to be set here.
    pageInput_->setText(QString::number(params.page));
    sync();
}

void TablePagination::setParams(const TablePaginationParams& params)
{
    // A change of busy or of the callbacks alone leaves a half-typed number in the field.
    const bool moved = params.page != params_.page || params.pageSize != params_.pageSize || params.total != params_.total;
    params_ = params;
    if (moved) {
        pageInput_->setText(QString::number(params.page));  // an unsubmitted number gives way
    }
    sync();
}

void TablePagination::sync()
{
    const int pages = this->pages();
    const bool busy = params_.busy;
    totalLabel_->setText(QStringLiteral("共 %1 条").arg(params_.total));
    const QString pagesText = QString::number(pages);
    // The tooltip gives the count in full, since the label may be cut short.
    pagesLabel_->setToolTip(QStringLiteral("共 %1 页").arg(pages));
    pagesLabel_->setFullText(pagesText);

    previous_->setStyleOverride(chevronStyle(previous_));
    next_->setStyleOverride(chevronStyle(next_));
    const int page = params_.page;
    // On the first page, or while busy, the button gets an empty callback. The page is captured
    // here, which stays correct because each setParams() runs sync() and installs a new callback.
    previous_->setOnPressed(!busy && page > 1 ? std::function<void()>([this, page] {
        // Copied first, because the handler may call setParams() and so replace the function
        // stored in params_ while it runs.
        const auto go = params_.onPageChanged;
        if (go) {
            go(page - 1);
        }
    })
                                              : std::function<void()>());
    next_->setOnPressed(!busy && page < pages ? std::function<void()>([this, page] {
        const auto go = params_.onPageChanged;
        if (go) {
            go(page + 1);
        }
    })
                                              : std::function<void()>());

    AppTextFieldParams input;
    // With no rows there is no page to jump to, so the input is off as well.
    input.enabled = !busy && params_.total > 0;
    input.textAlign = Qt::AlignHCenter;
    input.textAlignVertical = Qt::AlignVCenter;
    input.style.font = bodyMedium();
    input.keyboardType = KeyboardType::Number;
    input.textInputAction = TextInputAction::Go;
    input.maxLines = 1;
    input.decoration.filled = false;
    input.decoration.border = false;
    input.decoration.contentPadding = QMargins();
    // The submitted text is not used, because jump() reads the field itself and also writes the
    // corrected number back.
    input.onFieldSubmitted = [this](const QString&) { jump(); };
    pageInput_->setParams(input);

    sizeMenu_->setParams({.pageSize = params_.pageSize, .busy = busy, .onChanged = [this](int size) {
                              const auto change = params_.onPageSizeChanged;
                              if (change) {
                                  change(size);
                              }
                          }});
}

// Goes to the page typed in the field. Text that isn't a whole number, such as an empty field or
// "2.5", falls back to the current page, and numbers out of range go to the nearest end: with 12
// pages, "99" gives 12 and "-5" gives 1.
void TablePagination::jump()
{
    if (params_.busy) {
        return;
    }
    const int pages = this->pages();
    const QString typed = pageInput_->text().trimmed();
    int target = params_.page;
    // Accepts an optional sign and digits only; being static, the expression is built once and
    // shared by all pagers.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (number.match(typed).hasMatch()) {
        bool ok = false;
        const qlonglong value = typed.toLongLong(&ok);
        // A number too long to read is still a number: beyond the last page, or before the first.
        const qlonglong read = ok ? value : (typed.startsWith(QLatin1Char('-')) ? std::numeric_limits<qlonglong>::min()
                                                                                 : std::numeric_limits<qlonglong>::max());
        // Clamping happens in 64 bits, before the cast, so the value is sure to fit an int.
        // std::clamp needs pages to be at least 1.
        target = static_cast<int>(std::clamp<qlonglong>(read, 1, pages));
    }
    // Written back even when the page stays the same, so "007" turns into 7 and rejected text is
    // replaced by the current page.
    pageInput_->setText(QString::number(target));
    if (QWidget* focused = pageInput_->input(); focused != nullptr && focused->hasFocus()) {
        focused->clearFocus();
    }
    // Submitting the page already shown reports nothing, which spares the owner a needless page
    // change.
    if (target != params_.page && params_.onPageChanged) {
        const auto go = params_.onPageChanged;
        go(target);
    }
}

} // namespace foundation

#include "moc_table_pagination.cpp"
