/*
 * Shows the finance categories as an expandable, reorderable table and edits one of them in a side
 * drawer. The view model's data reaches build, which hands the tree to syncTable; that flattens it
 * into rows_ and syncs the table, which asks cell for its widgets. Expanding a row changes only
 * expanded_ and runs syncTable again on the stored tree_. Edits go the other way: the cells, the
 * drawer and the delete confirmation call the view model, and its changed signal refreshes the
 * create button and an open drawer. Widgets are reused across syncs, so their handlers are set
 * again each time and hold guarded pointers or copies where they outlive the call.
 */
#include "finance/ui/catalogues/finance_categories_view.h"

#include "finance/ui/common/finance_widgets.h"
#include "finance/ui/catalogues/icon_selector.h"
#include "foundation/ui/layout/divider_line.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/dialog/popconfirm.h"
#include "foundation/ui/dialog/side_drawer.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/field/app_dropdown_field.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/table_value.h"
#include "foundation/ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace finance {

namespace {

// Pixels per tree level, used both for a row's indent and for the title column's minimum width, so
// the two stay in step.
constexpr int kIndent = 16;

// The values are the column positions, so their order must match the headers and columns built in
// syncTable. ActionsColumn comes last because that column exists only with the edit right.
enum Column { TitleColumn, CodeColumn, IconColumn, ParentColumn, ActionsColumn };

// `labels`: every category's label by its id.
QString parentLabel(const QHash<DomainId, QString>& labels, const FinanceCategory& category)
{
    if (!category.parentId) {
        return QStringLiteral("无");
    }
    // A parent id that no loaded category carries reads the same as having no parent.
    const auto parent = labels.constFind(*category.parentId);
    return parent != labels.constEnd() ? *parent : QStringLiteral("无");
}

// One line cut with an ellipsis; it takes no pointer, so a press on it
// starts the row's drag.
class ElidedLine : public QLabel {
public:
    explicit ElidedLine(QWidget* parent) : QLabel(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Asks for the whole text and accepts less, eliding the rest.
    QSize sizeHint() const override
    {
        // Measures the full text, not the elided one on show; otherwise each cut would lower the
        // hint and the line could not grow back. The 2 extra pixels are slack against eliding a
        // text that just fits.
        return QSize(fontMetrics().horizontalAdvance(full_) + 2, QLabel::sizeHint().height());
    }
    // A zero minimum width lets the layout squeeze the line below its text instead of widening the
    // cell.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }
    void setFullText(const QString& text)
    {
        // The size hint depends only on full_ and the font, so the layout is told just when the
        // text differs.
        if (full_ != text) {
            full_ = text;
            updateGeometry();
        }
        refit();
    }
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        refit();
    }

private:
    // Cuts from full_ each time, never from the text already shown, so widening the cell brings
    // hidden characters back.
    void refit() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width()))); }
    QString full_;
};

// Indent, expand button (or its room) and the label.
class TitleCell : public QWidget {
public:
    // Builds both variants of each part once: the expand button and an equally wide spacer, the
    // selectable label and the draggable line. sync then shows one of each pair, so a cell can
    // change its role without being rebuilt.
    explicit TitleCell(std::function<void(const DomainId&)> onToggle) : onToggle_(std::move(onToggle))
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        indent_ = new QWidget(this);
        layout->addWidget(indent_);
        expand_ = foundation::AppButton::iconButton(QIcon(), QStringLiteral("展开"), this);
        expand_->setButtonIconSize(18);
        expand_->setPadding(QMargins(3, 7, 3, 7));
        expand_->setConstraints(QSize(24, 32), QSize(24, 32));
        expand_->setFixedSize(24, 32);
        layout->addWidget(expand_);
        room_ = new QWidget(this);
        // As wide as the expand button, so the labels of rows with and without children line up at
        // the same depth.
        room_->setFixedWidth(24);
        layout->addWidget(room_);
        label_ = new foundation::TableValue(QString(), std::nullopt, this);
        layout->addWidget(label_, 1);
        line_ = new ElidedLine(this);
        line_->setObjectName(QStringLiteral("category-title"));
        layout->addWidget(line_, 1);
    }

    // Brings the cell to the given state, or returns at once if it already shows it. Whatever
    // affects the cell's look must therefore be part of Shown; an input left out of it would not
    // refresh the cell when it alone changes.
    void sync(const FinanceCategory& category, int depth, bool children, bool expanded, bool canEdit)
    {
        // A re-sync of every row (a reorder) finds most rows as they were.
        Shown now{category, depth, children, expanded, canEdit};
        if (shown_ == now) {
            return;
        }
        shown_ = std::move(now);
        // A row at depth 2 is indented by 32 pixels; at depth 0 the indent widget is hidden
        // altogether.
        indent_->setFixedWidth(depth * kIndent);
        indent_->setVisible(depth > 0);
        expand_->setVisible(children);
        room_->setVisible(!children);
        if (children) {
            // The press handler outlives this call, so it captures copies of the id and the
            // callback rather than the parameter. The callback is the view's toggle, which
            // rebuilds the rows.
            const DomainId id = category.id;
            expand_->setObjectName(QStringLiteral("category-expand-") + id.value());
            expand_->setIcon(financeGlyph(expanded ? FinanceGlyph::ExpandMore : FinanceGlyph::ChevronRight));
            const QString tip = (expanded ? QStringLiteral("收起") : QStringLiteral("展开")) + category.label();
            expand_->setToolTip(tip);
            expand_->setAccessibleName(tip);
            const auto toggle = onToggle_;
            expand_->setOnPressed([toggle, id] { toggle(id); });
        }
        // With the write right the title is the drag handle: a plain line
        // that leaves the press to the row; otherwise a selectable value.
        label_->setVisible(!canEdit);
        line_->setVisible(canEdit);
        if (canEdit) {
            line_->setFullText(category.label());
            setToolTip(category.label() + QStringLiteral(" · 拖动调整同级顺序"));
        } else {
            label_->set(category.label(), std::nullopt);
            setToolTip(QString());
        }
    }

