/*
 * Builds and runs the sheet in which a flow is added or edited. Typed text reaches state_ through
 * the text controllers, while picks and switches go through choose(), which also writes changed
 * texts back to the controllers. Each change is then reported to the editor as a draft, and sync()
 * derives what the widgets show and offer from state_ and the editor. Loads, prefill, the time
 * picker and saving are coroutines; the dialog may go away while they wait, so they check that it
 * is still there before they touch it again.
 */
#include "finance/ui/ledger/flow_dialog.h"

#include "finance/models/finance_codes.h"
#include "finance/models/finance_time.h"
#include "finance/ui/catalogues/cascade_picker.h"
#include "finance/ui/common/finance_dialog.h"
#include "finance/ui/common/finance_widgets.h"
#include "finance/ui/ledger/flow_autocomplete.h"
#include "finance/ui/ledger/flow_status.h"
#include "finance/ui/ledger/ledger_form.h"
#include "finance/ui/ledger/proof_attachments.h"
#include "finance/view_models/ledger/finance_flow_editor.h"
#include "finance/view_models/ledger/finance_view_model.h"
#include "foundation/core/detached_task.h"
#include "foundation/core/validation.h"
#include "foundation/ui/dialog/app_dialog.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/dialog/popconfirm.h"
#include "foundation/ui/feedback/app_toast.h"
#include "foundation/ui/feedback/detached_task_toast.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/field/text_controller.h"
#include "foundation/ui/picker/app_date_time_picker_dialog.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/line_icons.h"

#include <QApplication>
#include <QGridLayout>
#include <QIconEngine>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <chrono>

namespace finance {

using foundation::AppButton;
using foundation::InputErrorText;
using foundation::TextController;

namespace {

const QString kParentLabel = QStringLiteral("关联的渠道方订单号（关联的渠道方交易号）");

// Removes every white space but the plain blank while typing or pasting.
QString onlySpaces(const QString&, const QString& after)
{
    QString kept;
    kept.reserve(after.size());
    for (const QChar c : after) {
        // Tabs, line breaks and the ideographic space are dropped, not turned into blanks: "A",
        // tab, "B C" becomes "AB C".
        if (!c.isSpace() || c == u' ') {
            kept.append(c);
        }
    }
    return kept;
}

// The sheet's own surface: 14-px corners in the sheet background.
class SheetSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(path, SheetColors::of(this).background);
    }
};

// The party table's 0.5-px inner lines.
class PartyTable : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(SheetColors::of(this).divider, 0.5));
        const qreal mx = width() / 2.0;
        const qreal my = height() / 2.0;
        painter.drawLine(QPointF(mx, 0), QPointF(mx, height()));
        painter.drawLine(QPointF(0, my), QPointF(width(), my));
    }
};

// A catalogue icon as a QIcon for the pickers: paints its FlowIcon at every
// paint, so a picture that arrives later shows from the next repaint on.
class FlowIconEngine : public QIconEngine {
public:
    FlowIconEngine(qreal size, QString url, QString key) : size_(size), url_(std::move(url)), key_(std::move(key))
    {
        // The icon widget has no parent and is never shown; the engine keeps it alive and only
        // renders it into other painters.
        icon_ = std::make_shared<FlowIcon>(size_, url_);
        icon_->setObjectName(key_);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        // The origin moves to the target rectangle and the painter is scaled from the icon's own
        // size: a 22-px icon asked for at 44 px is drawn with factor 2, and the widget itself is
        // never resized.
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / size_, rect.height() / size_);
        // DrawChildren alone leaves out the widget's window background, so whatever lies under the
        // icon stays visible around it.
        icon_->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap starts with undefined content, so it has to be cleared before the icon is
        // painted over it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
    // The copy builds its own icon widget from the same size, URL and key; the two engines do not
    // share one.
    QIconEngine* clone() const override { return new FlowIconEngine(size_, url_, key_); }

private:
    qreal size_;
    QString url_;
    QString key_;
    std::shared_ptr<FlowIcon> icon_;
};

const Segments::Options& recordTypes()
{
    // One shared list keeps the header's construction and each later sync() on the same codes and
    // texts.
    static const Segments::Options options{{QStringLiteral("INCOME"), QStringLiteral("收入")},
                                           {QStringLiteral("OUTCOME"), QStringLiteral("支出")}};
    return options;
}

} // namespace

FlowDialog::FlowDialog(FinanceViewModel& model, FinanceFlowEditor& editor, Action importAction,
                       Action manageCategories, Action manageChannelAccounts, foundation::SaveAppFile save,
                       QWidget* parent)
    : QWidget(parent),
      model_(&model),
      editor_(&editor),
      importAction_(std::move(importAction)),
      manageCategories_(std::move(manageCategories)),
      manageChannelAccounts_(std::move(manageChannelAccounts)),
      save_(std::move(save)),
      state_(editor.recordType(), editor.original(), [guard = QPointer<FinanceFlowEditor>(&editor)](const QString& key) {
          // state_ calls this with the key of a field whose error no longer applies. The guard
          // turns the call into nothing once the editor is gone, since state_ does not keep the
          // editor alive.
          if (guard) {
              guard->clearField(key);
          }
      })
{
    const bool existing = editor.original().has_value();
    setObjectName(QStringLiteral("finance-flow-dialog"));
    setAccessibleName(existing ? QStringLiteral("编辑收支流水") : QStringLiteral("新增收支流水"));
    setProperty("appDialogOwnSurface", true);
    setProperty("appDialogInset", 16);
    for (const QString& key : FlowFormState::textKeys()) {
        controllers_.insert(key, new TextController(QString(), this));
    }
    // This input is not one of the state's text keys. Its text goes to the editor as a parent
    // number, and submit() adds what is still left in it.
    parentInput_ = new TextController(QString(), this);

    // Start: the restored draft or the initial form, then the baseline.
    state_.apply(editor.form() ? *editor.form() : state_.initial());
    // No changed handler is connected yet, so filling in the start texts neither writes back into
    // state_ nor reports a draft.
    pushTexts();
    // The baseline is the initial form even when a restored draft is on show, so the form can
    // differ from it right from the start.
    editor.setDraftBaseline(state_.initial());
    build();
    for (const QString& key : FlowFormState::textKeys()) {
        connect(controllers_.value(key), &TextController::changed, this, [this, key] {
            state_.setText(key, controllers_.value(key)->text());
            // Texts pushed by pushTexts() arrive here too. They come from state_ and are no edit
            // by the user; choose() and reset() report the draft themselves, once for all fields
            // instead of once per field.
            if (!pushing_) {
                draftChanged();
                // A typed refund batch number can show or hide its own row.
                if (key == QStringLiteral("channel_refund_no")) {
                    sync();
                }
            }
        });
    }
    connect(&editor, &FinanceFlowEditor::changed, this, [this] {
        draftChanged();
        sync();
    });
    // The category icons get their URLs from the model, so a change there refreshes the pickers
    // and leaves the rest of the form alone.
    connect(&model, &FinanceViewModel::changed, this, [this] { syncPickers(); });
    toasts_ = new foundation::ErrorToastListener(this, &editor, [guard = QPointer<FinanceFlowEditor>(&editor)] {
        return guard ? guard->failure() : std::nullopt;
    });
    // The form is complete and consistent before the loads start; each load calls sync() again
    // when state_ accepts its outcome.
    sync();
    loadCategories();
    loadAccounts();
}

