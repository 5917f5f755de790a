/*
 * Builds the form for a payment channel account, whether new, stored or prefilled from a flow, and
 * saves it through the view model. The constructor creates the rows once. After that, handlers
 * change state such as channel_, bill_, error_ and the busy flags, then call sync(), which derives
 * visibility, enabled state and handlers from it. Account fields live in their inputs, bill-sync
 * values in bill_. Loading, picking, the payout switch and saving are coroutines; each checks a
 * QPointer to the editor after a wait, since the editor may be gone by then.
 */
#include "finance/ui/catalogues/account_editor.h"

#include "finance/models/finance_codes.h"
#include "finance/ui/catalogues/credential_field.h"
#include "finance/ui/common/finance_widgets.h"
#include "foundation/core/validation.h"
#include "foundation/ui/layout/divider_line.h"
#include "foundation/ui/button/app_button.h"
#include "foundation/ui/button/labeled_switch.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/field/app_text_field.h"
#include "foundation/ui/field/input_feedback.h"
#include "foundation/ui/theme/app_theme.h"
#include "foundation/ui/theme/line_icons.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>

namespace finance {

namespace {

const QString kAlipay = QStringLiteral("ALIPAY");
const QString kWxpay = QStringLiteral("WXPAY");
const QString kBank = QStringLiteral("BANK");

QWidget* divider(QWidget* parent) { return new foundation::DividerLine(parent); }

// Maps a form field to its member of the account, for the snapshot in originalFields_. HolderName
// is the default case, so a new Field value needs its own case or it would read the holder's name.
QString fieldText(const FinanceChannelAccount& account, AccountEditor::Field field)
{
    switch (field) {
    case AccountEditor::ShortName:
        return account.shortName;
    case AccountEditor::AccountName:
        return account.accountName;
    case AccountEditor::AccountNo:
        return account.accountNo;
    case AccountEditor::LoginAccount:
        return account.loginAccount;
    case AccountEditor::BankName:
        return account.bankName;
    case AccountEditor::Mobile:
        return account.mobile;
    default:
        return account.holderName;
    }
}

// These are the same three fields that validateForm() checks. A field added here alone would show
// a star and a validator but would not hold back a save.
bool required(AccountEditor::Field field)
{
    return field == AccountEditor::ShortName || field == AccountEditor::AccountName ||
           field == AccountEditor::AccountNo;
}

// The default of 255 covers AccountNo and LoginAccount.
int maxLength(AccountEditor::Field field)
{
    switch (field) {
    case AccountEditor::ShortName:
        return 60;
    case AccountEditor::AccountName:
    case AccountEditor::BankName:
    case AccountEditor::HolderName:
        return 120;
    case AccountEditor::Mobile:
        return 32;
    default:
        return 255;
    }
}

// Gives the prefix of widget object names: "ALIPAY" becomes "alipay", and its switch is then
// "alipay-auto-sync".
QString channelName(const PaymentSyncChannel& channel)
{
    return channel.code.toLower();
}

} // namespace

// ----- row ------------------------------------------------------------------

AccountFormRow::AccountFormRow(const QString& label, bool required, QWidget* control, QWidget* parent)
    : QWidget(parent), control_(control)
{
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(0);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::RichText);
    label_->setMinimumHeight(36);
    layout->addWidget(label_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    control_->setParent(this);
    // A control of its own width (a drop-down, a switch) starts at the label column's edge.
    const bool ownWidth = control_->maximumWidth() < QWIDGETSIZE_MAX ||
                          control_->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
    // An empty alignment lets the control fill the column, while AlignLeft keeps it at its own
    // width.
    column->addWidget(control_, 0, ownWidth ? Qt::AlignLeft : Qt::Alignment());
    below_ = new QVBoxLayout;
    below_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(below_);
    layout->addLayout(column, 1);
    setLabel(label, required);
    // Comes last because it runs arrange(), which uses the label, the control and the layout made
    // above.
    setLabelWidth(labelWidth_);
}

// Runs on each sync() of the editor, so an unchanged label returns early. The check for an empty
// label text lets the first call through even when it brings an empty, optional label, which
// equals the initial state.
void AccountFormRow::setLabel(const QString& label, bool required)
{
    if (label == text_ && required == required_ && !label_->text().isEmpty()) {
        return;
    }
    text_ = label;
    required_ = required;
    const auto& theme = foundation::AppTheme::forWidget(this);
    // The label is shown as rich text, so its own characters are escaped before the markup of the
    // star is added.
    QString html = label.toHtmlEscaped();
    if (required) {
        html += QStringLiteral("<span style=\"color:%1\"> *</span>").arg(theme.colors().error.name());
    }
    label_->setText(html);
    label_->setAccessibleName(required ? label + QStringLiteral("，必填") : label);
    // A control that already has an accessible name keeps it as its sole description; a nameless
    // one is described by the label.
    if (control_ != nullptr && control_->accessibleName().isEmpty()) {
        control_->setAccessibleDescription(label);
    }
}

void AccountFormRow::setLabelWidth(int width)
{
    labelWidth_ = width;
    arrange(this->width());
}

void AccountFormRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

// Puts the label beside the control when both fit, else above it. The limit moves with the label:
// at 104 the row needs 104 + kControlRoom, at 132 it needs 28 more, so a change of label width can
// restack a row that was not resized.
void AccountFormRow::arrange(int width)
{
    // The cast relies on the constructor having installed a QBoxLayout; another kind of layout on
    // this row would break it.
    auto* box = static_cast<QBoxLayout*>(layout());
    // Before the first layout pass the row is as wide as its parent offers.
    const bool beside = width <= 0 || width >= labelWidth_ + kControlRoom;
    beside_ = beside;
    box->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (beside) {
        // Pins both the minimum and the maximum width, which the stacked branch has to undo. The
        // height below is held between 28 and 46: a control 20 high gives 28, one 60 high gives
        // 46.
        label_->setFixedWidth(labelWidth_);
        // Level with the control's first line.
        label_->setMinimumHeight(std::clamp(control_->sizeHint().height(), 28, 46));
        label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        // Releases the width fixed for the side-by-side form. Otherwise a stacked label would stay
        // 104 or 132 wide and be cut or wrapped there.
        label_->setMinimumWidth(0);
        label_->setMaximumWidth(QWIDGETSIZE_MAX);
        label_->setMinimumHeight(0);
        label_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    }
}

// ----- editor ---------------------------------------------------------------

const std::array<const char*, AccountEditor::FieldCount> AccountEditor::kFieldKeys{
    "short_name", "account_name", "account_no", "login_account", "bank_name", "mobile", "holder_name"};

// bill_ is built from initial_, so initial_ must be declared before it in the class. It is tied to
// the stored channel type and does not follow a new choice in the form; showSync() hides the
// section while the two differ.
AccountEditor::AccountEditor(FinanceChannelAccountsViewModel* model, std::function<void()> onClose,
                             foundation::PickFile pickCredential, std::optional<FinanceChannelAccount> account,
                             std::optional<FinanceFlowSummary> sourceFlow, QWidget* parent)
    : QWidget(parent), model_(model), onClose_(std::move(onClose)), pickCredential_(std::move(pickCredential)),
      sourceFlow_(std::move(sourceFlow)), initial_(std::move(account)),
      bill_(PaymentSyncChannel::find(initial_ ? initial_->channelType : QString()))
{
    setObjectName(QStringLiteral("channel-account-editor"));
    if (initial_) {
        channel_ = initial_->channelType;
        channelVersion_ = initial_->updatedAt;
        paymentAccount_ = initial_->paymentAccount;
        // This snapshot fills the inputs and is what fieldsChanged() later compares them with.
        for (int f = 0; f < FieldCount; ++f) {
            originalFields_[f] = fieldText(*initial_, static_cast<Field>(f));
        }
    } else if (sourceFlow_) {
        // A channel the type list does not offer is left for the user to choose.
        const QString flowChannel = sourceFlow_->paymentChannel;
        if (flowChannel == kAlipay || flowChannel == kWxpay || flowChannel == kBank) {
            channel_ = flowChannel;
        }
        // The flow's own name and number prefill a new account. That they count as unchanged does
        // not block saving, because save() sends the fields of a new account without asking
        // fieldsChanged().
        originalFields_[AccountName] = sourceFlow_->ownName.trimmed();
        originalFields_[AccountNo] = sourceFlow_->ownNumber.trimmed();
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("channel-account-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The form takes the width of the viewport, and with the horizontal bar off the rows adapt
    // through arrange() instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The drawer paints the surface.
    scroll->setStyleSheet(QStringLiteral("QScrollArea#channel-account-scroll, QWidget#channel-account-form "
                                         "{ background: transparent; }"));
    auto* form = new QWidget(scroll);
    form->setObjectName(QStringLiteral("channel-account-form"));
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(20, 16, 20, 16);
    formLayout->setSpacing(0);

    // 1. The binding notice.
    notice_ = new QWidget(form);
    notice_->setObjectName(QStringLiteral("channel-account-binding-notice"));
    auto* noticeLayout = new QHBoxLayout(notice_);
    noticeLayout->setContentsMargins(0, 0, 0, 8);
    noticeLayout->setSpacing(6);
    lock_ = new QLabel(notice_);
    noticeLayout->addWidget(lock_, 0, Qt::AlignTop);
    noticeText_ = new QLabel(notice_);
    noticeText_->setWordWrap(true);
    QFont small = noticeText_->font();
    small.setPixelSize(12);
    noticeText_->setFont(small);
    noticeLayout->addWidget(noticeText_, 1);
    formLayout->addWidget(notice_);

    // 2. The type.
    Choice::Params typeParams;
    // Starts without options or validator; the sync() at the end of the constructor supplies both.
    type_ = new Choice(typeParams, form);
    type_->setObjectName(QStringLiteral("channel-account-type"));
    typeRow_ = new AccountFormRow(QStringLiteral("渠道类型"), true, type_, form);
    formLayout->addWidget(typeRow_);
    // Rows in rows_ get the common label width from sync(). A row left out would keep its own and
    // its control would not line up.
    rows_.append(typeRow_);

    // 3. The account fields.
    for (int f = 0; f < FieldCount; ++f) {
        const auto field = static_cast<Field>(f);
        foundation::AppTextFieldParams params;
        params.initialValue = originalFields_[f].value_or(QString());
        params.maxLength = maxLength(field);
        auto* input = new foundation::AppTextField(params, form);
        input->setObjectName(QStringLiteral("channel-account-") + QLatin1String(kFieldKeys[f]));
        fields_[f] = input;
        QWidget* control = input;
        // The holder's name shares its row with a button, so the row receives a wrapper, while
        // fields_ still points to the input itself.
        if (field == HolderName) {
            control = new QWidget(form);
            auto* line = new QHBoxLayout(control);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            line->addWidget(input, 1);
            copyName_ = foundation::AppButton::textButton(QStringLiteral("使用开户户名"), control);
            copyName_->setObjectName(QStringLiteral("channel-account-use-account-name"));
            line->addWidget(copyName_, 0, Qt::AlignTop);
        }
        fieldRows_[f] = new AccountFormRow(QString(), required(field), control, form);
        formLayout->addWidget(fieldRows_[f]);
        rows_.append(fieldRows_[f]);
    }
    // copyName_ is created in the loop's HolderName round, so the handler can be set only after
    // it.
    copyName_->setOnPressed([this] {
        fields_[HolderName]->setText(fields_[AccountName]->text());
        sync();
    });

    // 4. The bill-sync section, for an account whose channel has bill sync.
    syncSection_ = new QWidget(form);
    syncSection_->setObjectName(QStringLiteral("channel-account-sync"));
    auto* syncLayout = new QVBoxLayout(syncSection_);
    syncLayout->setContentsMargins(0, 8, 0, 0);
    syncLayout->setSpacing(0);
    syncProgress_ = new QProgressBar(syncSection_);
    syncProgress_->setObjectName(QStringLiteral("channel-account-sync-loading"));
    // An empty range turns the bar into a busy indicator without a percentage.
    syncProgress_->setRange(0, 0);
    syncProgress_->setTextVisible(false);
    syncProgress_->setFixedHeight(3);
    syncProgress_->setAccessibleName(QStringLiteral("正在加载同步配置"));
    syncLayout->addWidget(syncProgress_);
    syncFailure_ = new QWidget(syncSection_);
    auto* failureLayout = new QVBoxLayout(syncFailure_);
    failureLayout->setContentsMargins(0, 8, 0, 8);
    syncErrorText_ = new foundation::InputErrorText(QString(), syncFailure_);
    syncErrorText_->setObjectName(QStringLiteral("channel-account-sync-error"));
    failureLayout->addWidget(syncErrorText_);
    syncRetry_ = foundation::AppButton::textButton(QStringLiteral("重新加载同步配置"), syncFailure_);
    syncRetry_->setObjectName(QStringLiteral("channel-account-sync-reload"));
    syncRetry_->setOnPressed([this] { QCoro::connect(loadConfig(), this, [](bool) {}); });
    failureLayout->addWidget(syncRetry_, 0, Qt::AlignLeft);
    syncLayout->addWidget(syncFailure_);
    syncBody_ = new QWidget(syncSection_);
    auto* bodyLayout = new QVBoxLayout(syncBody_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(divider(syncBody_));
    bodyLayout->addSpacing(8);
    // Adds one entry to groups_ per group of bill_, in the same order. syncBill() and loadConfig()
    // pair the two lists by index, so no group may be skipped here.
    for (const PaymentSyncFieldGroup& group : bill_.groups()) {
        SyncGroupWidgets widgets;
        foundation::AppTextFieldParams params;
        params.maxLength = group.maxLength;
        params.decoration.hintText = group.hint.value_or(QString());
        if (group.numeric) {
            params.keyboardType = foundation::KeyboardType::Number;
            params.inputFormatters.append(foundation::InputFormatters::digitsOnly());
        }
        const QString name = group.field;
        // Typing writes the trimmed text into bill_, and drops the last error because it may no
        // longer apply. The sync() also matters for the type: once bill_ differs from its loaded
        // state, the type can no longer be changed.
        params.onChanged = [this, name](const QString& text) {
            bill_.setValue(name, text.trimmed());
            error_.reset();
            sync();
        };
        widgets.input = new foundation::AppTextField(params, syncBody_);
        widgets.input->setObjectName(group.key);
        widgets.row = new AccountFormRow(group.label, false, widgets.input, syncBody_);
        bodyLayout->addWidget(widgets.row);
        rows_.append(widgets.row);
        for (const auto& [key, label] : group.files) {
            auto* slot = new CredentialField({.key = key, .label = label}, syncBody_);
            auto* row = new AccountFormRow(label, false, slot, syncBody_);
            bodyLayout->addWidget(row);
            rows_.append(row);
            // Kept in the order of group.files, since syncBill() addresses the slots by the same
            // index.
            widgets.files.emplace_back(row, slot);
        }
        groups_.push_back(std::move(widgets));
    }
    // Without a bill-sync channel none of these switches are created; syncBill() returns before it
    // would touch them.
    if (bill_.channel() != nullptr) {
        const QString prefix = channelName(*bill_.channel());
        auto* syncControl = new QWidget(syncBody_);
        auto* syncLine = new QHBoxLayout(syncControl);
        syncLine->setContentsMargins(0, 0, 0, 0);
        syncLine->setSpacing(8);
        autoSync_ = new foundation::AppSwitch(syncControl);
        autoSync_->setObjectName(prefix + QStringLiteral("-auto-sync"));
        autoSync_->setAccessibleName(QStringLiteral("自动同步流水"));
        syncLine->addWidget(autoSync_);
        verifyingSpinner_ = new foundation::AppSpinner(syncControl);
        verifyingSpinner_->setObjectName(QStringLiteral("channel-account-verifying"));
        verifyingSpinner_->setAccessibleName(QStringLiteral("正在验证凭证"));
        verifyingSpinner_->setFixedSize(16, 16);
        syncLine->addWidget(verifyingSpinner_);
        syncLine->addStretch(1);
        autoSyncRow_ = new AccountFormRow(QStringLiteral("自动同步流水"), false, syncControl, syncBody_);
        credentialNote_ = new foundation::InputErrorText(QString(), autoSyncRow_);
        credentialNote_->setObjectName(QStringLiteral("channel-account-credential-error"));
        autoSyncRow_->below()->addWidget(credentialNote_);
        bodyLayout->addWidget(autoSyncRow_);
        rows_.append(autoSyncRow_);
        // The receipt switch exists for ALIPAY accounts alone, so its users test autoReceipt_ for
        // null.
        if (bill_.channel()->code == kAlipay) {
            autoReceipt_ = new foundation::AppSwitch(syncBody_);
            autoReceipt_->setObjectName(QStringLiteral("alipay-auto-receipt"));
            autoReceipt_->setAccessibleName(QStringLiteral("同步电子回单"));
            autoReceiptRow_ = new AccountFormRow(QStringLiteral("同步电子回单"), false, autoReceipt_, syncBody_);
            bodyLayout->addWidget(autoReceiptRow_);
            rows_.append(autoReceiptRow_);
        }
    }
    syncLayout->addWidget(syncBody_);
    formLayout->addWidget(syncSection_);

    // 5. The payout mark.
    payment_ = new foundation::AppSwitch(form);
    payment_->setObjectName(QStringLiteral("channel-account-payment"));
    payment_->setAccessibleName(QStringLiteral("设为打款账号"));
    paymentRow_ = new AccountFormRow(QStringLiteral("设为打款账号"), false, payment_, form);
    formLayout->addWidget(paymentRow_);
    rows_.append(paymentRow_);

    // 6. The error line.
    errorLine_ = new foundation::InputErrorText(QString(), form);
    errorLine_->setObjectName(QStringLiteral("channel-account-error"));
    errorLine_->setWordWrap(true);
    formLayout->addSpacing(8);
    formLayout->addWidget(errorLine_);
    formLayout->addStretch(1);
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);

    footer_ = new QWidget(this);
    auto* footerLayout = new QVBoxLayout(footer_);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(0);
    footerLayout->addWidget(divider(footer_));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 12, 20, 12);
    buttons->addStretch(1);
    saveButton_ = new foundation::DialogActionButton(QStringLiteral("保存"), {}, QStringLiteral("primary"), true,
                                                     false, footer_);
    saveButton_->setObjectName(QStringLiteral("channel-account-save"));
    buttons->addWidget(saveButton_);
    footerLayout->addLayout(buttons);
    outer->addWidget(footer_);

    if (model != nullptr) {
        connect(model, &foundation::DisposeGuard::changed, this, &AccountEditor::sync);
    }
    // Uses nearly every widget made above, so it must stay after their creation.
    sync();
    // The configuration is fetched once at opening, and just for accounts that show the section.
    // The outcome reaches the form through syncError_ and bill_, so the returned bool is ignored.
    if (showSync()) {
        QCoro::connect(loadConfig(), this, [](bool) {});
    }
}

AccountEditor::~AccountEditor() = default;

bool AccountEditor::mayEditConfig() const
{
    return model_ && model_->canEditConfig(initial_);
}

// Needs a stored account whose type is still the one chosen in the form. Switching a stored ALIPAY
// account to BANK therefore hides the section, and switching back shows it again with bill_
// untouched.
bool AccountEditor::showSync() const
{
    return initial_ && channel_ && initial_->channelType == *channel_ && bill_.channel() != nullptr && model_ &&
           (model_->canReadSync() || initial_->adminPaymentConfig);
}

bool AccountEditor::editable() const
{
    return model_ && model_->canEdit() && !saving_;
}

// Tells whether a merchant is bound, either by the flags of the stored account or by a
// configuration loaded since. This locks the type and the account number.
bool AccountEditor::configured() const
{
    return (initial_ && (initial_->alipayConfigured || initial_->wxpayConfigured)) || bill_.account().has_value();
}

// Does not ask for editable(): a user who may change the configuration but not the account can
// still work here. While loading or after a failed load it is false, so values that were never
// read cannot be saved over the stored ones.
bool AccountEditor::syncEditable() const
{
    return showSync() && mayEditConfig() && !saving_ && !syncLoading_ && !syncError_;
}

bool AccountEditor::syncChanged() const
{
    return showSync() && mayEditConfig() && bill_.changed();
}

// Names a field as the chosen channel calls it. channel_ may be empty, and then the comparisons
// fail and the general names apply, such as "账号" instead of "商户 PID".
QString AccountEditor::prompt(Field field) const
{
    const bool bank = channel_ == kBank;
    switch (field) {
    case ShortName:
        return QStringLiteral("简称");
    case AccountName:
        return bank ? QStringLiteral("开户户名") : QStringLiteral("账号名称");
    case AccountNo:
        return channel_ == kAlipay ? QStringLiteral("商户 PID")
                                   : channel_ == kWxpay ? QStringLiteral("微信商户号") : QStringLiteral("账号");
    case LoginAccount:
        return QStringLiteral("登录账号");
    case BankName:
        return QStringLiteral("开户行");
    case Mobile:
        return bank ? QStringLiteral("银行预留手机号") : QStringLiteral("手机号");
    default:
        return QStringLiteral("持有人姓名");
    }
}

void AccountEditor::chooseType(const QString& code)
{
    // Choosing the same type again keeps the login; a real change clears it.
    if (channel_ != code) {
        // A login belongs to its channel.
        fields_[LoginAccount]->clear();
    }
    channel_ = code;
    sync();
    // The type is checked again only once a save has tried to validate it, so a fresh form does
    // not show an error early.
    if (typeChecked_) {
        type_->field()->validate();
    }
    // A field may now go by another name ("账号" becomes "商户 PID"): an error
    // it shows is checked again, so the text names what the field asks now.
    for (foundation::AppTextField* field : fields_) {
        if (field != nullptr && field->shownError()) {
            field->validate();
        }
    }
}

void AccountEditor::styleNotice()
{
    const auto& theme = foundation::AppTheme::forWidget(this);
    // The glyph is a mask: tint it in the muted text colour of this look.
    QPixmap glyph = foundation::lockIcon().pixmap(14, 14);
    QPainter tint(&glyph);
    // SourceIn keeps the glyph's transparency and replaces its colour, so the fill below tints
    // just the drawn shape.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(glyph.rect(), theme.colors().onSurfaceVariant);
    // Painting must be finished before the pixmap is handed to the label.
    tint.end();
    lock_->setPixmap(glyph);
    QPalette muted = noticeText_->palette();
    muted.setColor(QPalette::WindowText, theme.colors().onSurfaceVariant);
    noticeText_->setPalette(muted);
}

void AccountEditor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A theme switch hands every widget the look's palette: the notice takes
    // its muted colour again after that.
    if (event->type() == QEvent::PaletteChange && lock_ != nullptr) {
        // The delay lets Qt finish passing the new palette to the children, which would otherwise
        // override the muted colour. The palette set there goes to a child and does not bring this
        // event back to the editor.
        QTimer::singleShot(0, this, [this] { styleNotice(); });
    }
}

// Brings the widgets in line with the current state and sets their handlers again. It can be
// called at any time after construction, and code that changes a state member calls it afterwards.
void AccountEditor::sync()
{
    const bool isEditable = editable();
    const bool isConfigured = configured();
    const bool shown = showSync();
    // A WXPAY account with its sync section shown gets labels of 132, others 104. The width goes
    // to each row in rows_, so the controls share one left edge.
    const int labelWidth = shown && channel_ == kWxpay ? 132 : 104;
    for (AccountFormRow* row : rows_) {
        row->setLabelWidth(labelWidth);
    }

    notice_->setVisible(isConfigured);
    styleNotice();
    noticeText_->setText(QStringLiteral("已绑定支付商户，渠道类型和") +
                         (channel_ == kWxpay ? QStringLiteral("微信商户号") : QStringLiteral("支付宝商户 PID")) +
                         QStringLiteral("不可修改。\n管理员和超级管理员可更新凭证、证书等配置。"));

    Choice::Params typeParams;
    typeParams.hint = QStringLiteral("请选择");
    // A stored code outside the three options leaves the choice empty, so the hint appears instead
    // of a value the list does not have.
    if (channel_ == kAlipay || channel_ == kWxpay || channel_ == kBank) {
        typeParams.value = channel_;
    }
    typeParams.options = {{kWxpay, QStringLiteral("微信")}, {kAlipay, QStringLiteral("支付宝")},
                          {kBank, QStringLiteral("银行")}};
    typeParams.iconOf = [](const QString& code) { return channelLogo(code); };
    typeParams.validator = [](const std::optional<QString>& value) -> std::optional<QString> {
        if (!value || value->isEmpty()) {
            return QStringLiteral("请选择渠道类型");
        }
        return std::nullopt;
    };
    // The type is locked while a merchant is bound or bill-sync edits are unsaved. Changing it
    // would hide the section and leave those edits out of the next save, because syncChanged()
    // needs the section shown.
    if (isEditable && !isConfigured && !syncChanged()) {
        typeParams.onChanged = [this](const QString& code) { chooseType(code); };
    }
    type_->sync(typeParams);

    syncFields();
    syncBill();

    paymentRow_->setVisible(channel_ == kAlipay);
    payment_->setValue(paymentAccount_);
    // A new account may be marked for payout; a stored one has to be enabled.
    const bool payoutEnabled = isEditable && (!initial_ || initial_->enabled);
    payment_->setOnChanged(payoutEnabled ? std::function<void(bool)>([this](bool value) {
        QCoro::connect(switchPayout(value), this, [] {});
    })
                                         : std::function<void(bool)>{});

    // The credential error is recognised by its text and shown under the auto-sync switch. The
    // general line leaves it out so that it does not appear twice.
    const bool credentialNote = shown && error_ == QStringLiteral("凭证错误");
    errorLine_->setErrorText(error_ && !credentialNote ? *error_ : QString());
    errorLine_->setVisible(error_.has_value() && !credentialNote);

    const bool canEdit = model_ && model_->canEdit();
    // The footer also shows for a user who may edit just the configuration, since that is saved
    // with the same button.
    footer_->setVisible(canEdit || (shown && mayEditConfig()));
    // A running save or file choice takes the handler away, so a second save cannot start from the
    // button.
    const bool savable = !saving_ && !picking_ && (canEdit || syncEditable());
    saveButton_->setLoading(saving_);
    saveButton_->setOnPressed(savable ? std::function<void()>([this] { QCoro::connect(save(), this, [] {}); })
                                      : std::function<void()>{});
}

void AccountEditor::syncFields()
{
    const bool isEditable = editable();
    const bool bank = channel_ == kBank;
    for (int f = 0; f < FieldCount; ++f) {
        const auto field = static_cast<Field>(f);
        // The label of AccountName stays the same for each channel, while its hint and error
        // follow prompt(): for BANK the label is "账号名称" and the hint "请输入开户户名".
        const QString label = field == AccountName ? QStringLiteral("账号名称") : prompt(field);
        fieldRows_[f]->setLabel(label, required(field));
        fieldRows_[f]->setVisible(field != BankName || bank);
        auto params = fields_[f]->params();
        // The account number is closed once a merchant is bound; the other fields follow
        // editable().
        params.enabled = isEditable && (field != AccountNo || !configured());
        if (required(field)) {
            const QString what = prompt(field);
            params.decoration.hintText = QStringLiteral("请输入") + what;
            // The name is captured by value, so the message fits the channel at the time of this
            // sync: an empty number reads "请填写商户 PID" for ALIPAY. Blanks alone count as empty.
            params.validator = [what](const QString& text) -> std::optional<QString> {
                if (text.trimmed().isEmpty()) {
                    return QStringLiteral("请填写") + what;
                }
                return std::nullopt;
            };
        } else {
            params.decoration.hintText = QStringLiteral("选填");
        }
        // The parameters were copied from the input and changed in part, so settings from the
        // constructor, such as the maximum length, are carried over.
        fields_[f]->setParams(params);
        fields_[f]->setAccessibleName(label);
    }
    copyName_->setVisible(bank && isEditable);
}

void AccountEditor::syncBill()
{
    const bool shown = showSync();
    syncSection_->setVisible(shown);
    if (!shown || bill_.channel() == nullptr) {
        return;
    }
    // Of progress bar, failure and body, exactly one is visible: loading hides the other two, and
    // after it syncError_ decides.
    syncProgress_->setVisible(syncLoading_);
    syncFailure_->setVisible(!syncLoading_ && syncError_.has_value());
    syncErrorText_->setErrorText(syncError_.value_or(QString()));
    syncRetry_->setOnPressed(syncLoading_ ? std::function<void()>{} : [this] {
        QCoro::connect(loadConfig(), this, [](bool) {});
    });
    syncBody_->setVisible(!syncLoading_ && !syncError_);

    // actions says whether the slots react right now, manageable whether the user has the right at
    // all. During a save the first turns false and the second stays.
    const bool actions = syncEditable() && !picking_;
    const bool manageable = mayEditConfig();
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const PaymentSyncFieldGroup& group = bill_.groups()[g];
        SyncGroupWidgets& widgets = groups_[g];
        auto params = widgets.input->params();
        params.enabled = actions;
        widgets.input->setParams(params);
        widgets.input->setAccessibleName(group.label);
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            const QString key = group.files[i].first;
            CredentialField::Params slot;
            slot.key = key;
            slot.label = group.files[i].second;
            slot.uploaded = bill_.uploaded(key);
            slot.picked = bill_.picked(key);
            slot.removed = bill_.isRemoved(key);
            slot.manageable = manageable;
            if (actions) {
                slot.onRemove = [this, key] {
                    // Tested again at the click, because the state may have moved on since this
                    // handler was set.
                    if (syncEditable() && !picking_) {
                        bill_.remove(key);
                        error_.reset();
                        sync();
                    }
                };
                slot.onUndo = [this, key] {
                    bill_.undo(key);
                    error_.reset();
                    sync();
                };
                if (pickCredential_) {
                    slot.onPick = [this, key] { QCoro::connect(pickFile(key), this, [] {}); };
                }
            }
            widgets.files[i].second->sync(std::move(slot));
        }
    }

    // The switches wait until bill_ is ready. Until then they also show off, even when the stored
    // setting is on.
    const bool switches = syncEditable() && !picking_ && bill_.ready();
    autoSync_->setValue(bill_.autoSync() && bill_.ready());
    autoSync_->setOnChanged(switches ? std::function<void(bool)>([this](bool on) {
        // Flipping a switch saves at once. The other switch is passed as nullopt, which says
        // nothing about it.
        QCoro::connect(save(on, std::nullopt), this, [] {});
    })
                                     : std::function<void(bool)>{});
    verifyingSpinner_->setVisible(verifying_);
    const bool note = error_ == QStringLiteral("凭证错误");
    credentialNote_->setErrorText(note ? *error_ : QString());
    credentialNote_->setVisible(note);
    if (autoReceipt_ != nullptr) {
        autoReceipt_->setValue(bill_.autoReceipt() && bill_.ready());
        autoReceipt_->setOnChanged(switches ? std::function<void(bool)>([this](bool on) {
            QCoro::connect(save(std::nullopt, on), this, [] {});
        })
                                            : std::function<void(bool)>{});
    }
}

