/*
 * Builds every widget of the import dialog once, then redraws it from the view model: sync() reads
 * the stage and shows the matching view, texts and buttons. The model's change signal, showing the
 * dialog, a palette change and the overwrite question lead back to sync(). Pressing upload starts
 * the model's upload task, which can call back into _confirmOverwrite(); that coroutine waits on a
 * latch in state_ until _answerOverwrite() opens it. Closing, destruction or a newer question
 * opens a waiting latch with false, so the upload is not left suspended. The closing task then
 * lets the model's cancel() decide whether the dialog goes away.
 */
#include "finance/ui/statement_import/import_dialog.h"

#include "finance/data/statement_import/finance_import_sheet.h"
#include "finance/ui/common/finance_dialog.h"
#include "finance/ui/statement_import/import_style.h"
#include "finance/view_models/statement_import/finance_import_view_model.h"

#include "foundation/core/detached_task.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/kit_colors.h"
#include "foundation/ui/theme/kit_glyphs.h"
#include "foundation/ui/theme/line_icons.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStringListModel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace finance {

namespace {

using namespace import_style;

using foundation::AppButton;
using foundation::AppTheme;
using Stage = FinanceImportStage;

constexpr int kMargin = 24;

// A value that is not a JSON string, such as null, gives an empty text, so the lists built from
// this still get a line for that entry.
QString transactionNumber(const ImportEntry& entry)
{
    const foundation::Json number = entry.body["channel_trans_no"];
    return number.is_string() ? QString::fromStdString(number.get<std::string>()) : QString();
}

// `index` is a position in the plan's entries, as the overwrite callback delivers it, not a row
// number of the sheet.
QString rowLabel(const FinanceImportPlan& plan, std::int64_t index)
{
    return plan.entryRow(qsizetype(index));
}

} // namespace

// --- the dialog ----------------------------------------------------------------------

