/*
 * Builds the list screen for one configuration kind, models or chains, and runs its row actions. A
 * change signal from the view model leads to sync(), which refreshes the toolbar and then the
 * resource body; buildBody() fills the body, and the table there gets its widgets from cell().
 * User input goes the other way, from callbacks to the view model or to a coroutine that edits,
 * copies, deletes or changes status. The view may be destroyed while such a coroutine is
 * suspended, so QPointers are tested before members are touched again.
 */
#include "projects/ui/plimo_configuration_view.h"

#include "projects/ui/plimo_configuration_editor.h"

#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"
#include "foundation/ui/dialog/admin_password_dialog.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/resource_body.h"
#include "foundation/ui/layout/work_panel.h"
#include "foundation/ui/picker/menu_selector.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/table/management_toolbar.h"
#include "foundation/ui/table/table_pagination.h"
#include "foundation/ui/table/table_value.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>
#include <QVBoxLayout>

namespace projects {

using foundation::ActionButton;
using foundation::FormatFailure;
using foundation::ManagementTable;
using foundation::ManagementTableParams;
using foundation::TableColumn;
using StatusSelector = foundation::MenuSelector<QString>;

namespace {

const QString kDash = QStringLiteral("—");

// Takes the read as a callable so that the failing access happens inside the try. A FormatFailure
// becomes the dash, which keeps one malformed item from breaking the table; other exception types
// pass through.
template <typename F>
QString orDash(F read)
{
    try {
        return read();
    } catch (const FormatFailure&) {
        return kDash;
    }
}

// The raw value doubles as the fallback, so a capability missing from the map still shows as its
// own code.
QString capabilityLabel(const QString& value)
{
    static const QHash<QString, QString> labels{{QStringLiteral("CHAT"), QStringLiteral("聊天")},
                                                {QStringLiteral("IMAGE_GENERATION"), QStringLiteral("图片生成")},
                                                {QStringLiteral("VIDEO_GENERATION"), QStringLiteral("视频生成")}};
    return labels.value(value, value);
}

QString fileTypeLabel(const QString& value)
{
    static const QHash<QString, QString> labels{{QStringLiteral("DOCUMENT"), QStringLiteral("文档")},
                                                {QStringLiteral("IMAGE"), QStringLiteral("图片")},
                                                {QStringLiteral("VIDEO"), QStringLiteral("视频")},
                                                {QStringLiteral("AUDIO"), QStringLiteral("音频")}};
    return labels.value(value, value);
}

// The kinds name their working state differently: models use ENABLED and chains use ACTIVE, under
// the same label. The status selector hands these values on to setStatus(), so they are codes, not
// display text.
QList<QPair<QString, QString>> statusesOf(PlimoConfigurationKind kind)
{
    if (kind == PlimoConfigurationKind::models) {
        return {{QStringLiteral("ENABLED"), QStringLiteral("启用")},
                {QStringLiteral("DISABLED"), QStringLiteral("禁用")},
                {QStringLiteral("DEPRECATED"), QStringLiteral("已废弃")}};
    }
    return {{QStringLiteral("ACTIVE"), QStringLiteral("启用")}, {QStringLiteral("DISABLED"), QStringLiteral("禁用")}};
}

// A null limit reads as not configured, which keeps it apart from a limit of zero.
QString limitText(const Json& value)
{
    return value.is_null() ? QStringLiteral("未配置") : jsonValueText(value);
}

// A text of at most `maxLines` lines at the label's width, the last cut with an ellipsis.
class ClampedText : public QLabel {
public:
    // Word wrap stays off because refit() puts in the line breaks itself; wrapping again could add
    // lines beyond maxLines_. The count has to be at least 1, since refit() cuts at line index
    // maxLines_ - 1.
    explicit ClampedText(int maxLines) : maxLines_(maxLines)
    {
        setWordWrap(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // Keeps the whole text in full_ and in the tooltip, while QLabel's own text() holds the cut
    // version. Setting the same text again skips the layout work.
    void setFullText(const QString& text)
    {
        if (text == full_) {
            return;
        }
        full_ = text;
        setToolTip(text);
        refit();
    }
    const QString& fullText() const noexcept { return full_; }
    // The height covers maxLines_ lines whatever the text needs, so short and long chains ask for
    // the same space: a line spacing of 16 and 3 lines give 48 pixels.
    QSize sizeHint() const override
    {
        return QSize(QLabel::sizeHint().width(), fontMetrics().lineSpacing() * maxLines_);
    }

protected:
    // A new width moves the line breaks and the cut, so the text is laid out again from full_, not
    // from the already cut text().
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        refit();
    }

private:
    // Breaks full_ into lines at the current width. With maxLines_ at 3, the first two lines are
    // copied as laid out; at the third, lines.size() is 2, so everything from that line's start is
    // elided into one line and the loop stops. Shorter text ends earlier, when createLine()
    // returns an invalid line.
    void refit()
    {
        const int width = std::max(1, contentsRect().width());
        QTextLayout layout(full_, font());
        layout.beginLayout();
        QStringList lines;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            // Must come before the next createLine(), since the width decides where this line ends
            // and the following one starts.
            line.setLineWidth(width);
            if (lines.size() == maxLines_ - 1) {
                lines.append(fontMetrics().elidedText(full_.mid(line.textStart()), Qt::ElideRight, width));
                break;
            }
            lines.append(full_.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        const QString shown = lines.join(QLatin1Char('\n'));
        // setText() can cause a new layout and with it another resizeEvent(); skipping unchanged
        // text keeps the two from feeding each other.
        if (shown != text()) {
            setText(shown);
        }
    }

    int maxLines_;
    QString full_;
};

QString noun(PlimoConfigurationKind kind)
{
    return kind == PlimoConfigurationKind::models ? QStringLiteral("模型") : QStringLiteral("降级链");
}

} // namespace

// The loop runs inside orDash(), so a failed read drops the labels gathered so far and the whole
// cell becomes the dash.
QString plimoCapabilitiesText(const PlimoConfigurationItem& item)
{
    return orDash([&] {
        QStringList labels;
        for (const QString& c : item.capabilities()) {
            labels.append(capabilityLabel(c));
        }
        return labels.join(QStringLiteral("、"));
    });
}

QString plimoSupportLabel(const QString& value)
{
    static const QHash<QString, QString> labels{{QStringLiteral("UNSUPPORTED"), QStringLiteral("不支持")},
                                                {QStringLiteral("OPTIONAL"), QStringLiteral("可选")},
                                                {QStringLiteral("MUST"), QStringLiteral("必须")}};
    return labels.value(value, value);
}

// Gives three lines: file types, count, then single and total byte limits. DOCUMENT and IMAGE with
// both byte limits null give 文档、图片 on the first line and 单个/总字节：未配置 / 未配置 on the last. buildBody()
// splits the text at the line breaks to size the column, so the breaks matter beyond display.
QString plimoAttachmentLabel(const PlimoConfigurationItem& item)
{
    return orDash([&] {
        const Json attachment = foundation::jsonObject(foundation::jsonMember(item.json(), "attachment"));
        const Json types = foundation::jsonList(foundation::jsonMember(attachment, "FILE_TYPES"));
        // Without file types the limits are not read at all, so a malformed limit cannot turn this
        // cell into a dash.
        if (types.empty()) {
            return QStringLiteral("文本；无附件");
        }
        QStringList labels;
        for (const Json& type : types) {
            labels.append(fileTypeLabel(jsonValueText(type)));
        }
        return labels.join(QStringLiteral("、")) + QStringLiteral("\n数量：") +
               limitText(foundation::jsonMember(attachment, "MAX_FILE_COUNTS")) + QStringLiteral("\n单个/总字节：") +
               limitText(foundation::jsonMember(attachment, "MAX_FILE_BYTES")) + QStringLiteral(" / ") +
               limitText(foundation::jsonMember(attachment, "MAX_ALL_FILE_BYTES"));
    });
}

// Keeps the order of item.nodes(), since the arrows show which node follows which. Node p1/m1 with
// 2 attempts and p2/m2 with 1 give p1/m1 × 2 → p2/m2 × 1.
QString plimoNodesText(const PlimoConfigurationItem& item)
{
    return orDash([&] {
        QStringList parts;
        for (const Json& node : item.nodes()) {
            parts.append(jsonValueText(foundation::jsonMember(node, "provider")) + QLatin1Char('/') +
                         jsonValueText(foundation::jsonMember(node, "model_id")) + QStringLiteral(" × ") +
                         jsonValueText(foundation::jsonMember(node, "attempts")));
        }
        return parts.join(QStringLiteral(" → "));
    });
}

// The lookup depends on the kind: ACTIVE has a label for chains but comes back as the raw code for
// models. The fallback also lets statusCell() pass through the dash of an unreadable status.
QString plimoStatusLabel(PlimoConfigurationKind kind, const QString& status)
{
    for (const auto& [value, label] : statusesOf(kind)) {
        if (value == status) {
            return label;
        }
    }
    return status;
}

// guard_ points at the same object as viewModel_: the reference cannot tell that its object is
// gone, the QPointer can. The widgets inside the body come from buildBody(), so notice_, table_
// and pager_ stay null until it first runs. The closing sync() applies the current state, as the
// signal reports later changes.
PlimoConfigurationView::PlimoConfigurationView(PlimoConfigurationViewModel& viewModel, QWidget* title,
                                               PlimoModelPriceModel::Clock now, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), guard_(&viewModel), now_(std::move(now))
{
    setObjectName(QStringLiteral("plimo-configuration-") + plimoPathSegment(viewModel.kind()));
    toolbar_ = new foundation::ManagementToolbar({});
    body_ = foundation::ResourceBody::of<PlimoConfigurationPage>(
        &viewModel_, [this](const PlimoConfigurationPage&, QWidget* previous) { return buildBody(previous); });
    auto* panel = new foundation::WorkPanel(body_, title, {toolbar_});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    connect(&viewModel_, &foundation::DisposeGuard::changed, this, &PlimoConfigurationView::sync);
    sync();
}

void PlimoConfigurationView::sync()
{
    // The view model may be destroyed before this widget; after that, even asking viewModel_
    // whether it is loading would use a dangling reference.
    if (!guard_) {
        return;
    }
    const bool idle = !viewModel_.loading() && !viewModel_.mutating();
    foundation::ManagementToolbarParams params;
    params.placeholder = viewModel_.kind() == PlimoConfigurationKind::models ? QStringLiteral("搜索名称、模型 ID、厂商")
                                                                              : QStringLiteral("搜索降级链名称");
    params.query = viewModel_.keyword();
    params.searchKey = QStringLiteral("management-search");
    params.maxLength = 100;
    params.showSearchButton = true;
    params.enabled = idle;
    params.onSearch = [this](const QString& text) { static_cast<void>(viewModel_.search(text)); };
    params.createLabel = QStringLiteral("新增");
    // New entries can be made for chains alone; for models onCreate stays empty.
    if (viewModel_.kind() == PlimoConfigurationKind::chains && viewModel_.editable()) {
        // A QCoro task starts running when called and goes on after its Task object is dropped, so
        // the cast to void detaches it on purpose.
        params.onCreate = [this] { static_cast<void>(openEditor(std::nullopt)); };
    }
    toolbar_->setParams(params);
    body_->sync();
}

// Creates the notice, table and pager when previous is null and otherwise refills the existing
// ones. A later call with null points the three members at new widgets, so their addresses should
// not be kept elsewhere.
QWidget* PlimoConfigurationView::buildBody(QWidget* previous)
{
    const auto& loaded = viewModel_.data();
    if (previous == nullptr) {
        previous = new QWidget;
        auto* column = new QVBoxLayout(previous);
        column->setContentsMargins(0, 0, 0, 0);
        notice_ = new QLabel(QStringLiteral("普丽摩管理接口尚未配置，业务配置仅可查看。"));
        notice_->setObjectName(QStringLiteral("plimo-publishing-notice"));
        notice_->setStyleSheet(QStringLiteral("QLabel{background:rgba(233,120,61,0.12);color:#E9783D;"
                                              "border-radius:6px;padding:8px 12px;}"));
        column->addWidget(notice_);
        table_ = new ManagementTable;
        table_->setObjectName(QStringLiteral("plimo-configuration-table"));
        column->addWidget(table_, 1);
        pager_ = new foundation::TablePagination({});
        column->addWidget(pager_);
    }
    const bool idle = !viewModel_.loading() && !viewModel_.mutating();
    // Needs a loaded page that says publishing is unavailable; before that there is nothing to
    // base the notice on.
    notice_->setVisible(loaded && !loaded->publishingAvailable);
    // cell() reads its rows from shown_, so the list is replaced before table_->sync() can ask for
    // cells.
    shown_ = viewModel_.items();
    const bool models = viewModel_.kind() == PlimoConfigurationKind::models;
    ManagementTableParams params;
    // The lambdas below capture this copy, so row counts, widths and keys stay with one list even
    // after shown_ is replaced.
    PlimoConfigurationItems items = shown_;
    if (models) {
        params.headers = {QStringLiteral("模型名称"), QStringLiteral("模型 ID"), QStringLiteral("厂商"),
                          QStringLiteral("能力"),     QStringLiteral("思考"),    QStringLiteral("联网"),
                          QStringLiteral("附件限制"), QStringLiteral("状态"),    QStringLiteral("操作")};
        // Turns a text reader into a column's row callback: past the last row it gives nullopt,
        // and an unreadable member gives the dash that cell() shows too.
        auto text = [items](std::function<QString(const PlimoConfigurationItem&)> read) {
            return [items, read](int row) -> std::optional<QString> {
                return row < items.size() ? std::optional<QString>(orDash([&] { return read(items[row]); }))
                                          : std::nullopt;
            };
        };
        params.columns = {
            TableColumn::growing(120, std::numeric_limits<double>::infinity(), text([](const auto& i) { return i.name(); })),
            TableColumn::growing(100, 260, text([](const auto& i) { return i.text("model_id"); })),
            TableColumn::growing(64, 160, text([](const auto& i) { return i.text("provider"); })),
            TableColumn::growing(120, std::numeric_limits<double>::infinity(), text(plimoCapabilitiesText)),
            TableColumn::fixed(80),
            TableColumn::fixed(80),
            TableColumn::growing(140, std::numeric_limits<double>::infinity(),
                                 text([](const auto& i) {
                                     // The widest of its lines sets the width.
                                     QString widest;
                                     for (const QString& line : plimoAttachmentLabel(i).split(QLatin1Char('\n'))) {
                                         widest = line.size() > widest.size() ? line : widest;
                                     }
                                     return widest;
                                 })),
            TableColumn::fixed(120),
            TableColumn::fixed(230),
        };
        params.sortableColumns = {2};
        // ascending() is an optional, and the test asks whether a sort is set, not its direction.
        // A descending sort holds false yet still marks column 2; the direction itself goes into
        // sortAscending below.
        params.sortColumnIndex = viewModel_.ascending() ? std::optional<int>(2) : std::nullopt;
    } else {
        params.headers = {QStringLiteral("名称"), QStringLiteral("节点"), QStringLiteral("状态"), QStringLiteral("操作")};
        params.columns = {
            TableColumn::growing(120, 260,
                                 [items](int row) -> std::optional<QString> {
                                     return row < items.size() ? std::optional<QString>(orDash([&] { return items[row].name(); }))
                                                               : std::nullopt;
                                 }),
            TableColumn::growing(240),
            TableColumn::fixed(120),
            TableColumn::fixed(230),
        };
        params.sortableColumns = {0};
        params.sortColumnIndex = viewModel_.ascending() ? std::optional<int>(0) : std::nullopt;
    }
    params.sortAscending = viewModel_.ascending().value_or(true);
    // While a load or change is running onSort stays empty, so the header offers no way to sort.
    if (idle) {
        params.onSort = [this](int, std::optional<bool> ascending) { static_cast<void>(viewModel_.sort(ascending)); };
    }
    params.rowCount = static_cast<int>(items.size());
    params.cellBuilder = [this](int row, int column, QWidget* previousCell) { return cell(row, column, previousCell); };
    params.showIndex = true;
    params.indexWidth = 60;
    // Row numbers run on across pages: page 3 with 20 rows per page starts at (3 - 1) * 20 + 1 =
    // 41.
    params.indexStart = loaded ? static_cast<int>((loaded->page - 1) * loaded->pageSize + 1) : 1;
    params.rowHeight = 88;
    params.headerHeight = 42;
    params.cellPadding = QMargins(10, 0, 10, 0);
    // The status selector is at least 108 wide: within its 120-px column it
    // fits only with narrower insets than the other cells'.
    params.columnPadding.insert(models ? 7 : 2, QMargins(5, 0, 5, 0));
    // The id follows an item through reloads and reordering, where a row number would come to mean
    // a different item.
    params.rowKey = [items](int row) { return row < items.size() ? items[row].id().value() : QString(); };
    params.reorderEnabled = viewModel_.canReorder();
    params.onReorder = [this](int from, int to) { static_cast<void>(viewModel_.reorder(from, to)); };
    params.dragHandleColumn = 0;
    // Column 7 for models and 2 for chains must agree with the place of 状态 in headers, the padding
    // above and the cases in cell().
    params.headerBuilder = [statusColumn = models ? 7 : 2](int column, QWidget* previousHeader) -> QWidget* {
        if (column != statusColumn) {
            return nullptr;
        }
        auto* label = qobject_cast<QLabel*>(previousHeader);
        if (label == nullptr) {
            label = new QLabel(QStringLiteral("状态"));
            label->setAlignment(Qt::AlignCenter);
        }
        return label;
    };
    table_->sync(params);
    foundation::TablePaginationParams pager;
    // With no page loaded the pager falls back to page 1 and a total of 0, but keeps the view
    // model's page size.
    pager.page = loaded ? static_cast<int>(loaded->page) : 1;
    pager.pageSize = loaded ? static_cast<int>(loaded->pageSize) : viewModel_.pageSize();
    pager.total = loaded ? static_cast<int>(loaded->total) : 0;
    pager.busy = !idle;
    pager.onPageChanged = [this](int page) { static_cast<void>(viewModel_.goToPage(page)); };
    pager.onPageSizeChanged = [this](int size) { static_cast<void>(viewModel_.changePageSize(size)); };
    pager_->setParams(pager);
    return previous;
}

// The case numbers follow the order of params.headers for each kind, so the two change together. A
// previous widget of the right sort is refilled and returned, except for the action buttons; a row
// outside shown_ leaves the cell as it was.
QWidget* PlimoConfigurationView::cell(int row, int column, QWidget* previous)
{
    if (row < 0 || row >= shown_.size()) {
        return previous;
    }
    const PlimoConfigurationItem& item = shown_[row];
    if (viewModel_.kind() == PlimoConfigurationKind::models) {
        switch (column) {
        case 0:
            return foundation::TableValue::reuse(previous, orDash([&] { return item.name(); }));
        case 1:
            return foundation::TableValue::reuse(previous, orDash([&] { return item.text("model_id"); }));
        case 2:
            return foundation::TableValue::reuse(previous, orDash([&] { return item.text("provider"); }));
        case 3:
            return foundation::TableValue::reuse(previous, plimoCapabilitiesText(item));
        case 4:
            return foundation::TableValue::reuse(previous, orDash([&] { return plimoSupportLabel(item.text("reasoning")); }));
        case 5:
            return foundation::TableValue::reuse(previous, orDash([&] { return plimoSupportLabel(item.text("web_search")); }));
        case 6: {
            auto* label = qobject_cast<QLabel*>(previous);
            // Being a QLabel is not enough for reuse: the object name marks a label that was set
            // up here with wrapping and selectable text.
            if (label == nullptr || label->objectName() != QStringLiteral("attachment-cell")) {
                label = new QLabel;
                label->setObjectName(QStringLiteral("attachment-cell"));
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
                // A narrow column wraps the limits instead of cutting a number.
                label->setWordWrap(true);
            }
            label->setText(plimoAttachmentLabel(item));
            return label;
        }
        case 7:
            return statusCell(item, previous);
        default:
            return actionsCell(item);
        }
    }
    switch (column) {
    case 0:
        return foundation::TableValue::reuse(previous, orDash([&] { return item.name(); }));
    case 1: {
        // ClampedText has no Q_OBJECT macro, so qobject_cast cannot pick it out; dynamic_cast can.
        auto* label = dynamic_cast<ClampedText*>(previous);
        if (label == nullptr) {
            label = new ClampedText(3);
            label->setObjectName(QStringLiteral("nodes-cell"));
        }
        label->setFullText(plimoNodesText(item));
        return label;
    }
    case 2:
        return statusCell(item, previous);
    default:
        return actionsCell(item);
    }
}

// Finds the selector inside the old box and reuses both, or builds a new pair. The params are made
// anew either way, because the callback captures an item and a kept box may now stand for a
// different one.
QWidget* PlimoConfigurationView::statusCell(const PlimoConfigurationItem& item, QWidget* previous)
{
    auto* box = previous;
    StatusSelector* selector = box ? box->findChild<StatusSelector*>(QStringLiteral("status-selector")) : nullptr;
    if (selector == nullptr) {
        box = new QWidget;
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        selector = new StatusSelector;
        selector->setObjectName(QStringLiteral("status-selector"));
        row->addWidget(selector, 0, Qt::AlignCenter);
    }
    // An unreadable status becomes the dash, which shows as the label but matches none of the menu
    // entries.
    const QString status = orDash([&] { return item.status(); });
    StatusSelector::Params params;
    params.label = plimoStatusLabel(viewModel_.kind(), status);
    for (const auto& [value, label] : statusesOf(viewModel_.kind())) {
        params.items.append({value, label});
    }
    params.selected = status;
    params.look.minWidth = 108;
    params.look.tableStyle = true;
    if (viewModel_.editable()) {
        // The item is captured by value since shown_ may be replaced before a choice is made.
        // Picking the current status again is ignored, which spares the user a password prompt for
        // no change.
        params.onSelected = [this, item, status](const QString& chosen) {
            if (chosen != status) {
                static_cast<void>(changeStatus(item, chosen));
            }
        };
    }
    selector->setParams(params);
    return box;
}

// Makes new buttons on each call, so captions and callbacks match the current state. An action
// that is not available gets an empty callback.
QWidget* PlimoConfigurationView::actionsCell(const PlimoConfigurationItem& item)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const bool idle = !viewModel_.loading() && !viewModel_.mutating();
    const bool editable = viewModel_.editable();
    auto open = [this, item] { static_cast<void>(openEditor(item)); };
    if (viewModel_.kind() == PlimoConfigurationKind::models) {
        // A model can be opened without write access, under the caption 查看, so this button depends
        // on idle and not on editable().
        auto* edit = new ActionButton(viewModel_.writable() ? QStringLiteral("编辑") : QStringLiteral("查看"),
                                      idle ? std::function<void()>(open) : std::function<void()>());
        edit->setObjectName(QStringLiteral("row-edit"));
        row->addWidget(edit);
    } else {
        auto* edit = new ActionButton(QStringLiteral("编辑"), editable ? std::function<void()>(open) : std::function<void()>());
        edit->setObjectName(QStringLiteral("row-edit"));
        row->addWidget(edit);
        auto* copy = new ActionButton(QStringLiteral("复制"), editable ? std::function<void()>([this, item] {
            static_cast<void>(copyChain(item));
        })
                                                                      : std::function<void()>());
        copy->setObjectName(QStringLiteral("row-copy"));
        row->addWidget(copy);
    }
    auto* remove = new ActionButton(QStringLiteral("删除"),
                                    editable ? std::function<void()>([this, item] { static_cast<void>(deleteItem(item)); })
                                             : std::function<void()>(),
                                    ActionButton::Options{.danger = true});
    remove->setObjectName(QStringLiteral("row-delete"));
    row->addWidget(remove);
    row->addStretch(1);
    return box;
}

// Shared gate of the status, delete and copy actions. An empty result covers a list that is not
// editable, a cancelled or empty answer, and a view or view model that went away while the dialog
// was open; the callers then stop without a message.
QCoro::Task<std::optional<QString>> PlimoConfigurationView::askPassword()
{
    if (!guard_ || !viewModel_.editable()) {
        co_return std::nullopt;
    }
    QPointer<PlimoConfigurationView> self(this);
    auto answer = co_await foundation::showAdminPasswordDialog(this);
    // self has to be tested first: once the view is gone, guard_ belongs to a destroyed object and
    // must not be read.
    if (!self || !guard_ || guard_->disposed() || !answer || answer->isEmpty()) {
        co_return std::nullopt;
    }
    co_return answer;
}

// Arguments come by value because the coroutine frame must own them while suspended; a reference
// into shown_ could dangle after a reload.
QCoro::Task<void> PlimoConfigurationView::changeStatus(PlimoConfigurationItem item, QString status)
{
    QPointer<PlimoConfigurationView> self(this);
    const auto password = co_await askPassword();
    if (!password || !self) {
        co_return;
    }
    const bool changed = co_await guard_->setStatus(status, *password, item);
    // self is tested before the view serves as the toast's parent. A false result shows no message
    // here.
    if (self && changed) {
        foundation::AppToast::success(this, QStringLiteral("配置已更新"));
    }
}

QCoro::Task<void> PlimoConfigurationView::deleteItem(PlimoConfigurationItem item)
{
    QPointer<PlimoConfigurationView> self(this);
    const auto password = co_await askPassword();
    if (!password || !self) {
        co_return;
    }
    // A local copy of the guard: after the next co_await the view may be gone and guard_ with it,
    // while vm lives in the coroutine frame.
    QPointer<PlimoConfigurationViewModel> vm = guard_;
    const auto outcome = co_await vm->remove(item, *password);
    if (!self || !vm) {
        co_return;
    }
    const QString name = noun(vm->kind());
    // Two outcomes get a toast; other results end quietly here. For inUse the view model's own
    // message comes first, with a generic text as fallback.
    if (outcome == PlimoConfigurationDeletion::deleted) {
        foundation::AppToast::success(this, name + QStringLiteral("已删除"));
    } else if (outcome == PlimoConfigurationDeletion::inUse) {
        foundation::AppToast::info(this, vm->inUseMessage().value_or(name + QStringLiteral("正在被使用中")));
    }
}

// The new chain is made from the name and route_plan alone, so the source's other members are not
// sent. A chain named main is submitted as main_COPY.
QCoro::Task<void> PlimoConfigurationView::copyChain(PlimoConfigurationItem item)
{
    Json body = Json::object();
    // The item is read before the password prompt, so a malformed chain is reported without asking
    // for a password first.
    try {
        body["name"] = (item.name() + QStringLiteral("_COPY")).toStdString();
        body["route_plan"] = foundation::jsonMember(item.json(), "route_plan");
    } catch (const FormatFailure& failure) {
        foundation::AppToast::error(this, foundation::failureMessage(failure));
        co_return;
    }
    QPointer<PlimoConfigurationView> self(this);
    const auto password = co_await askPassword();
    if (!password || !self) {
        co_return;
    }
    const bool created = co_await guard_->createChain(body, *password);
    if (self && created) {
        foundation::AppToast::success(this, QStringLiteral("降级链已复制"));
    }
}

// The toolbar's create action passes nullopt, and a row action passes its item.
QCoro::Task<void> PlimoConfigurationView::openEditor(std::optional<PlimoConfigurationItem> item)
{
    if (!guard_) {
        co_return;
    }
    QPointer<PlimoConfigurationEditor> editor;
    // The callers in this class drop the Task, so an exception leaving this coroutine would not
    // reach them; it is caught here and shown as a toast.
    try {
        editor = new PlimoConfigurationEditor(viewModel_, std::move(item), now_);
    } catch (const std::exception& failure) {
        // A malformed item: nothing to edit.
        foundation::AppToast::error(this, foundation::failureMessage(failure));
        co_return;
    }
    QPointer<PlimoConfigurationView> self(this);
    auto showing = foundation::showAppDialogAny(
        this, [editor]() -> QWidget* { return editor.data(); }, std::nullopt, false);
    co_await std::move(showing);
    // A failed save left the list as its reload found it, perhaps nothing:
    // load it again once the editor is out of the way.
    if (self && guard_ && !viewModel_.loading() && (!viewModel_.hasData() || viewModel_.error())) {
        co_await viewModel_.refresh();
    }
}

} // namespace projects