private:
    // The inputs of the last sync; the defaulted comparison covers all the fields, including the
    // whole category. shown_ is empty before the first sync, so that one always goes through.
    struct Shown {
        FinanceCategory category;
        int depth = 0;
        bool children = false;
        bool expanded = false;
        bool canEdit = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    std::function<void(const DomainId&)> onToggle_;
    std::optional<Shown> shown_;
    QWidget* indent_;
    foundation::AppButton* expand_;
    QWidget* room_;
    foundation::TableValue* label_;
    ElidedLine* line_;
};

class ActionsCell : public QWidget {
public:
    ActionsCell()
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        edit_ = new foundation::ActionButton(QStringLiteral("编辑"), {},
                                             foundation::ActionButton::Options{.icon = financeGlyph(FinanceGlyph::Edit)},
                                             this);
        remove_ = new foundation::ActionButton(
            QStringLiteral("删除"), {},
            foundation::ActionButton::Options{.danger = true, .icon = financeGlyph(FinanceGlyph::Delete)}, this);
        layout->addWidget(edit_);
        layout->addWidget(remove_);
        layout->addStretch(1);
    }

    // Rebinds the reused buttons to the row's current category. When ready is false both get an
    // empty handler, so neither edit nor delete can start while the list loads or a change is
    // running.
    void sync(const DomainId& id, bool ready, std::function<void()> onEdit, std::function<void(QWidget*)> onDelete)
    {
        edit_->setObjectName(QStringLiteral("category-edit-") + id.value());
        remove_->setObjectName(QStringLiteral("category-delete-") + id.value());
        edit_->setOnPressed(ready ? std::move(onEdit) : std::function<void()>{});
        // The delete handler passes its own button on as the anchor for the confirmation popup;
        // the guarded pointer turns null if the button is destroyed first.
        QPointer<foundation::ActionButton> anchor(remove_);
        remove_->setOnPressed(ready ? std::function<void()>([onDelete, anchor] {
            if (anchor) {
                onDelete(anchor);
            }
        })
                                    : std::function<void()>{});
    }

private:
    foundation::ActionButton* edit_;
    foundation::ActionButton* remove_;
};

} // namespace

// ----- icon cell ------------------------------------------------------------