ImportDialog::ImportDialog(FinanceImportViewModel* model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("finance-import-dialog"));
    // The margins are added on both sides so that the views keep exactly kContentWidth, the width
    // that sync() also passes to twoLines() for the file names.
    setFixedWidth(kContentWidth + 2 * kMargin);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, 18, kMargin, 20);
    layout->setSpacing(14);

    // Title row: the title, the template button and the close button.
    auto* titleRow = new QWidget;
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addWidget(foundation::AppDialogHeader::titleText(QStringLiteral("批量导入收支")));
    titleLayout->addStretch(1);
    templateButton_ = AppButton::textButton(QStringLiteral("下载模板"));
    templateButton_->setObjectName(QStringLiteral("finance-import-download-template"));
    templateButton_->setIcon(foundation::downloadIcon());
    titleLayout->addWidget(templateButton_);
    // The close button does not close directly: it starts _close(), which may first have to ask
    // and to wait for the model.
    auto* header = new foundation::AppDialogHeader(titleRow, nullptr, [this] {
        foundation::startDetached(_close(), this);
    });
    closeButton_ = header->closeButton();
    closeButton_->setObjectName(QStringLiteral("finance-import-close"));
    layout->addWidget(header);

    // Body: the view of the stage, scrolling when the window is short.
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(12);

    fileView_ = new QWidget;
    auto* fileLayout = new QVBoxLayout(fileView_);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->setSpacing(10);
    tile_ = new ImportFileButton;
    tile_->setObjectName(QStringLiteral("finance-import-template"));
    fileLayout->addWidget(tile_);
    issues_ = wrapped(QStringLiteral("finance-import-issues"));
    fileLayout->addWidget(issues_);
    issueRows_ = new ImportRowList;
    issueRows_->setObjectName(QStringLiteral("finance-import-issue-rows"));
    fileLayout->addWidget(issueRows_);
    bodyLayout->addWidget(fileView_);

    checkView_ = new QWidget;
    auto* checkLayout = new QVBoxLayout(checkView_);
    checkLayout->setContentsMargins(0, 8, 0, 8);
    checking_ = wrapped(QStringLiteral("finance-import-checking"));
    checking_->setText(QStringLiteral("正在检查渠道方订单号（渠道方交易号）…"));
    checkLayout->addWidget(checking_);
    overwrite_ = wrapped(QStringLiteral("finance-import-overwrite"));
    overwrite_->setFont(AppTheme::font(14, 500));
    // The tip with the remaining rows, its closing and the copy by double click are handled in
    // eventFilter(), since the label itself offers none of them.
    overwrite_->installEventFilter(this);
    overwrite_->setMouseTracking(true);
    checkLayout->addWidget(overwrite_);
    bodyLayout->addWidget(checkView_);

    progressView_ = new QWidget;
    auto* progressLayout = new QVBoxLayout(progressView_);
    progressLayout->setContentsMargins(0, 8, 0, 8);
    progressLayout->setSpacing(10);
    progressNames_ = new QLabel;
    progressNames_->setObjectName(QStringLiteral("finance-import-progress-files"));
    progressNames_->setTextFormat(Qt::PlainText);
    progressLayout->addWidget(progressNames_);
    progressBar_ = new QProgressBar;
    progressBar_->setObjectName(QStringLiteral("finance-import-progress-bar"));
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(6);
    progressLayout->addWidget(progressBar_);
    progressStatus_ = wrapped(QStringLiteral("finance-import-progress-status"));
    progressLayout->addWidget(progressStatus_);
    bodyLayout->addWidget(progressView_);

    resultView_ = new QWidget;
    auto* resultLayout = new QVBoxLayout(resultView_);
    resultLayout->setContentsMargins(0, 8, 0, 0);
    resultLayout->setSpacing(8);
    result_ = wrapped(QStringLiteral("finance-import-result"));
    result_->setFont(AppTheme::font(14, 500));
    resultLayout->addWidget(result_);
    skippedNote_ = wrapped(QStringLiteral("finance-import-skipped"));
    skippedNote_->setText(QStringLiteral("以下行已登记，本次已跳过："));
    resultLayout->addWidget(skippedNote_);
    skippedRows_ = new ImportRowList;
    skippedRows_->setObjectName(QStringLiteral("finance-import-skipped-rows"));
    resultLayout->addWidget(skippedRows_);
    unlinkedNote_ = wrapped(QStringLiteral("finance-import-unlinked"));
    resultLayout->addWidget(unlinkedNote_);
    unlinkedRows_ = new ImportRowList;
    unlinkedRows_->setObjectName(QStringLiteral("finance-import-unlinked-rows"));
    resultLayout->addWidget(unlinkedRows_);
    bodyLayout->addWidget(resultView_);

    error_ = new foundation::InputErrorText;
    error_->setObjectName(QStringLiteral("finance-import-message"));
    error_->setWordWrap(true);
    bodyLayout->addWidget(error_);
    // Takes up spare height, so a short view stays at the top instead of being stretched.
    bodyLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidget(body);
    // The body follows the width of the viewport, which lets the wrapped labels break their lines;
    // with the horizontal bar switched off, only the height can scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the body fills its background, so the dialog's own surface shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    scrollArea_ = scroll;
    layout->addWidget(scroll, 1);

    // Actions: upload, or the two answers while a question is pending.
    actions_ = new QWidget;
    auto* actionLayout = new QHBoxLayout(actions_);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    actionLayout->setSpacing(10);
    actionLayout->addStretch(1);
    // Both answers end in _answerOverwrite(); sync() shows these two buttons in place of the
    // upload button while a question is pending.
    declineButton_ = new foundation::DialogActionButton(QStringLiteral("取消"), [this] { _answerOverwrite(false); },
                                                        QStringLiteral("default"), false);
    declineButton_->setObjectName(QStringLiteral("finance-import-decline"));
    overwriteButton_ = new foundation::DialogActionButton(QStringLiteral("覆盖导入"), [this] { _answerOverwrite(true); },
                                                          QStringLiteral("danger"), true);
    overwriteButton_->setObjectName(QStringLiteral("finance-import-confirm-overwrite"));
    upload_ = AppButton::iconButton(foundation::uploadIcon(), QStringLiteral("上传并导入"));
    upload_->setObjectName(QStringLiteral("finance-import-upload"));
    upload_->setType(QStringLiteral("primary"));
    upload_->setRound(true);
    upload_->setToolTip(QStringLiteral("上传并导入"));
    upload_->setAccessibleName(QStringLiteral("上传并导入"));
    upload_->setStyleOverride([] {
        foundation::ButtonStyle style;
        style.fixedSize = QSize(40, 40);
        return style;
    }());
    actionLayout->addWidget(declineButton_);
    actionLayout->addWidget(overwriteButton_);
    actionLayout->addWidget(upload_);
    layout->addWidget(actions_);

    if (model_) {
        connect(model_, &foundation::DisposeGuard::changed, this, [this] { sync(); });
    }
    // The first pass sets visibility and handlers before the dialog is shown; without it all four
    // views would start out visible together.
    sync();
}

