/*
 * Builds the records dialog of an AI task, which shows either one task's input and output or the
 * table of its reruns. The view model picks between these two modes and holds the data; the dialog
 * adds one state of its own, whether input or output is shown. Opening goes through a coroutine
 * that owns the model until the dialog ends. The first show starts a refresh, and each change
 * signal from the model leads to a sync that refills the subtitle and replaces the scrolled body.
 * A token cell in the rerun table opens a second dialog of the same kind on top, with its own
 * model.
 */
#include "analytics/ui/records_dialog.h"

#include "analytics/ui/ai_parts.h"
#include "analytics/view_models/ai_texts.h"

#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/app_segmented_tabs.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/detached_task_toast.h"
#include "foundation/ui/layout/flow_layout.h"
#include "foundation/ui/media/retrying_network_image.h"
#include "foundation/ui/table/management_table.h"
#include "foundation/ui/theme/app_theme.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace analytics {

namespace {

// The plain text format matters because prompts and model output may contain tags or markup: a
// QLabel left on automatic detection could render them instead of showing them literally. The key
// becomes the object name, so the label can be found from outside.
QLabel* selectableText(const QString& text, const QString& key)
{
    auto* label = new QLabel(text);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(foundation::AppTheme::font(13));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* inputImage(const PlimoAiImage& image)
{
    auto* tile = new QWidget;
    tile->setFixedSize(140, 140);
    tile->setAccessibleName(image.label);
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    // An image without an address, unset or empty, gets the missing-picture icon at once and no
    // network widget is made. The tile keeps its 140 by 140 size either way, so the flow of images
    // lines up.
    if (!image.url || image.url->isEmpty()) {
        auto* icon = new QLabel;
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(aiMissingPictureIcon(QColor(0x90, 0x93, 0x99), 42).pixmap(42, 42));
        layout->addWidget(icon);
        return tile;
    }
    auto* picture = new foundation::RetryingNetworkImage;
    picture->setFit(foundation::ImageFit::Contain);
    // A grey block while it loads, the missing-picture drawing once its retries failed.
    picture->setFramePainter([picture](QPainter& painter, const QRect& box, const QImage* shown) {
        // Once there is an image the frame adds nothing to it. The lambda may hold the bare
        // pointer because the picture itself stores the painter.
        if (shown != nullptr) {
            return;
        }
        // The grey is the text colour of the palette at 9% opacity, read at each paint, so it
        // follows a change between light and dark look.
        QColor grey = picture->palette().color(QPalette::WindowText);
        grey.setAlphaF(0.09);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(grey);
        painter.drawRoundedRect(QRectF(box), 3, 3);
    });
    picture->setErrorPainter([](QPainter& painter, const QRect& box) {
        // Centres the 42 pixel mark by stepping back half its size from the middle. In a 140 pixel
        // box the middle is 69, so the mark starts at 48.
        const QRect mark(box.center() - QPoint(21, 21), QSize(42, 42));
        aiMissingPictureIcon(QColor(0x90, 0x93, 0x99), 42).paint(&painter, mark);
    });
    picture->setSource(*image.url);
    layout->addWidget(picture);
    return tile;
}

} // namespace

// Finds the call that the content names by id and describes its model and token counts. A call
// with 1200 input tokens and no output count ends in "输入 1200 Token · 输出 — Token"; a count of zero
// is printed as 0, since the dash stands for a missing value. Without a call id, or when no call
// of the task matches it, the text says that there is no call record.
QString contentMetadata(const PlimoAiTaskContent& content)
{
    if (content.callId) {
        for (const auto& call : content.task.calls) {
            if (call.id == *content.callId) {
                const auto tokens = [](std::optional<std::int64_t> n) { return n ? QString::number(*n) : QStringLiteral("—"); };
                return call.provider + QStringLiteral(" / ") + call.modelId + QStringLiteral(" · 输入 ") +
                       tokens(call.inputTokens) + QStringLiteral(" Token · 输出 ") + tokens(call.outputTokens) +
                       QStringLiteral(" Token");
            }
        }
    }
    return QStringLiteral("尚无调用记录");
}

// Lays out the fixed parts once: titles, tabs and the scroll area. What depends on loaded data is
// left to sync(), which uses the subtitle, the skeleton, the scroll area and the height animator
// without null checks, so its first call has to stay at the end.
RecordsDialog::RecordsDialog(PlimoAiRecordsViewModel* model, bool output, QWidget* parent)
    : QWidget(parent), model_(model), output_(output)
{
    setObjectName(QStringLiteral("ai-records-dialog"));
    setFixedWidth(1000);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);