// Reads the stored configuration into bill_ and the inputs. The result is true just when one was
// found: an empty answer resets bill_ without an error and gives false, a failure sets syncError_
// and leaves bill_ as it was.
QCoro::Task<bool> AccountEditor::loadConfig()
{
    if (!initial_ || !model_) {
        co_return false;
    }
    // Set and shown before the wait, so the body is hidden and syncEditable() is false while the
    // answer is on its way.
    syncLoading_ = true;
    syncError_.reset();
    sync();
    QPointer<AccountEditor> self(this);
    std::optional<PaymentSyncAccount> config;
    std::optional<QString> failure;
    try {
        config = co_await model_->syncConfig(*initial_);
    } catch (...) {
        // The failure is stored rather than handled here, so success and failure pass the same
        // check that the editor still exists.
        failure = foundation::failureMessage(std::current_exception());
    }
    if (!self) {
        co_return false;
    }
    if (failure) {
        syncError_ = failure;
    } else {
        bill_.reset(config);
        // The inputs do not follow bill_ by themselves, so they are refilled after the reset;
        // unsaved edits in them are replaced.
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            groups_[g].input->setText(bill_.value(bill_.groups()[g].field));
        }
    }
    syncLoading_ = false;
    sync();
    co_return !failure && config.has_value();
}