ImportDialog::~ImportDialog()
{
    // An upload may still be waiting for the overwrite answer. It gets "no" here, and it waits on
    // its own copy of the latch, so it does not need state_ any more.
    if (state_.completion) {
        state_.completion->open(std::optional<bool>(false));
    }
}

// True only for a visible dialog in the topmost overlay layer. Outside any overlay layer the
// result is false, and then _confirmOverwrite() declines and _close() does nothing.
bool ImportDialog::isCurrentRoute() const
{
    if (!isVisible()) {
        return false;
    }
    const auto* layer = foundation::OverlayLayer::containing(this);
    return layer != nullptr && layer->isTop();
}

void ImportDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The height of the window is known only once the dialog sits in it, so the limits worked out
    // from it are set again here, before sync() measures the body.
    fitToWindow();
    sync();
}

void ImportDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A switch of the look: the colours that sync() puts into style sheets follow.
    if (event->type() == QEvent::PaletteChange && !syncing_) {
        // Setting style sheets can itself raise a palette change; the flag keeps that from
        // starting sync() again from within sync().
        syncing_ = true;
        sync();
        syncing_ = false;
    }
}

void ImportDialog::fitToWindow()
{
    // The dialog keeps 24 px clear of the window's edges; its body scrolls instead.
    if (const QWidget* top = window(); top != nullptr && top != this) {
        // A window 720 high allows 720 - 48 = 672. In a window 250 high the result would be 202,
        // so the floor of 240 applies.
        setMaximumHeight(std::max(240, top->height() - 2 * 24));
    }
}

// Has to run after the views' visibility and texts are set, because it measures the layout as it
// stands.
void ImportDialog::fitBody()
{
    // The body takes the height it needs; beyond what the window leaves it scrolls.
    QWidget* body = static_cast<QScrollArea*>(scrollArea_)->widget();
    QLayout* layout = body->layout();
    // The views were just re-synced: no cached size of theirs may count.
    for (QWidget* view : {fileView_, checkView_, progressView_, resultView_}) {
        view->layout()->invalidate();
        view->updateGeometry();
    }
    layout->invalidate();
    const int wanted = layout->totalSizeHint().height();
    const QWidget* top = window();
    const int windowHeight = top != nullptr && top != this ? top->height() : 720;
    // What the title row, the actions and the margins take besides.
    const int room = std::max(120, windowHeight - 2 * 24 - 140);
    scrollArea_->setFixedHeight(std::min(wanted, room));

}