    const PlimoAiTask& task = model->task();
    auto* titles = new QWidget;
    auto* titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(4);
    // The task code moves between the two title lines. In history mode the title says that these
    // are reruns and sync() puts the code below it; otherwise the code is in the title and the
    // line below describes the call.
    auto* title = new QLabel(task.taskName + QStringLiteral(" · ") +
                             (model->historyMode() ? QStringLiteral("重跑记录") : task.taskCode));
    title->setObjectName(QStringLiteral("ai-records-title"));
    title->setFont(foundation::AppTheme::font(18, 600));
    titleColumn->addWidget(title);
    metadataSkeleton_ = new AiSkeletonBlock(0.6, 12);
    metadataSkeleton_->setObjectName(QStringLiteral("ai-record-metadata-skeleton"));
    titleColumn->addWidget(metadataSkeleton_);
    second_ = new QLabel;
    second_->setObjectName(QStringLiteral("ai-record-metadata"));
    second_->setFont(foundation::AppTheme::font(model->historyMode() ? 11 : 12));
    second_->setForegroundRole(QPalette::PlaceholderText);
    titleColumn->addWidget(second_);
    layout->addWidget(new foundation::AppDialogHeader(titles, nullptr, [this] { foundation::closeAppDialog(this); }));

    // History mode has no input and output to switch between, so no tabs are made there and
    // setOutput() has to check the pointer.
    if (!model->historyMode()) {
        layout->addSpacing(12);
        tabs_ = new foundation::AppSegmentedTabs<bool>;
        tabs_->setObjectName(QStringLiteral("ai-record-tabs"));
        tabs_->setItems({{false, QStringLiteral("输入内容")}, {true, QStringLiteral("输出内容")}});
        tabs_->setSelected(output_);
        tabs_->setOnChanged([this](const bool& value) { setOutput(value); });
        layout->addWidget(tabs_, 0, Qt::AlignLeft);
    }
    layout->addSpacing(12);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("ai-records-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setMinimumHeight(360);
    scroll_->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll_, 1);

    // The callback holds a guarded pointer and reports no error once the model is gone.
    new foundation::ErrorToastListener(this, model, [m = QPointer(model)]() -> std::optional<QString> {
        return m ? m->error() : std::nullopt;
    });
    heights_ = new DialogHeightAnimator(this);
    connect(model, &PlimoAiRecordsViewModel::changed, this, &RecordsDialog::sync);
    sync();
}

// Layouts can ask for the size before the constructor has made the animator; until then the
// natural size is the answer. Afterwards the animator decides the height to report while the
// content changes.
QSize RecordsDialog::sizeHint() const
{
    const QSize natural = QWidget::sizeHint();
    return heights_ != nullptr ? heights_->hintFor(natural) : natural;
}

void RecordsDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loading starts at the first show, and the flag keeps a later hide and show from starting it
    // again.
    if (!refreshed_ && model_) {
        refreshed_ = true;
        foundation::startDetachedWithToast(model_->refresh(), this);
    }
}

void RecordsDialog::setOutput(bool output)
{
    if (output_ == output) {
        return;
    }
    // The new value is stored before the tabs are told, so if selecting a tab calls back into this
    // method, the check above ends the call.
    output_ = output;
    if (tabs_ != nullptr) {
        tabs_->setSelected(output);
    }
    sync();
}

// Brings the subtitle and body in line with the model's current state. It can run at any time
// after construction, and the body is built anew on each run, so nothing outside may keep pointers
// to widgets inside it.
void RecordsDialog::sync()
{
    if (!model_) {
        return;
    }
    if (model_->historyMode()) {
        second_->setText(model_->task().taskCode);
    } else if (const auto& content = model_->content()) {
        second_->setText(contentMetadata(*content));
    }
    // Only the content mode waits for its subtitle, since the task code of the history mode is
    // known from the start. The label and the skeleton share one place, and exactly one of them is
    // set visible.
    const bool waiting = !model_->historyMode() && !model_->content();
    second_->setVisible(!waiting);
    metadataSkeleton_->setVisible(waiting);
    // The offset is read before the swap, because setWidget() deletes the old body, and is put
    // back after it. The scroll bar clamps it if the new body is shorter.
    const int scrolled = scroll_->verticalScrollBar() != nullptr ? scroll_->verticalScrollBar()->value() : 0;
    scroll_->setWidget(buildBody());
    // This has to follow setWidget(), which turns the background fill on.
    scroll_->widget()->setAutoFillBackground(false);  // the dialog's surface shows through
    scroll_->verticalScrollBar()->setValue(scrolled);
    heights_->contentChanged();
}