CategoryIconCell::CategoryIconCell(FinanceCategory category, FinanceCategoriesViewModel* model, bool enabled,
                                   QWidget* parent)
    : QWidget(parent), category_(std::move(category)), model_(model)
{
    setObjectName(QStringLiteral("category-icon-") + category_.id.value());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The edit right is read once, here, and decides which children exist: a selector with its
    // selection, or a picture and a text. sync tells the two apart by whether selection_ is set.
    if (model->canEdit()) {
        QPointer<CategoryIconCell> self(this);
        // A chosen icon is sent to the model straight away, without a save button. The callback
        // uses the cell's current category_, so after a sync it acts on the newer category, and it
        // does nothing once the cell or the model is gone.
        selection_ = model->iconSelection(category_.iconAssetId, [self](std::optional<DomainId> id) {
            if (self && self->model_) {
                QCoro::connect(self->model_->setIcon(self->category_, id), self.data(), [](bool) {});
            }
        });
        selector_ = new IconSelector({.selection = selection_.get(),
                                      .enabled = enabled,
                                      .buttonKey = QStringLiteral("category-icon-picker-") + category_.id.value(),
                                      .placeholder = QStringLiteral("无"),
                                      .size = 32},
                                     this);
        layout->addWidget(selector_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        picture_ = new FlowIcon(32, {}, std::nullopt, this);
        none_ = new foundation::TableValue(QStringLiteral("无"), std::nullopt, this);
        layout->addWidget(picture_, 0, Qt::AlignLeft | Qt::AlignVCenter);
        layout->addWidget(none_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    layout->addStretch(1);
    // Ends in sync so that the first display and later updates share one path; the children must
    // exist before this call.
    sync(category_, enabled);
}

CategoryIconCell::~CategoryIconCell()
{
    // Only the editable variant has a selection to dispose of; in the read-only one the pointer is
    // null.
    if (selection_) {
        selection_->dispose();
    }
}

// Takes over the row's current category, which may differ from the one the cell was built for,
// since the table hands cells back for reuse.
void CategoryIconCell::sync(FinanceCategory category, bool enabled)
{
    category_ = std::move(category);
    if (selection_) {
        // The model's icon replaces the selection only when the two differ and the selection is
        // idle, so a sync arriving in the middle of an operation does not undo the user's choice.
        if (!selection_->busy() && selection_->selectedId() != category_.iconAssetId) {
            selection_->resetSelection(category_.iconAssetId);
        }
        selector_->sync({.selection = selection_.get(),
                         .enabled = enabled,
                         .buttonKey = QStringLiteral("category-icon-picker-") + category_.id.value(),
                         .placeholder = QStringLiteral("无"),
                         .size = 32});
        return;
    }
    // The read-only variant shows either the picture or the text, never both; the picture is
    // loaded only when an icon id is set.
    const bool has = category_.iconAssetId.has_value();
    picture_->setVisible(has);
    none_->setVisible(!has);
    if (has && model_) {
        picture_->sync(32, model_->iconUrl(*category_.iconAssetId));
    }
}

// ----- drawer ---------------------------------------------------------------

CategoryDrawer::CategoryDrawer(FinanceCategoryTree tree, std::optional<FinanceCategory> category,
                               FinanceCategoriesViewModel* model, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), tree_(std::move(tree)), category_(std::move(category)), model_(model),
      onClose_(std::move(onClose))
{
    setObjectName(QStringLiteral("finance-category-drawer"));
    const QString title = category_ ? QStringLiteral("编辑收支分类") : QStringLiteral("新增收支分类");
    setAccessibleName(title);
    setFixedWidth(drawerWidth);
    // Made before the selector below, which is given a raw pointer to it. An absent category means
    // the drawer creates a new one, so the selection starts empty.
    icon_ = model->iconSelection(category_ ? category_->iconAssetId : std::nullopt);
    // Holds the parent's id as text for the dropdown; left empty it stands for no parent, and save
    // turns it back into an absent id.
    if (category_ && category_->parentId) {
        parentId_ = category_->parentId->value();
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* leading = new QLabel(this);
    leading_ = leading;
    auto* header = new foundation::AppDialogHeader(foundation::AppDialogHeader::titleText(title), leading,
                                                   [this] { onClose_(); }, this);
    header->setContentsMargins(20, 12, 12, 12);
    close_ = header->closeButton();
    layout->addWidget(header);
    auto* topRule = new foundation::DividerLine(this);
    layout->addWidget(topRule);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* form = new QWidget(scroll);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(20, 20, 20, 20);
    formLayout->setSpacing(0);

    auto* iconRow = new QHBoxLayout;
    iconRow->setSpacing(12);
    selector_ = new IconSelector(
        {.selection = icon_.get(), .enabled = true, .buttonKey = QStringLiteral("finance-icon-picker"), .size = 64}, form);
    selector_->setObjectName(QStringLiteral("finance-category-icon"));
    iconRow->addWidget(selector_);
    iconText_ = new QLabel(form);
    iconText_->setObjectName(QStringLiteral("finance-category-icon-text"));
    iconRow->addWidget(iconText_);
    clear_ = foundation::AppButton::textButton(QStringLiteral("清除"), form);
    clear_->setObjectName(QStringLiteral("finance-category-icon-clear"));
    iconRow->addWidget(clear_);
    iconRow->addStretch(1);
    formLayout->addLayout(iconRow);
    formLayout->addSpacing(16);

    foundation::AppTextFieldParams nameParams;
    nameParams.initialValue = category_ ? category_->name : QString();
    nameParams.maxLength = 120;
    nameParams.decoration.labelText = QStringLiteral("分类名称");
    // Each keystroke runs sync, since the code's error text and whether saving is possible both
    // depend on what is typed.
    nameParams.onChanged = [this](const QString&) { sync(); };
    name_ = new foundation::AppTextField(nameParams, form);
    name_->setObjectName(QStringLiteral("finance-category-name"));
    formLayout->addWidget(name_);
    formLayout->addSpacing(12);

    foundation::AppTextFieldParams codeParams;
    codeParams.initialValue = category_ ? category_->code : QString();
    codeParams.maxLength = 120;
    codeParams.decoration.labelText = QStringLiteral("分类编码");
    codeParams.onChanged = [this](const QString&) { sync(); };
    code_ = new foundation::AppTextField(codeParams, form);
    code_->setObjectName(QStringLiteral("finance-category-code"));
    formLayout->addWidget(code_);
    auto* helper = new QLabel(QStringLiteral("仅限大写英文字母和英文下划线"), form);
    helper->setObjectName(QStringLiteral("finance-category-code-helper"));
    QFont small = helper->font();
    small.setPixelSize(12);
    helper->setFont(small);
    formLayout->addWidget(helper);
    formLayout->addSpacing(24);

    parent_ = new foundation::AppDropdownField<QString>(form);
    parent_->setObjectName(QStringLiteral("finance-category-parent"));
    formLayout->addWidget(parent_);

    error_ = new foundation::InputErrorText(QString(), form);
    error_->setObjectName(QStringLiteral("finance-category-error"));
    formLayout->addSpacing(16);
    formLayout->addWidget(error_);
    formLayout->addStretch(1);
    scroll->setWidget(form);
    layout->addWidget(scroll, 1);

    auto* bottomRule = new foundation::DividerLine(this);
    layout->addWidget(bottomRule);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 12, 20, 12);
    footer->setSpacing(12);
    footer->addStretch(1);
    // Both footer buttons start with empty handlers; sync fills them in according to the busy
    // state and the input.
    cancel_ = new foundation::DialogActionButton(QStringLiteral("取消"), {}, QStringLiteral("default"), true, false, this);
    cancel_->setObjectName(QStringLiteral("finance-category-cancel"));
    save_ = new foundation::DialogActionButton(QStringLiteral("保存"), {}, QStringLiteral("primary"), true, false, this);
    save_->setObjectName(QStringLiteral("finance-category-save"));
    footer->addWidget(cancel_);
    footer->addWidget(save_);
    layout->addLayout(footer);

    // The selection and the model both feed sync: the first for the icon and its upload, the
    // second for a running save and its error. They are connected before the load starts, so
    // changes it reports reach the drawer.
    connect(icon_.get(), &foundation::DisposeGuard::changed, this, &CategoryDrawer::sync);
    connect(model, &foundation::DisposeGuard::changed, this, &CategoryDrawer::sync);
    QCoro::connect(icon_->load(false), this, [] {});
    // Comes last because sync touches nearly all the widgets created above.
    sync();
}

CategoryDrawer::~CategoryDrawer()
{
    // Disposes of the selection this drawer requested from the model in its constructor.
    icon_->dispose();
}

// True while an icon uploads or while the model runs a change, even one this drawer did not start.
// sync uses it to lock the fields and the buttons, including close and cancel.
bool CategoryDrawer::busy() const
{
    return (model_ && model_->mutating()) || icon_->uploading();
}

void CategoryDrawer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The tint depends on the theme found through this widget, so it is applied when the drawer
    // shows and again whenever the palette changes.
    tintLeading();
}

void CategoryDrawer::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive before the constructor has created the leading label.
    if (event->type() == QEvent::PaletteChange && leading_ != nullptr) {
        tintLeading();
    }
}

void CategoryDrawer::tintLeading()
{
    // The glyph is a mask: tint it in the text colour of the look it shows in.
    QPixmap glyph = financeGlyph(FinanceGlyph::AccountTree, 22).pixmap(22, 22);
    QPainter tint(&glyph);
    // SourceIn keeps the alpha already in the pixmap and replaces its colour, so the fill over the
    // whole rectangle colours only the glyph's shape.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(glyph.rect(), foundation::AppTheme::forWidget(this).text());
    // The painter has to finish with the pixmap before the label takes it.
    tint.end();
    leading_->setPixmap(glyph);
}

void CategoryDrawer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), foundation::AppTheme::forWidget(this).dialogBackground());
}