// Fills one of the row lists and sizes it; an empty list is hidden and keeps its former texts,
// which are replaced before it shows again.
void ImportDialog::syncRows(ImportRowList* box, const QStringList& texts)
{
    box->setVisible(!texts.isEmpty());
    if (texts.isEmpty()) {
        return;
    }
    box->setTexts(texts);
    const QWidget* top = window();
    const int windowHeight = top != nullptr && top != this ? top->height() : 720;
    // 32 px per row plus 18, at most 240 and at most 28% of the window height. In a window 720
    // high the second limit is 201: three rows take 114, ten rows would want 338 and get 201.
    const qsizetype wanted = std::min<qsizetype>(qsizetype(32) * texts.size() + 18, 240);
    box->setFixedHeight(int(std::min<qsizetype>(wanted, qsizetype(windowHeight * 0.28))));
}

// Derives the whole display from the model and state_ without relying on what was shown before, so
// it may be called at any time and as often as needed.
void ImportDialog::sync()
{
    FinanceImportViewModel* model = model_;
    if (model == nullptr) {
        return;
    }
    const Stage stage = model->stage();
    const bool pending = state_.pending();

    // While files are read, checked or imported an empty function replaces the handler. The
    // handler looks at model_ again, because the press comes later than this check.
    templateButton_->setOnPressed(stage == Stage::idle || stage == Stage::selected || stage == Stage::done
                                      ? std::function<void()>([this] {
                                            if (model_) {
                                                foundation::startDetached(model_->downloadTemplate(), this);
                                            }
                                        })
                                      : std::function<void()>());
    closeButton_->setToolTip(model->requiresStopConfirmation() || stage == Stage::stopping ? QStringLiteral("终止导入")
                                                                                           : QStringLiteral("关闭"));
    closeButton_->setAccessibleName(closeButton_->toolTip());
    // Closing is blocked while a stop is under way, but a message from the model unlocks the
    // button so that the user can try again.
    closeButton_->setEnabled(!(stage == Stage::stopping && !model->message()));

    // Reading counts as a file stage too, so the tile stays in view and shows that it is busy. The
    // four views exclude one another, as each belongs to different stages.
    const bool fileStage = stage == Stage::idle || stage == Stage::reading || stage == Stage::selected;
    fileView_->setVisible(fileStage);
    checkView_->setVisible(stage == Stage::checking);
    progressView_->setVisible(stage == Stage::importing || stage == Stage::stopping);
    resultView_->setVisible(stage == Stage::done);
    const auto& plan = model->plan();

    if (fileStage) {
        // No plan and a plan with zero entries are different cases: the first passes no count, the
        // second passes 0.
        tile_->sync(model->fileNames(),
                    plan ? std::optional<std::int64_t>(std::int64_t(plan->entries.size())) : std::nullopt,
                    model->picking() || stage == Stage::reading,
                    model->canChoose() ? std::function<void()>([this] {
                        if (model_) {
                            foundation::startDetached(model_->choose(), this);
                        }
                    })
                                       : std::function<void()>());
        QStringList texts;
        if (plan && !plan->issues.empty()) {
            texts.reserve(qsizetype(plan->issues.size()));
            for (std::size_t i = 0; i < plan->issues.size(); ++i) {
                const ImportIssue& issue = plan->issues[i];
                // issueFiles runs parallel to issues but may be shorter; an issue without a
                // counterpart gets an empty file name and is still listed.
                const QString file = qsizetype(i) < plan->issueFiles.size() ? plan->issueFiles.at(qsizetype(i)) : QString();
                texts.append(_rowLabel(file, issue.row) + QStringLiteral("：") + issue.message);
            }
            issues_->setText(QStringLiteral("有 ") + QString::number(plan->issues.size()) +
                             QStringLiteral(" 行需要修改，改好后重新选择文件。"));
        }
        issues_->setVisible(!texts.isEmpty());
        syncRows(issueRows_, texts);
    }

    if (stage == Stage::checking) {
        checking_->setVisible(!pending);
        overwrite_->setVisible(pending);
        if (pending) {
            // overwriteQuestion() dereferences the plan; _confirmOverwrite() has checked that
            // there is one before it makes a question pending.
            overwrite_->setText(overwriteQuestion(*model, state_.indices));
        }
    }

    if (stage == Stage::importing || stage == Stage::stopping) {
        progressNames_->setText(twoLines(model->fileNames(), progressNames_->font(), kContentWidth));
        progressBar_->setVisible(stage == Stage::importing);
        setMuted(progressStatus_);
        // The colours are read on each pass, because a style sheet holds fixed values and would
        // otherwise keep those of the former look.
        const auto colors = foundation::kitColors(progressBar_);
        setSheet(progressBar_,
            QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                           "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                .arg(colors.outline.name(QColor::HexArgb),
                     QColor::fromRgba(foundation::StatusColors::primary).name(QColor::HexArgb)));
        const std::int64_t entries = model->entryCount();
        // The order of the cases matters: stopping outranks all progress, and a finished upload
        // outranks the percentage, which is of interest only until the server has the data.
        if (stage == Stage::stopping) {
            progressStatus_->setText(QStringLiteral("正在终止导入"));
        } else if (model->uploaded()) {
            // Without proofs the text is a plain "0" rather than "0 / 0".
            const QString proofs = model->proofTotal() != 0
                                       ? QString::number(model->proofPosition()) + QStringLiteral(" / ") +
                                             QString::number(model->proofTotal())
                                       : QStringLiteral("0");
            progressStatus_->setText(QStringLiteral("已处理流水 ") + QString::number(model->position()) +
                                     QStringLiteral(" / ") + QString::number(entries) + QStringLiteral(" 条，凭证 ") +
                                     proofs + QStringLiteral(" 份"));
            // Entries and proofs share one bar in thousandths: 40 of 80 entries and 10 of 20
            // proofs give 50 * 1000 / 100 = 500. Multiplying first keeps the fraction that integer
            // division would drop.
            const std::int64_t done = model->position() + model->proofPosition();
            const std::int64_t whole = entries + model->proofTotal();
            // Counts never below zero make `whole` positive here, so the division has no zero
            // divisor. With everything handled, or nothing to count, the bar turns to the busy
            // display.
            if (done < whole) {
                progressBar_->setRange(0, 1000);
                progressBar_->setValue(int(done * 1000 / whole));
            } else {
                progressBar_->setRange(0, 0);
            }
        } else if (model->uploadPercent() >= 100) {
            progressStatus_->setText(QStringLiteral("正在处理数据..."));
            // A range of 0 to 0 makes QProgressBar show a moving busy bar: all bytes are sent, but
            // the model does not report the upload as accepted yet.
            progressBar_->setRange(0, 0);
        } else {
            progressStatus_->setText(QStringLiteral("正在上传数据及凭证（") + QString::number(model->uploadPercent()) +
                                     QStringLiteral("%）"));
            // The range is set again each time, since the other cases leave it at 0 to 1000 or in
            // the busy state.
            progressBar_->setRange(0, 100);
            progressBar_->setValue(model->uploadPercent());
        }
    }

    if (stage == Stage::done) {
        // Parts with a count of zero are left out, except for the new entries: 12 created, 0
        // replaced and 2 skipped read "导入完成：新增 12 条，跳过 2 条。".
        QString sentence = QStringLiteral("导入完成：新增 ") + QString::number(model->created()) + QStringLiteral(" 条");
        if (model->replaced() != 0) {
            sentence += QStringLiteral("，覆盖 ") + QString::number(model->replaced()) + QStringLiteral(" 条");
        }
        if (!model->skippedLabels().isEmpty()) {
            sentence += QStringLiteral("，跳过 ") + QString::number(model->skippedLabels().size()) + QStringLiteral(" 条");
        }
        // Without a verifiable result the counts mean nothing, so the sentence built above is
        // dropped in favour of a request to check the ledger.
        result_->setText(model->resultKnown()
                             ? sentence + QStringLiteral("。")
                             : QStringLiteral("导入已结束，但服务器没有返回可核对的结果，请在流水列表中核对本次导入的记录。"));
        skippedNote_->setVisible(!model->skippedLabels().isEmpty());
        setMuted(skippedNote_);
        syncRows(skippedRows_, model->skippedLabels());
        unlinkedNote_->setVisible(!model->unlinkedLabels().isEmpty());
        // The template version decides the wording: version 2 speaks of parent entries in general,
        // otherwise the rows are refunds without their original income. A missing plan gets the
        // refund wording.
        unlinkedNote_->setText(plan && plan->templateV2
                                   ? QStringLiteral("以下记录在提交时尚未找到父流水。父流水入账后会自动关联。")
                                   : QStringLiteral("以下退款暂未找到原收入，已入账但未关联。原收入入账后会自动关联。"));
        setMuted(unlinkedNote_);
        syncRows(unlinkedRows_, model->unlinkedLabels());
    }

    error_->setVisible(model->message().has_value());
    error_->setErrorText(model->message().value_or(QString()));
    // Comes after all changes to the body, the error text included, or the height would be that of
    // the previous content.
    fitBody();

    // When the import is done there is nothing left to press, so the row disappears, unless a
    // question is still open.
    actions_->setVisible(stage != Stage::done || pending);
    declineButton_->setVisible(pending);
    overwriteButton_->setVisible(pending);
    upload_->setVisible(!pending && stage != Stage::done);
    upload_->setOnPressed(model->canUpload() ? std::function<void()>([this] {
        if (model_) {
            // The model calls back later, possibly after the dialog is gone. The guarded pointer
            // turns that case into "no overwrite" instead of a call on a destroyed dialog.
            QPointer<ImportDialog> self(this);
            // coroutine-closure: kept alive by upload, which holds it in its frame
            foundation::startDetached(model_->upload([self](QList<std::int64_t> indices) -> QCoro::Task<std::optional<bool>> {
                                          if (!self) {
                                              co_return std::optional<bool>(false);
                                          }
                                          co_return co_await self->_confirmOverwrite(std::move(indices));
                                      }),
                                      this);
        }
    })
                                             : std::function<void()>());
}