FlowDialog::~FlowDialog()
{
    // Children going away below move the focus; the sheet must not hear it.
    disconnect(qApp, nullptr, this, nullptr);
    // Set before the members and children are torn down, so that a handler or a resumed task that
    // still runs during the teardown returns early.
    closed_ = true;
    if (editor_) {
        // The editor writes a new flow's draft at once; edits keep none.
        foundation::startDetached(editor_->saveDraft(), editor_.data(), {});
    }
}

QSize FlowDialog::sizeHint() const
{
    const QSize base = QWidget::sizeHint();
    // The part of the form that does not fit the viewport is added to the layout's own hint: with
    // a base of 500, a body of 900 and a viewport of 300 the height is 500 + 600 = 1100. A body
    // lower than the viewport adds nothing, and without a scroll area the base stands.
    const int body = scroll_ && scroll_->widget() ? scroll_->widget()->sizeHint().height() : 0;
    const int viewport = scroll_ ? scroll_->viewport()->height() : 0;
    return QSize(base.width(), base.height() + std::max(0, body - viewport));
}

bool FlowDialog::stillShown() const { return !closed_; }

// A missing editor counts as not allowed, so resumed tasks need only this one test for both cases.
bool FlowDialog::editorAllowed() const { return editor_ && editor_->allowed(); }

std::optional<QString> FlowDialog::fieldError(const QString& key) const
{
    return editor_ ? editor_->fieldError(key) : std::nullopt;
}

void FlowDialog::pushTexts()
{
    pushing_ = true;
    for (const QString& key : FlowFormState::textKeys()) {
        controllers_.value(key)->setText(state_.text(key));
    }
    pushing_ = false;
}

void FlowDialog::draftChanged()
{
    if (editor_ && !closed_) {
        editor_->updateDraft(state_.form());
    }
}

// Runs a change of state_ and carries it through in a fixed order. The change may set several
// texts at once, so they go to the controllers before the widgets are refreshed, and the draft is
// reported last, from the finished state. The change runs at once and is not kept, so callers may
// capture locals by reference.
void FlowDialog::choose(const std::function<void()>& change)
{
    change();
    pushTexts();
    sync();
    draftChanged();
}

// ---- building ----