// Recomputes the whole form from the model, the icon selection and the field contents. It runs
// after typing, a parent choice, a change signal and around a save, so it must stay repeatable and
// must not start any work itself.
void CategoryDrawer::sync()
{
    const bool isBusy = busy();
    const auto& theme = foundation::AppTheme::forWidget(this);
    // While busy the close button gets an empty handler, so the drawer cannot be dismissed from
    // here in the middle of a save or an upload.
    close_->setOnPressed(isBusy ? std::function<void()>{} : [this] { onClose_(); });

    selector_->sync({.selection = icon_.get(),
                     .enabled = !isBusy,
                     .buttonKey = QStringLiteral("finance-icon-picker"),
                     .size = 64});
    const bool chosen = icon_->selectedId().has_value();
    QPalette palette = iconText_->palette();
    // An icon error takes the place of the caption, in the error colour, until the selection no
    // longer reports one.
    if (icon_->actionError()) {
        iconText_->setText(*icon_->actionError());
        palette.setColor(QPalette::WindowText, theme.colors().error);
    } else {
        iconText_->setText(chosen ? QStringLiteral("分类图标") : QStringLiteral("分类图标：未设置"));
        palette.setColor(QPalette::WindowText, theme.colors().onSurfaceVariant);
    }
    iconText_->setPalette(palette);
    clear_->setVisible(chosen);
    clear_->setOnPressed(isBusy ? std::function<void()>{} : [this] { icon_->select(std::nullopt); });

    // Starts from the field's current parameters and changes only the enabled flag, which keeps
    // the label, the length limit and the change handler set in the constructor.
    auto nameParams = name_->params();
    nameParams.enabled = !isBusy;
    name_->setParams(nameParams);
    const QString code = code_->text();
    auto codeParams = code_->params();
    codeParams.enabled = !isBusy;
    // An empty code shows no error, so a fresh form does not open with a complaint; the text
    // appears once something is typed that validCode rejects.
    codeParams.errorText = !code.isEmpty() && !FinanceCategory::validCode(code)
                               ? std::optional<QString>(QStringLiteral("请仅使用 A–Z 和 _"))
                               : std::nullopt;
    code_->setParams(codeParams);

    foundation::AppDropdownFieldParams<QString> parentParams;
    parentParams.value = parentId_;
    parentParams.entries.append(foundation::AppDropdownEntry<QString>(QString(), QStringLiteral("无")));
    for (const auto& [id, label] : tree_.optionsById(category_ ? std::optional<DomainId>(category_->id) : std::nullopt)) {
        parentParams.entries.append(foundation::AppDropdownEntry<QString>(id, label));
    }
    parentParams.decoration.labelText = QStringLiteral("上级分类");
    // With no handler set, a parent cannot be chosen while busy. Otherwise the choice goes into
    // parentId_ first, and the nested sync then feeds it back to the dropdown as its value.
    if (!isBusy) {
        parentParams.onSelected = [this](std::optional<QString> value) {
            parentId_ = value.value_or(QString());
            sync();
        };
    }
    parent_->setParams(parentParams);

    const std::optional<QString> failure = model_ ? model_->error() : std::nullopt;
    // The model's error may stem from an earlier action elsewhere on the screen, so it is shown
    // only after this drawer has tried to save.
    const bool showError = submitted_ && failure.has_value();
    error_->setText(showError ? *failure : QString());
    error_->setVisible(showError);

    cancel_->setOnPressed(isBusy ? std::function<void()>{} : [this] { onClose_(); });
    save_->setLoading(isBusy);
    // The name is judged without its outer spaces, so a name of blanks cannot be saved. The code
    // is checked exactly as typed, and save also sends it untrimmed.
    const bool savable = !isBusy && !name_->text().trimmed().isEmpty() && FinanceCategory::validCode(code);
    save_->setOnPressed(savable ? std::function<void()>([this] { save(); }) : std::function<void()>{});
}