// Names at most three rows and then gives the total, which includes those three. Without file
// names, rows 2, 5, 9 and 12 read "第 2、5、9 行等 4 行记录已存在，是否覆盖导入？".
QString ImportDialog::overwriteQuestion(const FinanceImportViewModel& model, const QList<std::int64_t>& indices)
{
    const FinanceImportPlan& plan = *model.plan();
    const QList<std::int64_t> first = indices.mid(0, 3);
    QString names;
    // With entryFiles filled a bare row number would be ambiguous between files, so the plan's own
    // row labels are used instead.
    if (plan.entryFiles.isEmpty()) {
        QStringList rows;
        for (std::int64_t index : first) {
            rows.append(QString::number(plan.entries[std::size_t(index)].row));
        }
        names = QStringLiteral("第 ") + rows.join(QStringLiteral("、")) + QStringLiteral(" 行");
    } else {
        QStringList labels;
        for (std::int64_t index : first) {
            labels.append(rowLabel(plan, index));
        }
        names = labels.join(QStringLiteral("、"));
    }
    if (indices.size() > 3) {
        names += QStringLiteral("等 ") + QString::number(indices.size()) + QStringLiteral(" 行");
    }
    return names + QStringLiteral("记录已存在，是否覆盖导入？");
}

QStringList ImportDialog::overwriteTipLines(const FinanceImportViewModel& model, const QList<std::int64_t>& indices)
{
    const FinanceImportPlan& plan = *model.plan();
    QStringList lines;
    // Starts at the fourth index, as the question already names the first three. Three or fewer
    // duplicates give no lines, and the tip then shows only its hint.
    for (qsizetype i = 3; i < indices.size(); ++i) {
        lines.append(rowLabel(plan, indices[i]) + QStringLiteral("　") +
                     transactionNumber(plan.entries[std::size_t(indices[i])]));
    }
    return lines;
}