void FlowDialog::build()
{
    // The numbered blocks below follow the order on the sheet. Most widgets are made without
    // values or handlers; the sync() at the end of the constructor supplies them, so nothing here
    // should rely on them being active yet.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* surface = new SheetSurface(this);
    outer->addWidget(surface);
    auto* frame = new QVBoxLayout(surface);
    frame->setContentsMargins(16, 12, 16, 16);
    frame->setSpacing(12);
    frame->addWidget(buildHeader());

    scroll_ = new QScrollArea(surface);
    scroll_->setObjectName(QStringLiteral("finance-flow-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFixedWidth(sheetWidth);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    sections_ = new QVBoxLayout(body);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(12);
    scroll_->setWidget(body);
    // Only the scroll area has a stretch, so it takes up or gives away height while the header and
    // the footer keep theirs.
    frame->addWidget(scroll_, 1);

    FinanceFlowEditor& editor = *editor_;
    // 1–2: the load failures, each with its retry.
    retryCategories_ = AppButton::textButton(QString(), body);
    retryCategories_->setObjectName(QStringLiteral("finance-retry-categories"));
    // A retry asks the model for a refresh. The button's text and visibility come from sync(),
    // which shows it only while state_ holds a failure message.
    retryCategories_->setOnPressed([this] { loadCategories(true); });
    sections_->addWidget(retryCategories_, 0, Qt::AlignLeft);
    retryAccounts_ = AppButton::textButton(QString(), body);
    retryAccounts_->setObjectName(QStringLiteral("finance-retry-accounts"));
    retryAccounts_->setOnPressed([this] { loadAccounts(true); });
    sections_->addWidget(retryAccounts_, 0, Qt::AlignLeft);

    // 3: channel and category.
    channelPicker_ = new CascadePicker({.key = QStringLiteral("finance-channel-picker"), .label = QStringLiteral("支付渠道")}, body);
    // The icon, the handlers and the action are left empty here; syncPickers() fills them in and
    // replaces them on each pass.
    categoryPicker_ = new CategoryPicker(state_.categoryTree(), state_.categoryValueLabel(), QIcon(), {}, {}, {}, body);
    pickerGroup_ = new FormGroup({{channelPicker_, categoryPicker_}}, nullptr, true, {}, body);
    sections_->addWidget(pickerGroup_);

    // 4: the title.
    fields_.insert(QStringLiteral("title"),
                   _field(QStringLiteral("标题"), controllers_.value(QStringLiteral("title")), editor,
                          QStringLiteral("title"), {.maxLength = 120}, body));
    titleGroup_ = new FormGroup({{fields_.value(QStringLiteral("title"))}}, nullptr, false, {}, body);
    sections_->addWidget(titleGroup_);

    // 5: amount and time, related flows, transaction numbers and the parties.
    fields_.insert(QStringLiteral("amount"),
                   _field(QStringLiteral("金额（元）"), controllers_.value(QStringLiteral("amount")), editor,
                          QStringLiteral("amount"), {.money = true}, body));
    timeRow_ = buildTimeField();
    parents_ = new ParentNumbersField(kParentLabel, parentInput_, editor, body);
    fields_.insert(QStringLiteral("channel_trans_no"),
                   _field(QStringLiteral("渠道方订单号（渠道方交易号）"), controllers_.value(QStringLiteral("channel_trans_no")),
                          editor, QStringLiteral("channel_trans_no"), {.maxLength = 128}, body));
    fields_.insert(QStringLiteral("channel_refund_no"),
                   _field(QStringLiteral("退款批次号"), controllers_.value(QStringLiteral("channel_refund_no")), editor,
                          QStringLiteral("channel_refund_no"), {.maxLength = 128}, body));
    partyTable_ = new PartyTable(body);
    auto* grid = new QGridLayout(partyTable_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(partyCell(QStringLiteral("付款方名称"), QStringLiteral("payer_name"), 120), 0, 0);
    grid->addWidget(partyCell(QStringLiteral("付款账号"), QStringLiteral("payer_account"), 255), 0, 1);
    grid->addWidget(partyCell(QStringLiteral("收款方名称"), QStringLiteral("payee_name"), 120), 1, 0);
    grid->addWidget(partyCell(QStringLiteral("收款账号"), QStringLiteral("payee_account"), 255), 1, 1);
    // Equal stretch for both columns aims their border at the middle of the table, where
    // PartyTable draws its vertical line.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    amountRows_ = {!state_.showTransactionNumbers(), !state_.showSubNo()};  // forces the first build
    rebuildAmountGroup();

    // 6: the statuses.
    statuses_ = {StatusField{QStringLiteral("开票状态"), QStringLiteral("invoice_status")},
                 StatusField{QStringLiteral("报销状态"), QStringLiteral("reimbursement_status")},
                 StatusField{QStringLiteral("入账状态"), QStringLiteral("tax_status")}};
    QList<QWidget*> statusRow;
    // The loop variable must be a reference: the new Choice is stored in statuses_, where sync()
    // finds it again.
    for (StatusField& status : statuses_) {
        status.choice = new Choice({.label = status.label, .options = FlowStatus::choices()}, body);
        status.choice->setObjectName(QStringLiteral("finance-status-") + status.key);
        statusRow.append(status.choice);
    }
    statusGroup_ = new FormGroup({statusRow}, nullptr, false, {}, body);
    sections_->addWidget(statusGroup_);

    // 7: the remark.
    fields_.insert(QStringLiteral("remark"),
                   _field(QStringLiteral("备注"), controllers_.value(QStringLiteral("remark")), editor,
                          QStringLiteral("remark"), {.lines = FieldLines::multiline, .maxLength = 2000}, body));
    remarkGroup_ = new FormGroup({{fields_.value(QStringLiteral("remark"))}}, nullptr, true, {}, body);
    sections_->addWidget(remarkGroup_);

    // 8: the proofs.
    proofs_ = new ProofAttachments(
        editor, [this] { return state_.text(QStringLiteral("title")); }, save_, body);
    sections_->addWidget(proofs_);

    message_ = new InputErrorText(QString(), body);
    message_->setObjectName(QStringLiteral("finance-form-message"));
    sections_->addWidget(message_);
    sections_->addStretch();

    // The sheet asks for the whole form (sizeHint); the window decides how much
    // of it shows, the body scrolls and the footer stays under it.
    frame->addWidget(buildFooter());
}

QWidget* FlowDialog::buildHeader()
{
    segments_ = new Segments(state_.recordType(), recordTypes(), {}, this);
    segments_->setObjectName(QStringLiteral("finance-record-type"));
    // An existing flow gets the bare segments and leaves by the footer's cancel button. header_ is
    // set for a new flow only, which is why sync() tests it before touching the close button.
    if (editor_->original()) {
        return segments_;
    }
    header_ = new foundation::AppDialogHeader(segments_, nullptr, [this] { close(std::nullopt); }, this);
    header_->closeButton()->setObjectName(QStringLiteral("finance-form-close"));
    return header_;
}

QWidget* FlowDialog::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // A new flow gets import, reset and the note on a restored draft; an existing one gets cancel
    // instead. syncFooter() tests each pointer, because one dialog never has all of these buttons,
    // and it also gives them their handlers.
    if (!editor_->original()) {
        if (importAction_) {
            importButton_ = new foundation::ActionButton(
                QStringLiteral("批量导入"), {},
                foundation::ActionButton::Options{QStringLiteral("default"), false, false, foundation::uploadIcon()},
                footer);
            importButton_->setObjectName(QStringLiteral("finance-import"));
            row->addWidget(importButton_);
        }
        resetButton_ = AppButton::textButton(QStringLiteral("重置"), footer);
        resetButton_->setObjectName(QStringLiteral("finance-form-reset"));
        row->addWidget(resetButton_);
        restoredNote_ = new QLabel(QStringLiteral("已恢复草稿"), footer);
        restoredNote_->setObjectName(QStringLiteral("finance-draft-restored"));
        QFont font = restoredNote_->font();
        font.setPixelSize(12);
        restoredNote_->setFont(font);
        restoredNote_->setStyleSheet(QStringLiteral("color:%1;").arg(
            foundation::AppTheme::forWidget(this).colors().onSurfaceVariant.name(QColor::HexArgb)));
        row->addWidget(restoredNote_);
    } else {
        cancelButton_ = AppButton::textButton(QStringLiteral("取消"), footer);
        cancelButton_->setObjectName(QStringLiteral("finance-form-cancel"));
        row->addWidget(cancelButton_);
    }
    row->addStretch();
    saveButton_ = new foundation::DialogActionButton(QStringLiteral("保存"), {}, QStringLiteral("primary"), true, false,
                                                     footer);
    saveButton_->setObjectName(QStringLiteral("finance-form-save"));
    row->addWidget(saveButton_);
    return footer;
}

QWidget* FlowDialog::buildTimeField()
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(0);
    FieldOptions options;
    options.hintText = QStringLiteral("2026-01-01 12:30:00");
    options.inputFormatters = {financeTimeEdit};
    auto* field = _field(QStringLiteral("支付时间"), controllers_.value(QStringLiteral("paid_at")), *editor_,
                         QStringLiteral("paid_at"), options, box);
    fields_.insert(QStringLiteral("paid_at"), field);
    row->addWidget(field, 1);
    timePicker_ = AppButton::iconButton(foundation::calendarIcon(), QStringLiteral("选择时间"), box);
    timePicker_->setObjectName(QStringLiteral("finance-time-picker"));
    timePicker_->setToolTip(QStringLiteral("选择时间"));
    timePicker_->setAccessibleName(QStringLiteral("选择时间"));
    timePicker_->setButtonIconSize(16);
    timePicker_->setPadding(QMargins());
    row->addWidget(timePicker_, 0, Qt::AlignVCenter);
    // Completing on focus loss: the field's input tells us when it goes.
    connect(qApp, &QApplication::focusChanged, this, [this, field](QWidget* old, QWidget*) {
        // The signal reports focus moves in the whole application, so only the focus leaving this
        // very input counts. The field is captured as a plain pointer; that holds because the
        // destructor cuts this connection before the children are deleted.
        if (old && old == field->input()) {
            completeTime();
        }
    });
    return box;
}

QWidget* FlowDialog::partyCell(const QString& label, const QString& key, int maxLength)
{
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    FieldOptions options;
    options.lines = FieldLines::softWrap;
    options.maxLength = maxLength;
    options.inputFormatters = {onlySpaces};
    options.onChanged = [this, key](const QString&) {
        // Typing in a party field goes through choose() because state_ may answer by changing more
        // than this one text, and the other controllers have to follow.
        choose([this, key] { state_.partyTextChanged(key); });
    };
    const QString party = FlowFormState::partyOf(key);
    auto* autocomplete = flowAccountField(
        *model_, key, controllers_.value(key),
        [this, party](const FinanceFlowAccount& account) {
            // Name and account are set in one step for the party this cell belongs to, so picking
            // a suggestion in either cell fills both.
            choose([this, party, account] { state_.pickFlowAccount(party, account.name, account.account); });
            if (editor_) {
                editor_->clearError();
            }
        },
        [this, label, key, options](QWidget* parent) {
            // The autocomplete binds the controller itself.
            LedgerField* field = _field(label, nullptr, *editor_, key, options, parent);
            // The field is created inside the autocomplete, so it has to be registered from here;
            // syncFieldOptions() reaches party fields only through fields_.
            fields_.insert(key, field);
            return field;
        },
        cell);
    autocomplete->setMinimumHeight(50);
    column->addWidget(autocomplete);
    auto* error = new InputErrorText(QString(), cell);
    error->setContentsMargins(12, 0, 12, 8);
    error->hide();
    // Each party cell carries its own error line, as the table is handed to the group as one
    // widget and has no error rows there. syncErrors() fills these lines by key.
    partyErrors_.insert(key, error);
    column->addWidget(error);
    return cell;
}

void FlowDialog::rebuildAmountGroup()
{
    const std::pair<bool, bool> rows{state_.showTransactionNumbers(), state_.showSubNo()};
    // An unchanged set of rows must end here. sync() runs after nearly any change, and moving the
    // fields to another parent hides them and takes the focus from the one being typed in.
    if (amountGroup_ && rows == amountRows_) {
        return;
    }
    amountRows_ = rows;
    QWidget* body = sections_->parentWidget();
    QList<QWidget*> kept{fields_.value(QStringLiteral("amount")), timeRow_, parents_,
                         fields_.value(QStringLiteral("channel_trans_no")),
                         fields_.value(QStringLiteral("channel_refund_no")), partyTable_};
    // The slot is looked up while the old group is still in the layout. If that group sits at
    // index 4, the new one is inserted at 4 and the old one moves to 5, hidden, until it is
    // deleted.
    int index = sections_->count() > 0 ? sections_->indexOf(amountGroup_) : -1;
    if (amountGroup_) {
        // The fields move out first; as children of the old group they would be deleted with it,
        // while fields_, timeRow_, parents_ and partyTable_ still point to them.
        for (QWidget* widget : kept) {
            widget->setParent(body);
            widget->hide();
        }
        amountGroup_->hide();
        // Deletion is put off because the rebuild can start from a signal of a field that sat in
        // this very group, as typing a refund batch number does.
        amountGroup_->deleteLater();
    } else {
        // On the first build there is no old slot, so the group goes right below the title.
        index = sections_->indexOf(titleGroup_) + 1;
    }
    QList<FormGroup::Row> groupRows{{fields_.value(QStringLiteral("amount")), timeRow_}, {parents_}};
    if (rows.first) {
        groupRows.append({fields_.value(QStringLiteral("channel_trans_no"))});
    }
    if (rows.second) {
        groupRows.append({fields_.value(QStringLiteral("channel_refund_no"))});
    }
    amountGroup_ = new FormGroup(groupRows, partyTable_, true, {}, body);
    amountGroup_->setObjectName(QStringLiteral("finance-amount-group"));
    sections_->insertWidget(index, amountGroup_);
    amountGroup_->show();
    for (QWidget* widget : kept) {
        // A number field whose row is left out is still a child of the body but belongs to no
        // layout. It must stay hidden, or it would lie over other parts of the form.
        const bool shown = (widget != fields_.value(QStringLiteral("channel_trans_no")) || rows.first) &&
                           (widget != fields_.value(QStringLiteral("channel_refund_no")) || rows.second);
        widget->setVisible(shown);
    }
}

// ---- syncing ----

void FlowDialog::sync()
{
    // Safe to repeat: the pass reads state_ and the editor afresh and writes the widgets from
    // them. It does nothing once the editor is gone or the dialog is being torn down.
    if (!editor_ || closed_) {
        return;
    }
    FinanceFlowEditor& editor = *editor_;
    // A busy editor takes the handlers away from the record type, the statuses, the pickers'
    // selection and the time button, so these choices cannot alter state_ under a running save.
    const bool busy = editor.busy();
    segments_->sync(state_.recordType(), recordTypes(),
                    busy ? std::function<void(const QString&)>()
                         : std::function<void(const QString&)>([this](const QString& type) { chooseRecordType(type); }));
    if (header_) {
        header_->closeButton()->setVisible(!busy && !editor.saved());
    }
    retryCategories_->setVisible(state_.categoryMessage().has_value());
    retryCategories_->setText(QStringLiteral("重试加载分类 · ") + state_.categoryMessage().value_or(QString()));
    retryAccounts_->setVisible(state_.accountMessage().has_value());
    retryAccounts_->setText(QStringLiteral("重试加载渠道账号 · ") + state_.accountMessage().value_or(QString()));
    syncPickers();
    // This must come before syncErrors(), whose list for the amount group has to match the rows
    // the group now has.
    rebuildAmountGroup();
    syncFieldOptions();
    for (StatusField& status : statuses_) {
        const QString& value = status.key == QStringLiteral("invoice_status")         ? state_.invoice()
                               : status.key == QStringLiteral("reimbursement_status") ? state_.reimbursement()
                                                                                       : state_.tax();
        const QString key = status.key;
        Choice::Params params{.label = status.label, .value = value, .options = FlowStatus::choices()};
        if (!busy) {
            params.onChanged = [this, key](const QString& code) {
                choose([this, key, code] { state_.setStatus(key, code); });
            };
        }
        status.choice->sync(std::move(params));
    }
    parents_->sync();
    proofs_->sync(fieldError(QStringLiteral("proofs")));
    syncErrors();
    message_->setVisible(editor.message().has_value());
    message_->setErrorText(editor.message().value_or(QString()));
    syncFooter();
}

void FlowDialog::syncFieldOptions()
{
    for (auto it = fields_.begin(); it != fields_.end(); ++it) {
        const QString& key = it.key();
        LedgerField* field = it.value();
        // Only party fields have options that change with the state; partyOf() is empty for the
        // others, which keep what they were built with.
        if (FlowFormState::partyOf(key).isEmpty()) {
            continue;
        }
        const bool enabled = !state_.locked(key);
        // setOptions() gets a complete set, so the line mode, the limits of 120 and 255, the
        // formatter and the handler from partyCell() are repeated here. A change to one of them
        // has to be made in both places.
        FieldOptions options;
        options.lines = FieldLines::softWrap;
        options.maxLength = key.endsWith(QStringLiteral("_name")) ? 120 : 255;
        options.inputFormatters = {onlySpaces};
        options.enabled = enabled;
        options.onChanged = [this, key](const QString&) {
            choose([this, key] { state_.partyTextChanged(key); });
        };
        field->setOptions(std::move(options));
    }
    timePicker_->setOnPressed(editor_->busy() ? std::function<void()>() : std::function<void()>([this] {
        foundation::startDetachedWithToast(pickTime(), this);
    }));
}

void FlowDialog::syncPickers()
{
    if (!editor_ || closed_) {
        return;
    }
    const bool busy = editor_->busy();
    QList<CascadeItem> items;
    // Each channel becomes one entry with its matching accounts below it; a channel without
    // accounts gets no children. Channel codes and account ids share the item's id, and
    // selectChannel() receives whichever was picked.
    for (const QString& code : FlowFormState::channels()) {
        CascadeItem item{code, financeChannelLabel(code), {}, channelLogo(code)};
        for (const FinanceChannelAccount& account : state_.accountChoices()) {
            if (account.channelType == code) {
                item.children.append({account.id.value(), account.shortName, {}, {}});
            }
        }
        items.append(item);
    }
    CascadePicker::Params channel{.key = QStringLiteral("finance-channel-picker"),
                                  .label = QStringLiteral("支付渠道"),
                                  .value = state_.channelValue(),
                                  .leading = channelLogo(state_.channel()),
                                  .items = items};
    if (!busy) {
        channel.onSelected = [this](const QString& id) { selectChannel(id); };
    }
    if (manageChannelAccounts_) {
        channel.actionLabel = QStringLiteral("渠道账号管理");
        channel.onAction = [this] { foundation::startDetachedWithToast(manageChannelAccounts(), this); };
    }
    channelPicker_->sync(std::move(channel));

    CascadePicker::Params category{.key = QStringLiteral("finance-category-picker"),
                                   .label = QStringLiteral("收支分类"),
                                   .value = state_.categoryValueLabel(),
                                   .leading = categoryIcon(),
                                   .wrapValue = true,
                                   .items = CategoryPicker::items(state_.categoryTree(),
                                                                  [this](const FinanceCategory& c) {
                                                                      return categoryMenuIcon(c);
                                                                  })};
    if (!busy) {
        category.onSelected = [this](const QString& id) {
            choose([this, id] { state_.setCategory(id); });
        };
    }
    if (manageCategories_) {
        category.actionLabel = QStringLiteral("分类管理");
        category.onAction = [this] { foundation::startDetachedWithToast(manageCategories(), this); };
    }
    categoryPicker_->sync(std::move(category));
}

void FlowDialog::syncErrors()
{
    // The nested lists mirror the rows each FormGroup was built from: the outer list holds the
    // rows, the inner one the cells from left to right. A field moved to another row needs its
    // error moved here too.
    pickerGroup_->setErrors({{fieldError(QStringLiteral("channel")), fieldError(QStringLiteral("category"))}});
    titleGroup_->setErrors({{fieldError(QStringLiteral("title"))}});
    FormGroup::Errors amountErrors{{fieldError(QStringLiteral("amount")), fieldError(QStringLiteral("paid_at"))},
                                   {fieldError(QStringLiteral("parent_transaction_no"))}};
    // The same two flags decided which rows the group got. With a refund row but no transaction
    // number row, the refund error is third in the list, just as its row is third in the group.
    if (amountRows_.first) {
        amountErrors.append({fieldError(QStringLiteral("channel_trans_no"))});
    }
    if (amountRows_.second) {
        amountErrors.append({fieldError(QStringLiteral("channel_refund_no"))});
    }
    amountGroup_->setErrors(amountErrors);
    // FlowFormState receives the lookup instead of a single text, so it can choose among several
    // error keys for one cell.
    const auto error = [this](const QString& key) { return fieldError(key); };
    statusGroup_->setErrors({{FlowFormState::invoiceStatusError(error), fieldError(QStringLiteral("reimbursement_status")),
                              fieldError(QStringLiteral("tax_status"))}});
    remarkGroup_->setErrors({{fieldError(QStringLiteral("remark"))}});
    for (auto it = partyErrors_.begin(); it != partyErrors_.end(); ++it) {
        const auto text = FlowFormState::partyCellError(it.key(), error);
        it.value()->setVisible(text.has_value());
        it.value()->setErrorText(text.value_or(QString()));
    }
}

void FlowDialog::syncFooter()
{
    FinanceFlowEditor& editor = *editor_;
    // The buttons stay locked after a successful save as well: submit() may still be offering new
    // accounts, and it closes the dialog by itself afterwards.
    const bool locked = editor.busy() || editor.saved();
    if (importButton_) {
        importButton_->setOnPressed(locked ? std::function<void()>() : std::function<void()>([this] {
            if (importAction_) {
                foundation::startDetachedWithToast(importAction_(), this);
            }
        }));
    }
    if (resetButton_) {
        resetButton_->setOnPressed(locked ? std::function<void()>() : std::function<void()>([this] { reset(); }));
    }
    if (restoredNote_) {
        restoredNote_->setVisible(editor.restored());
    }
    if (cancelButton_) {
        cancelButton_->setOnPressed(locked ? std::function<void()>() : std::function<void()>([this] {
            // Cancelling an edit returns the flow's own id, the same result as a save of that
            // flow, so the caller cannot tell the two apart by it.
            close(editor_ && editor_->original() ? std::optional<DomainId>(editor_->original()->id) : std::nullopt);
        }));
    }
    // No save while a prefill runs or a proof uploads.
    const bool offered = !state_.prefilling() && !editor.uploading();
    saveButton_->setLoading(editor.busy());
    // While the editor is busy the handler is left as it is; the button shows its loading state,
    // and submit() turns away a second call by submitting_.
    if (!editor.busy()) {
        saveButton_->setOnPressed(locked || !offered ? std::function<void()>() : std::function<void()>([this] {
            foundation::startDetachedWithToast(submit(), this);
        }));
    }
}

// ---- loads ----

void FlowDialog::loadCategories(bool refresh)
{
    // startCategoryLoad() hands out the generation of this load. The answer is passed back to
    // state_ with that number, so a late answer to a load that a retry has replaced can be refused
    // and then causes no refresh.
    foundation::startDetached(runCategoryLoad(state_.startCategoryLoad(), refresh), this, {});
}

void FlowDialog::loadAccounts(bool refresh)
{
    foundation::startDetached(runAccountLoad(state_.startAccountLoad(), refresh), this, {});
}

QCoro::Task<void> FlowDialog::runCategoryLoad(int generation, bool refresh)
{
    // The guards live in the coroutine's own frame, because members of the dialog can no longer be
    // read once it has been deleted during the wait.
    QPointer<FlowDialog> self(this);
    QPointer<FinanceViewModel> model = model_;
    if (!model) {
        co_return;
    }
    // The outcome is kept in locals, so that one check of the dialog after the wait covers both
    // success and failure.
    std::optional<FinanceCategoryTree> tree;
    QString failure;
    try {
        tree = co_await model->categories(refresh);
    } catch (...) {
        failure = foundation::failureMessage(std::current_exception());
    }
    // self has to be tested first: closed_ is a member and may only be read while the dialog
    // exists. The other coroutines rely on the same order.
    if (!self || closed_) {
        co_return;
    }
    if (tree) {
        if (state_.categoriesLoaded(generation, std::move(*tree))) {
            sync();
            draftChanged();
        }
    } else if (state_.categoriesFailed(generation, failure)) {
        sync();
    }
}

QCoro::Task<void> FlowDialog::runAccountLoad(int generation, bool refresh)
{
    QPointer<FlowDialog> self(this);
    QPointer<FinanceViewModel> model = model_;
    if (!model) {
        co_return;
    }
    // An empty optional means that the load failed, while an empty list is a valid answer: there
    // are no accounts.
    std::optional<QList<FinanceChannelAccount>> accounts;
    QString failure;
    try {
        accounts = co_await model->channelAccountOptions(refresh);
    } catch (...) {
        failure = foundation::failureMessage(std::current_exception());
    }
    if (!self || closed_) {
        co_return;
    }
    if (accounts ? state_.accountsLoaded(generation, *accounts) : state_.accountsFailed(generation, failure)) {
        sync();
    }
}

// ---- choices ----

void FlowDialog::chooseRecordType(const QString& type)
{
    // Picking the type already shown must not count as a switch, nor report a draft.
    if (type == state_.recordType()) {
        return;
    }
    choose([this, type] { state_.chooseRecordType(type); });
}

void FlowDialog::selectChannel(const QString& id)
{
    // syncPickers() already withholds the handler while the editor is busy; this stops a selection
    // that arrives all the same.
    if (editor_ && editor_->busy()) {
        return;
    }
    std::optional<FinanceChannelAccount> account;
    choose([&] { account = state_.selectChannel(id); });
    // A plain channel gives no account and is done here. An account needs its prefill, which
    // starts only after choose() has brought the state, the texts and the widgets up to date.
    if (account) {
        foundation::startDetached(prefillAccount(*account), this, {});
    }
}

QCoro::Task<void> FlowDialog::prefillAccount(FinanceChannelAccount account)
{
    QPointer<FlowDialog> self(this);
    QPointer<FinanceViewModel> model = model_;
    // Read before the first wait. If it is 3 here and state_ has moved on to 4 when the answer
    // arrives, a newer choice has replaced this one and the answer is dropped without a message.
    const int generation = state_.prefillGeneration();
    if (!model) {
        co_return;
    }
    std::optional<FinanceChannelAccount> answer;
    QString failure;
    try {
        answer = co_await model->channelAccountPrefill(account.id, account.updatedAt);
    } catch (...) {
        failure = foundation::failureMessage(std::current_exception());
    }
    if (!self || closed_ || generation != state_.prefillGeneration() || !editorAllowed()) {
        co_return;
    }
    if (!answer) {
        // Going through choose() also refreshes the footer, which does not offer saving as long as
        // state_ is prefilling.
        choose([&] { state_.prefillFailed(generation, failure); });
        co_return;
    }
    bool refused = false;
    choose([&] {
        refused = state_.prefillAnswered(generation, account, *answer) == FlowFormState::PrefillOutcome::Refused;
    });
    if (!refused) {
        co_return;
    }
    // The account changed its channel or was disabled meanwhile: offer the fresh list.
    const int load = state_.startAccountLoad();
    co_await runAccountLoad(load, true);
    if (!self || closed_) {
        co_return;
    }
    // Recorded only after the reload has ended, so that state_ works on the fresh list. The
    // generation goes along, because the user may have chosen something else while the list was
    // loading.
    choose([&] { state_.prefillRefused(generation); });
}

QCoro::Task<void> FlowDialog::manageChannelAccounts()
{
    QPointer<FlowDialog> self(this);
    choose([this] {
        // An unfinished prefill is given up together with its account before the manager opens,
        // since that account may be changed in there.
        if (state_.prefilling()) {
            state_.clearAccountSelection();
        }
    });
    if (manageChannelAccounts_) {
        co_await manageChannelAccounts_();
    }
    if (!self || closed_ || !editorAllowed() || !model_) {
        co_return;
    }
    // The old choices leave the picker at once, so none of them can be picked while the new list
    // is on its way.
    state_.clearAccountChoices();
    sync();
    const int load = state_.startAccountLoad();
    QPointer<FinanceViewModel> model = model_;
    // The task starts running here but is awaited further down. The model thus hears of the change
    // before the account list is requested, and the list need not wait for the rest of that work.
    auto changed = model->channelAccountsChanged(std::nullopt, std::nullopt, std::nullopt);
    co_await runAccountLoad(load, false);
    try {
        // A failure here is swallowed on purpose of the flow below: the account load has already
        // passed its own outcome to state_, and the linked account is still to be refreshed.
        co_await std::move(changed);
    } catch (...) {
    }
    if (!self || closed_ || !editorAllowed()) {
        co_return;
    }
    if (const auto linked = state_.linkedChoice()) {
        // Names and numbers of the linked account may have changed there.
        choose([this] { state_.beginPrefill(); });
        // beginPrefill() has to run before this call, because prefillAccount() takes the current
        // prefill generation as its first step and compares with it later.
        co_await prefillAccount(*linked);
    }
}

QCoro::Task<void> FlowDialog::manageCategories()
{
    QPointer<FlowDialog> self(this);
    if (manageCategories_) {
        co_await manageCategories_();
    }
    // The manager's result is not looked at, so the tree is refreshed each time it closes, whether
    // or not a category was changed.
    if (self && !closed_ && editorAllowed()) {
        loadCategories(true);
    }
}

QIcon FlowDialog::categoryIcon() const
{
    // state_ holds the category as text, so it is validated before a DomainId is made from it.
    // Without a valid id, a model, a matching category or an icon the result is an empty QIcon.
    if (!DomainId::isValid(state_.categoryId()) || !model_) {
        return {};
    }
    const auto category = state_.categoryTree().byId(DomainId(state_.categoryId()));
    if (!category || !category->iconAssetId) {
        return {};
    }
    // QIcon takes ownership of the engine. The icon is drawn at 22 px in the picker itself and at
    // 20 px in its menu.
    return QIcon(new FlowIconEngine(22, model_->catalogIconUrl(*category->iconAssetId).value_or(QString()),
                                    QStringLiteral("finance-category-icon-preview")));
}

QIcon FlowDialog::categoryMenuIcon(const FinanceCategory& category) const
{
    if (!category.iconAssetId || !model_) {
        return {};
    }
    return QIcon(new FlowIconEngine(20, model_->catalogIconUrl(*category.iconAssetId).value_or(QString()),
                                    QStringLiteral("finance-category-menu-icon-") + category.id.value()));
}

// ---- paid time ----

void FlowDialog::completeTime()
{
    if (closed_) {
        return;
    }
    // Runs when the focus leaves the field and again from submit(), as a save need not move the
    // focus. A text that cannot be completed gives no value and stays as typed, along with its
    // error.
    if (const auto completed = completedFinanceTime(state_.text(QStringLiteral("paid_at")))) {
        // Setting the controller is enough: its changed handler carries the text into state_ and
        // reports the draft.
        controllers_.value(QStringLiteral("paid_at"))->setText(*completed);
        if (editor_) {
            editor_->clearField(QStringLiteral("paid_at"));
        }
    }
}

QCoro::Task<void> FlowDialog::pickTime()
{
    QPointer<FlowDialog> self(this);
    // The time is taken once and serves as the start value's reference, the picker's "now" and the
    // upper limit, so the three cannot disagree when the clock moves on in between.
    const auto nowInstant = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    const foundation::ZonedDateTime now = foundation::AppTime::toDisplay(nowInstant);
    foundation::AppDateTimePickerConfig config;
    config.mode = foundation::AppDateTimePickerMode::dateTime;
    config.range = foundation::AppDateRange::onOrBeforeToday;
    config.firstDay = QDate(2000, 1, 1);
    config.initialValue = financeTimePickerStart(state_.text(QStringLiteral("paid_at")), nowInstant);
    config.now = nowInstant;
    foundation::WallTime latest = now.wall;
    // The limit is cut to the whole second, the finest step the field's format shows: 12:30:45.678
    // becomes 12:30:45.
    latest.millisecond = 0;
    latest.microsecond = 0;
    config.maximum = latest;
    const auto picked = co_await showFinanceDialog<foundation::WallTime>(
        this,
        [config] {
            foundation::AppDateTimePickerDialog::Params params;
            params.config = config;
            auto* dialog = new foundation::AppDateTimePickerDialog(params);
            // The header's close callback needs the dialog and the dialog needs the header, so the
            // dialog is created first and gets its full parameters once both exist. The guard
            // keeps the callback harmless after the dialog is gone.
            QPointer<foundation::AppDateTimePickerDialog> guard(dialog);
            auto* header = new foundation::AppDialogHeader(
                foundation::AppDialogHeader::titleText(QStringLiteral("选择支付时间")), nullptr, [guard] {
                    if (guard) {
                        foundation::closeAppDialog(guard);
                    }
                });
            params.header = header;
            params.confirmLabel = QStringLiteral("确定");
            dialog->setParams(params);
            dialog->setObjectName(QStringLiteral("finance-time-picker-dialog"));
            return dialog;
        });
    // Dismissing the picker gives no value, and the typed time then stays as it was.
    if (!self || closed_ || !picked) {
        co_return;
    }
    controllers_.value(QStringLiteral("paid_at"))->setText(financePickedTime(*picked));
    if (editor_) {
        editor_->clearError();
        editor_->clearField(QStringLiteral("paid_at"));
    }
}

// ---- saving ----

QCoro::Task<void> FlowDialog::submit()
{
    // submitting_ lasts from here until the editor has answered, so a second press cannot start
    // another save in the meantime.
    if (!editor_ || closed_ || submitting_) {
        co_return;
    }
    QPointer<FlowDialog> self(this);
    QPointer<FinanceFlowEditor> editor = editor_;
    submitting_ = true;
    completeTime();
    const QString typed = parentInput_->text();
    // A parent number that was typed but not yet added would be missing from the save, so it is
    // handed to the editor before the draft is built and submitted. Blank text is left alone.
    if (!typed.trimmed().isEmpty()) {
        editor->addParent(typed);
        parentInput_->clear();
    }
    // Taken before the save, so that the offer afterwards is about the parties that were
    // submitted, whatever the form holds by then.
    const QList<FlowAccountEntry> entries = state_.flowAccountEntries();
    // The proofs belong to the editor, not to state_, so the draft asks for their ids through this
    // lookup. completeTime() has to come earlier, as the draft takes the paid time from state_.
    const FinanceFlowDraft draft =
        state_.draft([editor](const FinanceProofKind& kind) { return editor ? editor->proofIds(kind) : QString(); });
    const bool saved = co_await editor->submit(draft);
    // This test must come before submitting_ is reset, because that already writes to the dialog.
    if (!self) {
        co_return;
    }
    submitting_ = false;
    if (closed_ || !editor) {
        co_return;
    }
    if (saved) {
        // The flow is saved by now, so the outcome of the offer does not matter for the rest:
        // declined, failed or accepted, the dialog closes next if it is still there.
        co_await offerFlowAccounts(entries);
        if (self && !closed_ && editor) {
            close(editor->original() ? std::optional<DomainId>(editor->original()->id) : std::nullopt);
        }
        co_return;
    }
    // Only a duplicate needs a question. After any other failure the form stays open, and its
    // error texts are read from the editor by sync().
    if (!editor->duplicateId()) {
        co_return;
    }
    // Copied before the wait, since the editor may drop or replace the id while the question is
    // open.
    const DomainId duplicate = *editor->duplicateId();
    const bool confirmed = co_await foundation::showPopconfirm(
        saveButton_, QStringLiteral("已有历史记录"), QStringLiteral("跳转对应收支记录"),
        foundation::PopconfirmOptions{QStringLiteral("修改渠道方订单号（渠道方交易号）"), false});
    if (!self || closed_ || !editorAllowed()) {
        co_return;
    }
    if (confirmed) {
        // The dialog closes with the id of the record that already exists, not with that of the
        // flow being entered.
        close(duplicate);
        co_return;
    }
    LedgerField* number = fields_.value(QStringLiteral("channel_trans_no"));
    number->input()->setFocus();
    // The vertical margin of half the viewport brings the field towards the middle instead of just
    // inside the edge: with a viewport of 400 px, 200 px are kept clear around it.
    scroll_->ensureWidgetVisible(number, 0, scroll_->viewport()->height() / 2);
}

QCoro::Task<void> FlowDialog::offerFlowAccounts(QList<FlowAccountEntry> entries)
{
    QPointer<FlowDialog> self(this);
    QPointer<FinanceViewModel> model = model_;
    if (!model) {
        co_return;
    }
    QList<FinanceFlowAccountPair> pairs;
    for (const auto& [account, name] : entries) {
        pairs.append({account, name});
    }
    QList<FinanceFlowAccountPair> fresh;
    try {
        fresh = co_await model->newFlowAccounts(pairs);
    } catch (...) {
        co_return;  // a failed lookup skips the offer
    }
    // If the lookup returns no pair there is nothing to offer, and the user sees no extra dialog.
    if (!self || closed_ || fresh.isEmpty()) {
        co_return;
    }
    const auto chosen = co_await showFinanceDialog<QList<FinanceFlowAccountPair>>(
        this, [fresh] { return new FlowAccountOfferDialog(fresh); });
    if (!self || closed_ || !chosen || chosen->isEmpty() || !model) {
        co_return;
    }
    try {
        co_await model->saveFlowAccounts(*chosen);
    } catch (...) {
        // The failure is only shown, not passed on: the flow itself is already saved, and submit()
        // goes on to close the dialog.
        if (self) {
            foundation::AppToast::error(this, foundation::failureMessage(std::current_exception()));
        }
    }
}

void FlowDialog::reset()
{
    if (!editor_) {
        return;
    }
    editor_->resetDraft();
    state_.apply(state_.initial());
    pushTexts();
    // pushTexts() does not cover this input, so it has to be cleared by itself.
    parentInput_->clear();
    sync();
    // The last word to the editor is the initial form. Should resetDraft() signal a change, its
    // handler reports the old form once more, and this call replaces it.
    draftChanged();
}

void FlowDialog::close(std::optional<DomainId> result)
{
    // The destructor sets closed_, so a call that arrives during the teardown ends here.
    if (closed_) {
        return;
    }
    // With an id the dialog's awaiter receives it as the result; without one the dialog closes
    // with no result, as the close button of a new flow does.
    if (result) {
        foundation::closeAppDialog(this, *result);
    } else {
        foundation::closeAppDialog(this);
    }
}

} // namespace finance