void CategoryDrawer::save()
{
    if (!model_) {
        return;
    }
    // Set before the call, so that a failure reported by the model's changed signal is already
    // shown by sync.
    submitted_ = true;
    sync();
    const std::optional<DomainId> parentId =
        parentId_.isEmpty() ? std::nullopt : std::optional<DomainId>(DomainId(parentId_));
    // The save finishes later, when the drawer may be gone, hence the guarded pointer. Success
    // closes the drawer through onClose_; failure keeps it open with its input and shows the
    // model's error.
    QPointer<CategoryDrawer> self(this);
    QCoro::connect(model_->saveCategory(code_->text(), name_->text().trimmed(), icon_->selectedId(),
                                        category_ ? std::optional<DomainId>(category_->id) : std::nullopt, parentId),
                   this, [self](bool saved) {
                       if (!self) {
                           return;
                       }
                       if (saved) {
                           self->onClose_();
                       } else {
                           self->sync();
                       }
                   });
}

// ----- screen ---------------------------------------------------------------

FinanceCategoriesView::FinanceCategoriesView(FinanceCategoriesViewModel* model, QWidget* title, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("finance-categories-view"));
    // The body calls build with the loaded tree, along with the widget from the previous call if
    // there is one.
    body_ = foundation::ResourceBody::of<FinanceCategoryTree>(
        model, [this](const FinanceCategoryTree& tree, QWidget* previous) { return build(tree, previous); }, true);
    QList<QWidget*> actions;
    // The right is read once here, so without it the create button does not exist and syncActions
    // has nothing to do.
    if (model->canEdit()) {
        create_ = new foundation::ActionButton(
            QStringLiteral("新增分类"), {}, foundation::ActionButton::Options{.icon = financeGlyph(FinanceGlyph::Add)});
        create_->setObjectName(QStringLiteral("finance-category-create"));
        actions.append(create_);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new foundation::WorkPanel(body_, title, actions));
    connect(model, &foundation::DisposeGuard::changed, this, &FinanceCategoriesView::syncActions);
    syncActions();
}