// Unlike the tip this covers all indices, the first three included, one number per line. An entry
// without a textual number leaves an empty line.
QString ImportDialog::duplicateTransactionNumbers(const FinanceImportViewModel& model,
                                                  const QList<std::int64_t>& indices)
{
    const FinanceImportPlan& plan = *model.plan();
    QStringList numbers;
    for (std::int64_t index : indices) {
        numbers.append(transactionNumber(plan.entries[std::size_t(index)]));
    }
    return numbers.join(u'\n');
}

// Called from the upload task; false means the existing records are not overwritten. It declines
// at once when the dialog is hidden, covered by another layer or without a plan, since the user
// could not answer.
QCoro::Task<std::optional<bool>> ImportDialog::_confirmOverwrite(QList<std::int64_t> indices)
{
    if (!isCurrentRoute() || !model_ || !model_->plan()) {
        co_return false;
    }
    // An earlier question still waiting is answered with "no" before its latch is replaced;
    // otherwise its caller could never resume.
    if (state_.completion) {
        state_.completion->open(std::optional<bool>(false));
    }
    state_.indices = std::move(indices);
    state_.completion.emplace(this);
    // The coroutine waits on a copy that shares the latch, because _answerOverwrite() empties
    // state_.completion before it opens the latch.
    const foundation::AsyncLatch<std::optional<bool>> completion = *state_.completion;
    // Must come before the wait: it shows the question and the two buttons that can end it.
    sync();
    co_return co_await completion;
}