// Picks the body from the mode and from what has loaded: the table, the content, or a skeleton
// while the data is absent. It reads the model unchecked, relying on the check in sync().
QWidget* RecordsDialog::buildBody()
{
    if (model_->historyMode() && model_->history()) {
        return buildHistory();
    }
    if (!model_->historyMode() && model_->content()) {
        return buildContent(*model_->content());
    }
    auto* skeleton = new QWidget;
    skeleton->setObjectName(QStringLiteral("ai-record-loading-skeleton"));
    skeleton->setAccessibleName(model_->historyMode() ? QStringLiteral("正在加载重跑记录")
                                : output_              ? QStringLiteral("正在加载输出内容")
                                                       : QStringLiteral("正在加载输入内容"));
    auto* column = new QVBoxLayout(skeleton);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (model_->historyMode()) {
        auto* rows = new QWidget;
        rows->setObjectName(QStringLiteral("ai-history-table-skeleton"));
        auto* rowColumn = new QVBoxLayout(rows);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(14);
        rowColumn->addWidget(new AiSkeletonBlock(1, 42));
        rowColumn->addWidget(new AiSkeletonBlock(1, 50));
        rowColumn->addWidget(new AiSkeletonBlock(1, 50));
        column->addWidget(rows);
        column->addStretch();
        return skeleton;
    }
    // The four blocks use the size and spacing of the image tiles in buildContent(), so the input
    // page keeps its shape when the images arrive. The output page has text lines alone.
    if (!output_) {
        auto* blocks = new QHBoxLayout;
        blocks->setSpacing(12);
        for (int i = 0; i < 4; ++i) {
            auto* block = new AiSkeletonBlock(1, 140);
            block->setFixedWidth(140);
            blocks->addWidget(block);
        }
        blocks->addStretch();
        column->addLayout(blocks);
    }
    column->addWidget(new AiSkeletonTextLines(foundation::AppTheme::font(13), 8));
    column->addStretch();
    return skeleton;
}

QWidget* RecordsDialog::buildContent(const PlimoAiTaskContent& content)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (output_) {
        // The recorded output comes first, then the reason it is missing, then a fixed notice. An
        // output that is set but empty still counts as recorded and shows as blank. The prompt
        // further down follows the same order, but without the output formatting.
        const QString text = content.output ? *content.output
                             : content.outputIssue ? *content.outputIssue
                                                   : QStringLiteral("暂无输出记录");
        column->addWidget(selectableText(formatAiOutput(text), QStringLiteral("ai-record-output")));
    } else {
        // The issue does not replace the images: when some could be read and others not, both the
        // notice and the tiles appear.
        if (content.imageIssue) {
            column->addWidget(selectableText(*content.imageIssue, QStringLiteral("ai-record-image-issue")));
            column->addSpacing(8);
        }
        if (!content.inputImages.empty()) {
            auto* tiles = new QWidget;
            auto* flow = new foundation::FlowLayout(tiles, 12, 12);
            flow->setContentsMargins(0, 0, 0, 0);
            for (const auto& image : content.inputImages) {
                flow->addWidget(inputImage(image));
            }
            column->addWidget(tiles);
            column->addSpacing(16);
        }
        const QString prompt = content.prompt ? *content.prompt
                               : content.promptIssue ? *content.promptIssue
                                                     : QStringLiteral("暂无提示词记录");
        column->addWidget(selectableText(prompt, QStringLiteral("ai-record-prompt")));
    }
    column->addStretch();
    return body;
}