// The shared gate for changes: it needs the edit right and a model that is neither loading nor
// changing anything. The create button, the row actions, the icon selectors and reordering all go
// by it.
bool FinanceCategoriesView::ready() const
{
    return model_ && model_->canEdit() && !model_->loading() && !model_->mutating();
}

void FinanceCategoriesView::syncActions()
{
    if (create_ == nullptr) {
        return;
    }
    // Asks for loaded data on top of ready(), because the drawer needs a tree to offer parents
    // from.
    const bool enabled = ready() && model_->data().has_value();
    create_->setOnPressed(enabled ? std::function<void()>([this] { openEditor(std::nullopt); })
                                  : std::function<void()>{});
}

// Flattens the tree into display order, pairing each category with its depth. With A holding B,
// and C beside A, expanding A gives (A, 0), (B, 1), (C, 0); with nothing expanded only A and C
// remain. Descendants of a collapsed category are left out even if their own parent is in the
// expanded set, since the walk never gets there.
QList<FinanceCategoriesView::Row> FinanceCategoriesView::shownRows(const FinanceCategoryTree& tree,
                                                                   const FinanceCategoryTree::SortOrders& sortOrders,
                                                                   const QSet<DomainId>& expanded)
{
    const FinanceCategoryTree::Children children = tree.childrenByParent(sortOrders);
    // Stores pointers to the lists inside children, which must therefore stay alive and unchanged
    // until the walk is done. The list without a parent is kept apart in top as the starting
    // point.
    QHash<std::optional<DomainId>, const QList<FinanceCategory>*> byParent;
    const QList<FinanceCategory>* top = nullptr;
    for (const auto& [parent, list] : children) {
        if (parent) {
            byParent.insert(parent, &list);
        } else {
            top = &list;
        }
    }
    QList<Row> rows;
    QSet<DomainId> seen;  // a parent cycle is shown once, never followed
    // A std::function rather than a plain lambda, because the body calls itself by name for the
    // next level.
    std::function<void(const QList<FinanceCategory>&, int)> walk = [&](const QList<FinanceCategory>& list, int depth) {
        for (const FinanceCategory& category : list) {
            if (seen.contains(category.id)) {
                continue;
            }
            seen.insert(category.id);
            rows.append({category, depth});
            if (expanded.contains(category.id)) {
                if (const auto* kids = byParent.value(std::optional<DomainId>(category.id))) {
                    walk(*kids, depth + 1);
                }
            }
        }
    };
    // Without a top-level list the walk never starts and the result is empty.
    if (top != nullptr) {
        walk(*top, 0);
    }
    return rows;
}

QWidget* FinanceCategoriesView::build(const FinanceCategoryTree& tree, QWidget* previous)
{
    // The widgets are built only when there is no previous one; later calls return the same
    // content_ with its table updated in place.
    if (previous == nullptr) {
        content_ = new QWidget;
        auto* layout = new QVBoxLayout(content_);
        layout->setContentsMargins(0, 0, 0, 0);
        table_ = new foundation::ManagementTable(content_);
        table_->setObjectName(QStringLiteral("finance-categories-table"));
        layout->addWidget(table_);
        empty_ = new QLabel(QStringLiteral("暂无收支分类"), content_);
        empty_->setObjectName(QStringLiteral("finance-categories-empty"));
        empty_->setAlignment(Qt::AlignCenter);
        empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(empty_);
        // The table keeps to the top of the panel, however many rows it has.
        layout->addStretch(1);
    }
    syncTable(tree);
    return content_;
}