// Does nothing without a pending question, which lets _close() call it unconditionally.
void ImportDialog::_answerOverwrite(bool answer)
{
    if (!state_.completion) {
        return;
    }
    // The latch is taken out and the state cleared first, and opened last, so whatever resumes
    // finds no question pending and may ask a new one.
    foundation::AsyncLatch<std::optional<bool>> completion = *state_.completion;
    state_.completion.reset();
    state_.indices.clear();
    if (overwriteTip_) {
        overwriteTip_->deleteLater();
    }
    if (isVisible()) {
        sync();
    }
    completion.open(std::optional<bool>(answer));
}

void ImportDialog::copyDuplicates()
{
    if (!model_ || !state_.pending()) {
        return;
    }
    const QString text = duplicateTransactionNumbers(*model_, state_.indices);
    QClipboard* clipboard = QGuiApplication::clipboard();
    bool copied = false;
    if (clipboard != nullptr) {
        clipboard->setText(text);
        // setText() reports no failure, so the text is read back; only an identical text counts as
        // copied.
        copied = clipboard->text() == text;
    }
    // The toast is tied to this dialog, so none appears once the dialog is hidden, although the
    // copy has been made.
    if (!isVisible()) {
        return;
    }
    if (copied) {
        foundation::AppToast::success(this, QStringLiteral("已复制全部重复的渠道方订单号（渠道方交易号）"));
    } else {
        foundation::AppToast::error(this, QStringLiteral("复制失败，请重试"));
    }
}