// Takes the key by value, so the coroutine keeps its own copy across the wait. A choice ended
// without a file changes neither bill_ nor the error.
QCoro::Task<void> AccountEditor::pickFile(QString key)
{
    if (!pickCredential_ || picking_ || !syncEditable()) {
        co_return;
    }
    picking_ = true;
    sync();
    QPointer<AccountEditor> self(this);
    // The copy lives in the coroutine, so the picker stays valid even if the editor is destroyed
    // while the user is choosing.
    const foundation::PickFile picker = pickCredential_;
    std::optional<foundation::PickedFile> file;
    std::optional<QString> failure;
    try {
        file = co_await picker();
    } catch (...) {
        failure = foundation::failureMessage(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        error_ = failure;
    } else if (file) {
        bill_.pick(key, std::move(*file));
        error_.reset();
    }
    picking_ = false;
    sync();
}

// For a stored ALIPAY account the mark is sent at once. Otherwise it is just remembered, and
// accountBody() adds it under the matching condition, so it does not go out both ways.
QCoro::Task<void> AccountEditor::switchPayout(bool value)
{
    if (!initial_ || initial_->channelType != kAlipay) {
        // Sent with the next save.
        paymentAccount_ = value;
        sync();
        co_return;
    }
    if (!model_ || saving_) {
        co_return;
    }
    saving_ = true;
    error_.reset();
    sync();
    QPointer<AccountEditor> self(this);
    // Sends the last known version of the account. On success the answer brings a newer one, which
    // has to be kept for the next request.
    const auto mark =
        co_await model_->setPaymentAccount(initial_->id, value, channelVersion_.value_or(initial_->updatedAt));
    if (!self) {
        co_return;
    }
    saving_ = false;
    if (mark) {
        paymentAccount_ = mark->selected;
        channelVersion_ = mark->updatedAt;
    } else {
        // paymentAccount_ is left alone on failure, so the sync() below puts the switch back to
        // its former value.
        error_ = model_ ? model_->error() : std::nullopt;
    }
    sync();
}

bool AccountEditor::fieldsChanged() const
{
    for (int f = 0; f < FieldCount; ++f) {
        // Compares trimmed text, so a blank typed after "abc" is no change.
        if (fields_[f]->text().trimmed() != originalFields_[f].value_or(QString())) {
            return true;
        }
    }
    return false;
}

bool AccountEditor::validateForm()
{
    typeChecked_ = true;
    bool valid = type_->field()->validate();
    for (Field field : {ShortName, AccountName, AccountNo}) {
        // validate() stands before valid on purpose: the other way round, the first invalid field
        // would end the checks and later fields would not show their errors.
        valid = fields_[field]->validate() && valid;
    }
    return valid;
}

// Builds the request from the form, with trimmed values. A new account is sent as ENABLED, a
// stored one keeps its status, and the bank name goes along for BANK alone.
Json AccountEditor::accountBody() const
{
    Json body = Json::object();
    const QString channel = channel_.value_or(QString());
    body["channel_type"] = channel.toStdString();
    if (channel == kAlipay && (!initial_ || initial_->channelType != kAlipay)) {
        body["payment_account"] = paymentAccount_;
    }
    body["status"] = !initial_ || initial_->enabled ? "ENABLED" : "DISABLED";
    for (int f = 0; f < FieldCount; ++f) {
        if (f == BankName && channel != kBank) {
            continue;
        }
        body[kFieldKeys[f]] = fields_[f]->text().trimmed().toStdString();
    }
    return body;
}

// Serves the save button, called without arguments, and the two switches, each passing its new
// value. A button save closes the editor on success; a switch save keeps it open and reloads the
// configuration.
QCoro::Task<void> AccountEditor::save(std::optional<bool> autoSync, std::optional<bool> autoReceipt)
{
    if (!model_ || saving_ || picking_) {
        co_return;
    }
    // A switch save leaves the account fields out, even edited ones, but takes pending bill-sync
    // edits along. A button save after renaming an account sends the fields and no configuration;
    // after a change to the bill-sync values alone it is the reverse.
    const bool switchSave = autoSync.has_value() || autoReceipt.has_value();
    const bool saveConfig = syncChanged() || (switchSave && showSync());
    const bool typeChanged = initial_ && channel_ != initial_->channelType;
    const bool saveFields = !switchSave && model_->canEdit() && (!initial_ || typeChanged || fieldsChanged());

    if (saveFields && !validateForm()) {
        sync();
        co_return;
    }
    // A changed merchant number and the configuration are not sent together. With "100" stored and
    // "200" typed, flipping auto-sync stops here until the number has been saved on its own.
    if (saveConfig && initial_ && fields_[AccountNo]->text().trimmed() != initial_->accountNo) {
        error_ = QStringLiteral("请先单独保存商户号，再配置账单同步");
        sync();
        co_return;
    }
    // The checks come before saving_ is set, so an early return leaves the form usable.
    if (saveConfig) {
        if (const auto invalid = bill_.validationError()) {
            error_ = invalid;
            sync();
            co_return;
        }
    }

    saving_ = true;
    error_.reset();
    // A switch that sets auto-sync decides by its new value: on shows the spinner, off does not.
    // Otherwise it shows when auto-sync is on, bill_ is ready and it holds files.
    verifying_ = autoSync ? *autoSync : (bill_.autoSync() && bill_.ready() && !bill_.files().empty());
    if (!saveConfig) {
        verifying_ = false;
    }
    sync();

    std::optional<Json> body;
    if (saveFields) {
        body = accountBody();
    }
    // Both the editor and the view model can go away during the wait, so they are held by QPointer
    // and tested again before use.
    QPointer<AccountEditor> self(this);
    QPointer<FinanceChannelAccountsViewModel> model = model_;
    const bool saved = co_await model->save(initial_, body, autoReceipt, autoSync, channelVersion_, sourceFlow_,
                                            saveConfig ? &bill_ : nullptr);
    if (!self) {
        co_return;
    }
    const std::optional<QString> failure = saved || !model_ ? std::nullopt : model_->error();
    const bool credentialFailure =
        !saved && bill_.channel() != nullptr && failure == bill_.channel()->credentialError;
    verifying_ = false;
    // Refused credentials switch auto-sync off in bill_, so the form does not keep showing it as
    // on.
    if (credentialFailure) {
        bill_.setAutoSync(false);
    }
    if (saved && !switchSave) {
        // Closed with `saving` still on: nothing may be pressed on the way out.
        sync();
        if (onClose_) {
            // The callback may destroy the editor together with onClose_, so a copy is run and no
            // member is used after it.
            const auto close = onClose_;
            close();
        }
        co_return;
    }
    // The editor stays open in both cases, so the configuration is read again and its version
    // taken for the next save. saving_ is still on during this, which keeps the fields closed.
    if ((saved && switchSave) || credentialFailure) {
        const bool found = co_await loadConfig();
        if (!self) {
            co_return;
        }
        if (found && bill_.account()) {
            channelVersion_ = bill_.account()->updatedAt;
        }
        // Reached when credentials were refused in a save that also carried account fields. The
        // account is read again, and the typed texts become the new originals, so fieldsChanged()
        // is false until the next edit.
        if (saveFields && initial_ && model_) {
            try {
                FinanceChannelAccount fresh = co_await model_->detail(initial_->id);
                if (!self) {
                    co_return;
                }
                initial_ = fresh;
                channelVersion_ = fresh.updatedAt;
                for (int f = 0; f < FieldCount; ++f) {
                    originalFields_[f] = fields_[f]->text().trimmed();
                }
            } catch (...) {
                if (!self) {
                    co_return;
                }
                error_ = foundation::failureMessage(std::current_exception());
            }
        }
        saving_ = false;
        // An error from reading the account again takes precedence over the save's own. After a
        // successful switch save failure is empty, and no error shows.
        if (!error_) {
            error_ = failure;
        }
        sync();
        co_return;
    }
    // Another kind of failure keeps what was typed, opens the form again and shows the view
    // model's error.
    saving_ = false;
    error_ = failure;
    sync();
}

} // namespace finance