// Rebuilds the derived state and then the table. The order matters: parents_, labels_ and rows_
// must be current before table_->sync, because cell reads them when the table asks for its
// widgets.
void FinanceCategoriesView::syncTable(const FinanceCategoryTree& tree)
{
    // Kept so that toggle and setExpanded can rebuild the rows without a new load, and openEditor
    // can pass a tree to the drawer.
    tree_ = tree;
    parents_.clear();
    labels_.clear();
    for (const FinanceCategory& c : tree.categoriesById()) {
        if (!labels_.contains(c.id)) {
            labels_.insert(c.id, c.label());  // the first of one id, as a search would find
        }
        // Collected from all the categories, not just the visible rows, so a collapsed parent
        // still gets its expand button.
        if (c.parentId) {
            parents_.insert(*c.parentId);
        }
    }
    // Applies the model's pending sort orders, so the rows follow those as well as the tree
    // itself.
    rows_ = shownRows(tree, model_->pendingSortOrders(), expanded_);
    int deepest = 0;
    for (const auto& [category, depth] : rows_) {
        deepest = std::max(deepest, depth);
    }
    const bool canEdit = model_->canEdit();
    foundation::ManagementTableParams params;
    params.headers = {QStringLiteral("标题"), QStringLiteral("CODE"), QStringLiteral("图标"), QStringLiteral("上级")};
    // The callbacks below capture this copy, so they keep matching the rows of this sync even
    // after rows_ is replaced. Reading through value() yields a default row for an index out of
    // range.
    const auto rows = rows_;
    // The title column's minimum grows with the deepest visible row: two levels down it is 2 * 16
    // + 120 = 152 pixels, so the indent does not eat into the label's share.
    params.columns = {
        foundation::TableColumn::growing(deepest * kIndent + 120, std::numeric_limits<double>::infinity(),
                                         [rows](int r) { return std::optional<QString>(rows.value(r).first.label()); }),
        foundation::TableColumn::growing(120, std::numeric_limits<double>::infinity(),
                                         [rows](int r) { return std::optional<QString>(rows.value(r).first.code); }),
        foundation::TableColumn::fixed(80),
        foundation::TableColumn::growing(64, 320,
                                         [rows, labels = labels_](int r) {
                                             return std::optional<QString>(parentLabel(labels, rows.value(r).first));
                                         }),
    };
    // The header and its column are added together, since the two lists have to keep the same
    // length.
    if (canEdit) {
        params.headers.append(QStringLiteral("操作"));
        params.columns.push_back(foundation::TableColumn::fixed(184));
    }
    params.rowCount = static_cast<int>(rows_.size());
    params.rowHeight = 52;
    params.headerHeight = 42;
    // Unlike the callbacks around it, this one goes through cell and reads the live rows_, as well
    // as the current expansion and rights.
    params.cellBuilder = [this](int row, int column, QWidget* previous) { return cell(row, column, previous); };
    // The key follows the category rather than its position, so a row keeps its identity when the
    // order changes.
    params.rowKey = [rows](int r) { return QStringLiteral("category-row-") + rows.value(r).first.id.value(); };
    params.reorderEnabled = ready() && rows_.size() >= 2;
    params.dragHandleColumn = TitleColumn;
    // A row may move only to the place of another with the same parent. In the order A, B under A,
    // C, row A may go to C's index, but B may not; two top-level rows match because both parents
    // are absent.
    params.canMove = [rows](int from, int to) -> std::optional<bool> {
        return rows.value(from).first.parentId == rows.value(to).first.parentId;
    };
    QPointer<FinanceCategoriesView> self(this);
    // The indexes refer to the rows as they stood at this sync, so the model gets that same flat
    // list with them, covering all visible levels and not only the siblings.
    params.onReorder = [self, rows](int from, int to) {
        if (!self || !self->model_) {
            return;
        }
        QList<FinanceCategory> shown;
        for (const auto& [category, depth] : rows) {
            shown.append(category);
        }
        QCoro::connect(self->model_->reorder(shown, from, to), self.data(), [](bool) {});
    };
    table_->sync(std::move(params));
    empty_->setVisible(rows_.isEmpty());
    // The table stays visible even without rows, so its headers appear above the empty text.
    table_->setVisible(true);
}