QWidget* RecordsDialog::buildHistory()
{
    const std::vector<PlimoAiTask> records = model_->historyRecords();
    foundation::ManagementTableParams table;
    table.headers = {QStringLiteral("发起分析时间"), QStringLiteral("完成分析时间"), QStringLiteral("模型"),
                     QStringLiteral("输入"), QStringLiteral("输出"), QStringLiteral("成本")};
    table.columns = {foundation::TableColumn::fixed(176), foundation::TableColumn::fixed(176),
                     foundation::TableColumn::growing(150), foundation::TableColumn::fixed(110),
                     foundation::TableColumn::fixed(110), foundation::TableColumn::fixed(100)};
    table.rowCount = static_cast<int>(records.size());
    table.autoRowHeight = true;
    table.rowHeight = 50;
    table.headerHeight = 42;
    table.shrinkWrap = true;
    table.cellPadding = QMargins(10, 6, 10, 6);
    table.alignment = Qt::AlignCenter;
    table.sortableColumns = {0, 1};
    // The sort state is read from the model at each build, so a rebuilt table shows the same arrow
    // and the dialog keeps no copy. Sorting is offered for the two time columns, 0 and 1.
    table.sortColumnIndex = model_->sortColumn();
    table.sortAscending = model_->sortAscending();
    QPointer<PlimoAiRecordsViewModel> model(model_);
    table.onSort = [model](int column, std::optional<bool> ascending) {
        if (model) {
            model->sortHistory(column, ascending);
        }
    };
    QPointer<RecordsDialog> self(this);
    // The records are captured by value because the table may build cells after this method has
    // returned. The row index refers to this snapshot, which also stays unchanged if the model
    // reorders its list.
    table.cellBuilder = [records, self](int row, int column, QWidget*) -> QWidget* {
        const PlimoAiTask& r = records[static_cast<std::size_t>(row)];
        const bool executing = r.isExecuting();
        const QString id = r.id.value();
        // Makes the click handler for one side of a rerun. It carries its own copy of the record
        // and a guarded pointer to the dialog, so a click after the dialog is gone does nothing.
        auto open = [self, r](bool output) {
            return [self, r, output] {
                if (self) {
                    self->openRecord(r, output);
                }
            };
        };
        switch (column) {
        case 0: return aiTextCell(analysisTime(r.createdAt));
        case 1: return aiTextCell(analysisTime(r.finishedAt));
        case 2: {
            auto* models = new QWidget;
            auto* list = new QVBoxLayout(models);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(4);
            // A rerun may have used several models, which are stacked in one cell; with none the
            // cell stays empty.
            for (const auto& m : r.models) {
                list->addWidget(aiTextCell(m.modelId, m.provider));
            }
            return models;
        }
        case 3:
        case 4: {
            const bool output = column == 4;
            // While a rerun is executing, its token and cost cells show a dash, and the token
            // cells cannot be clicked to open a record.
            QWidget* cell = executing ? aiTextCell(QStringLiteral("—"))
                                      : new PlimoAiTokenCell(output ? r.outputMissing : r.inputMissing,
                                                             output ? r.outputTokens : r.inputTokens,
                                                             output ? r.outputCostCent : r.inputCostCent, open(output));
            cell->setObjectName((output ? QStringLiteral("ai-history-output-") : QStringLiteral("ai-history-input-")) + id);
            return cell;
        }
        default: return aiTextCell(executing ? QStringLiteral("—") : aiCost(r.costCent));
        }
    };
    auto* wrap = new QWidget;
    auto* column = new QVBoxLayout(wrap);
    column->setContentsMargins(0, 0, 0, 0);
    auto* grid = new foundation::ManagementTable(table);
    grid->setObjectName(QStringLiteral("ai-task-history-table"));
    column->addWidget(grid);
    column->addStretch();
    return wrap;
}

// Opens one rerun in a dialog on top of this one, starting on the side that was clicked. The new
// model takes the repository, the ids and the read permission from this dialog's model, and its
// ownership passes to the coroutine.
void RecordsDialog::openRecord(const PlimoAiTask& record, bool output)
{
    if (!model_) {
        return;
    }
    auto nested = std::make_unique<PlimoAiRecordsViewModel>(model_->repository(), model_->userId(), model_->avatarId(),
                                                            record, model_->canRead(), false);
    foundation::startDetachedWithToast(showPlimoAiRecords(this, std::move(nested), output), this);
}

// Keeps the model alive in the coroutine for as long as the dialog is awaited, which lets the
// dialog work with a bare pointer. A failure is held back so that the model is disposed of on both
// paths, and is then thrown on to the caller.
QCoro::Task<void> showPlimoAiRecords(QWidget* context, std::unique_ptr<PlimoAiRecordsViewModel> model, bool output)
{
    PlimoAiRecordsViewModel* shown = model.get();
    std::exception_ptr failure;
    try {
        co_await foundation::showAppDialogAny(context, [shown, output]() -> QWidget* { return new RecordsDialog(shown, output); });
    } catch (...) {
        failure = std::current_exception();
    }
    model->dispose();
    // Deletion is left to the event loop, so events and signal handlers still in progress can
    // finish with the model first. Releasing the pointer keeps it from being deleted a second
    // time.
    model.release()->deleteLater();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace analytics