void ImportDialog::showOverwriteTip(const QPoint& at)
{
    if (!model_ || !state_.pending()) {
        return;
    }
    // Tooltip events can repeat, so the former tip is discarded before a new one is built.
    if (overwriteTip_) {
        overwriteTip_->deleteLater();
    }
    const QStringList lines = overwriteTipLines(*model_, state_.indices);
    const QWidget* top = window();
    const int windowWidth = top != nullptr ? top->width() : 1280;
    const int windowHeight = top != nullptr ? top->height() : 720;
    // At most 440, or 80% of a narrow window: 1280 gives 440, 500 gives 400.
    const int width = std::min(440, int(windowWidth * 0.8));

    auto* tip = new QFrame(this, Qt::ToolTip | Qt::FramelessWindowHint);
    tip->setObjectName(QStringLiteral("finance-import-overwrite-tip"));
    // eventFilter() only closes the tip when the pointer leaves; this attribute turns the closing
    // into deletion.
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->setFrameShape(QFrame::Box);
    tip->setMaximumWidth(width);
    auto* layout = new QVBoxLayout(tip);
    layout->setContentsMargins(10, 8, 10, 8);
    auto* hint = new QLabel(QStringLiteral("双击提示复制全部重复的渠道方订单号（渠道方交易号）"));
    hint->setObjectName(QStringLiteral("finance-import-overwrite-hint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    if (!lines.isEmpty()) {
        auto* list = new QPlainTextEdit;
        list->setObjectName(QStringLiteral("finance-import-overwrite-list"));
        list->setReadOnly(true);
        list->setFrameShape(QFrame::NoFrame);
        list->setLineWrapMode(QPlainTextEdit::NoWrap);
        list->setFont(AppTheme::font(12));
        list->setPlainText(lines.join(u'\n'));
        const int lineHeight = QFontMetrics(list->font()).lineSpacing();
        const int margins = 2 * int(list->document()->documentMargin()) + 8;
        // The smallest of three heights wins: the content, 200 px and 30% of the window. Five
        // lines of 15 px with a document margin of 4 need 75 + 16 = 91; longer lists scroll.
        list->setFixedHeight(std::min({int(lines.size()) * lineHeight + margins, 200, int(windowHeight * 0.3)}));
        layout->addWidget(list);
    }
    // The width is fixed before adjustSize(), because the height of the wrapped hint depends on
    // it.
    tip->setFixedWidth(width);
    tip->adjustSize();
    // The offset keeps the tip from opening right under the pointer.
    tip->move(at + QPoint(8, 16));
    tip->show();
    overwriteTip_ = tip;
}

bool ImportDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == overwrite_) {
        switch (event->type()) {
        case QEvent::ToolTip:
            showOverwriteTip(static_cast<QHelpEvent*>(event)->globalPos());
            // Reporting the event as handled suppresses Qt's standard tooltip; the leave event
            // below is passed on instead, so the label still receives it.
            return true;
        case QEvent::Leave:
            if (overwriteTip_) {
                overwriteTip_->close();
            }
            break;
        case QEvent::MouseButtonDblClick:
            copyDuplicates();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs across several waits, and the dialog or the model may vanish during each of them, hence the
// guarded pointers and the repeated checks.
QCoro::Task<void> ImportDialog::_close()
{
    QPointer<ImportDialog> self(this);
    // A second press while the stop question is open finds it on top and does nothing.
    if (!isCurrentRoute() || !model_) {
        co_return;
    }
    // Releases an upload that waits for the overwrite answer before the model is asked about
    // stopping; this also removes the question from the dialog.
    _answerOverwrite(false);
    // A local pointer is needed because model_ belongs to the dialog and cannot be read after a
    // wait that the dialog did not survive.
    QPointer<FinanceImportViewModel> model = model_;
    if (model->requiresStopConfirmation()) {
        const std::optional<bool> answer =
            co_await showFinanceDialog<bool>(this, [model] { return new ImportStopQuestion(model); });
        // Goes on only with an explicit yes: dismissing the question gives no value, which also
        // differs from true. If the import finished while the question was open there is nothing
        // left to stop, and the dialog stays to show the result.
        if (!self || !model || answer != true || !isVisible() || model->stage() == Stage::done) {
            co_return;
        }
    }
    // The model decides: if cancel() gives false, the dialog stays open and keeps following the
    // model through sync().
    const bool closes = co_await model->cancel();
    if (closes && self && isVisible()) {
        foundation::closeAppDialog(this);
    }
}

} // namespace finance