// Supplies the widget for one cell, updating the previous one when it has the right type and
// creating a new one otherwise. The row must lie within rows_, because at() does not tolerate
// other indexes.
QWidget* FinanceCategoriesView::cell(int row, int column, QWidget* previous)
{
    const auto& [category, depth] = rows_.at(row);
    const bool canEdit = model_->canEdit();
    switch (column) {
    case TitleColumn: {
        auto* title = dynamic_cast<TitleCell*>(previous);
        if (title == nullptr) {
            title = new TitleCell([this](const DomainId& id) { toggle(id); });
        }
        title->sync(category, depth, parents_.contains(category.id), expanded_.contains(category.id), canEdit);
        return title;
    }
    case CodeColumn:
        return foundation::TableValue::reuse(previous, category.code);
    case IconColumn: {
        auto* icon = dynamic_cast<CategoryIconCell*>(previous);
        if (icon == nullptr) {
            // The constructor already runs sync, so a new cell can be returned as it is.
            return new CategoryIconCell(category, model_, ready());
        }
        icon->sync(category, ready());
        return icon;
    }
    case ParentColumn:
        return foundation::TableValue::reuse(previous, parentLabel(labels_, category));
    default: {
        auto* actions = dynamic_cast<ActionsCell*>(previous);
        if (actions == nullptr) {
            actions = new ActionsCell;
        }
        // The binding above refers into rows_, which the next syncTable replaces, while the button
        // handlers live on; they capture this copy instead.
        const FinanceCategory copy = category;
        actions->sync(category.id, ready(), [this, copy] { openEditor(copy); },
                      [this, copy](QWidget* anchor) { remove(anchor, copy); });
        return actions;
    }
    }
}

void FinanceCategoriesView::toggle(const DomainId& id)
{
    if (expanded_.contains(id)) {
        expanded_.remove(id);
    } else {
        expanded_.insert(id);
    }
    if (tree_) {
        syncTable(*tree_);
    }
}

// Replaces the whole expansion. Before the first tree arrives the set is only stored, and the
// first syncTable then applies it.
void FinanceCategoriesView::setExpanded(QSet<DomainId> expanded)
{
    expanded_ = std::move(expanded);
    if (tree_) {
        syncTable(*tree_);
    }
}

// Opens the drawer for the given category, or for a new one when it is absent. The checks run
// again at the time of the press: a second drawer is refused while drawer_ is set, and nothing
// opens without a tree.
void FinanceCategoriesView::openEditor(std::optional<FinanceCategory> category)
{
    if (!ready() || !tree_ || drawer_) {
        return;
    }
    // The builder gets copies and guarded pointers, so it does not depend on this call's locals.
    // The drawer thus works on the tree as it was at opening, even if the table is refreshed
    // meanwhile.
    const FinanceCategoryTree tree = *tree_;
    QPointer<FinanceCategoriesViewModel> model = model_;
    QPointer<FinanceCategoriesView> self(this);
    auto builder = [self, tree, category, model]() -> QWidget* {
        if (!self || !model) {
            return nullptr;
        }
        // The close callback is needed before the drawer it closes exists, so it captures this
        // shared holder, which is filled right after construction. The pointer inside turns null
        // with the drawer, and a late close then does nothing.
        auto holder = std::make_shared<QPointer<CategoryDrawer>>();
        // onClose closes the drawer's own layer.
        auto* drawer = new CategoryDrawer(tree, category, model, [holder] {
            if (*holder) {
                foundation::closeAppDialog(*holder);
            }
        });
        *holder = drawer;
        // Remembered so that openEditor can refuse to open a second drawer.
        self->drawer_ = drawer;
        return drawer;
    };
    QCoro::connect(foundation::showSideDrawer(this, builder, {.width = CategoryDrawer::drawerWidth}), this, [](std::any) {});
}

// Asks for confirmation next to the pressed button and deletes only on a yes. The category is
// taken by value and only its id goes into the callback, so the answer applies to the category
// named in the message even if the rows change meanwhile.
void FinanceCategoriesView::remove(QWidget* anchor, FinanceCategory category)
{
    const QString message = QStringLiteral("确定删除收支分类“") + category.label() + QStringLiteral("”（") +
                            category.code + QStringLiteral("）吗？");
    QPointer<FinanceCategoriesView> self(this);
    const DomainId id = category.id;
    QCoro::connect(foundation::showPopconfirm(anchor, message, QStringLiteral("确认删除")), this, [self, id](bool yes) {
        // The answer arrives later, so the view and the model are both checked again before the
        // delete starts.
        if (yes && self && self->model_) {
            QCoro::connect(self->model_->deleteCategory(id), self.data(), [](bool) {});
        }
    });
}

} // namespace finance
