/*
 * Holds the editable state of one flow form and the rules by which one field's change clears
 * others. Text fields live in a keyed list, while category, channel, linked account and statuses
 * have members of their own. `initial()` gives the baseline, `form()` takes a snapshot, `apply()`
 * restores one, and `draft()` builds the value to be saved. Loads run outside this class: their
 * answers come back with a generation number, and an answer whose number is no longer current is
 * dropped without touching the form. The free functions at the end handle the typing and picking
 * of times.
 */
#include "finance/view_models/ledger/flow_form_state.h"

#include "finance/models/finance_codes.h"
#include "finance/models/finance_money.h"
#include "finance/models/finance_time.h"

#include <exception>

namespace finance {

namespace {

const QString kIncome = QStringLiteral("INCOME");
const QString kPending = QStringLiteral("PENDING");
const QString kBank = QStringLiteral("BANK");
const QString kEmpty;

// Returns nothing for an absent key but an empty string for a key stored empty. `apply()` depends
// on that difference: absent falls back to the initial value, empty stays empty.
std::optional<QString> valueOf(const FinanceDraftForm& form, const QString& key)
{
    for (const auto& [k, v] : form) {
        if (k == key) {
            return v;
        }
    }
    return std::nullopt;
}

// Overwrites in place, so a key keeps its position and occurs once; a key not yet there is
// appended at the end.
void put(FinanceDraftForm& form, const QString& key, const QString& value)
{
    for (auto& [k, v] : form) {
        if (k == key) {
            v = value;
            return;
        }
    }
    form.emplace_back(key, value);
}

// The own party is the side that is us: payee for "INCOME", payer for every other type.
QString ownPartyOf(const QString& recordType)
{
    return recordType == kIncome ? QStringLiteral("payee") : QStringLiteral("payer");
}

// Builds a text key from a side and a part: "payee" and "bank_name" give "payee_bank_name".
QString key(const QString& party, const char* part)
{
    return party + u'_' + QLatin1String(part);
}

// Covers the six party fields that a flow itself carries. Another key, such as a bank name, yields
// an empty string instead of an error.
QString flowText(const FinanceFlow& flow, const QString& textKey)
{
    static const std::vector<std::pair<QString, QString FinanceFlow::*>> members{
        {QStringLiteral("payer_name"), &FinanceFlow::payerName},
        {QStringLiteral("payer_account"), &FinanceFlow::payerAccount},
        {QStringLiteral("payer_id"), &FinanceFlow::payerId},
        {QStringLiteral("payee_name"), &FinanceFlow::payeeName},
        {QStringLiteral("payee_account"), &FinanceFlow::payeeAccount},
        {QStringLiteral("payee_id"), &FinanceFlow::payeeId},
    };
    for (const auto& [k, member] : members) {
        if (k == textKey) {
            return flow.*member;
        }
    }
    return {};
}

} // namespace

// The full set of text fields. The constructor creates one entry per key, and `text()` throws for
// a key that is not listed, so a new text field has to be added here first.
const QStringList& FlowFormState::textKeys()
{
    static const QStringList keys{
        QStringLiteral("title"),         QStringLiteral("amount"),           QStringLiteral("paid_at"),
        QStringLiteral("payer_name"),    QStringLiteral("payer_account"),    QStringLiteral("payer_id"),
        QStringLiteral("payee_name"),    QStringLiteral("payee_account"),    QStringLiteral("payee_id"),
        QStringLiteral("payer_bank_name"), QStringLiteral("payee_bank_name"), QStringLiteral("channel_trans_no"),
        QStringLiteral("channel_refund_no"), QStringLiteral("remark"),
    };
    return keys;
}

const QStringList& FlowFormState::channels()
{
    static const QStringList codes{QStringLiteral("WXPAY"), QStringLiteral("ALIPAY"), kBank};
    return codes;
}

// Fills the text list with blanks only; the original's values do not reach the fields here. They
// come in through `apply()`, which takes them from the given form or from `initial()`.
FlowFormState::FlowFormState(QString recordType, std::optional<FinanceFlow> original, ClearField clearField)
    : recordType_(std::move(recordType)), original_(std::move(original)), clearField_(std::move(clearField))
{
    for (const QString& k : textKeys()) {
        texts_.append({k, QString()});
    }
}

QString FlowFormState::ownParty() const { return ownPartyOf(recordType_); }

QString FlowFormState::counterParty() const
{
    return recordType_ == kIncome ? QStringLiteral("payer") : QStringLiteral("payee");
}

// "payer_bank_name" gives "payer"; a key that belongs to no side, such as "title", gives an empty
// string.
QString FlowFormState::partyOf(const QString& textKey)
{
    if (textKey.startsWith(QStringLiteral("payer_"))) {
        return QStringLiteral("payer");
    }
    if (textKey.startsWith(QStringLiteral("payee_"))) {
        return QStringLiteral("payee");
    }
    return {};
}

// Throws on an unknown key, so a misspelt key fails at once instead of reading as blank. The
// reference points into the list and shows later edits.
const QString& FlowFormState::text(const QString& textKey) const
{
    for (const auto& [k, v] : texts_) {
        if (k == textKey) {
            return v;
        }
    }
    throw std::invalid_argument("unknown form text key");
}

QString& FlowFormState::textRef(const QString& textKey)
{
    for (auto& [k, v] : texts_) {
        if (k == textKey) {
            return v;
        }
    }
    throw std::invalid_argument("unknown form text key");
}

// Stores the value and nothing else. The clearing that an edit of a party field brings about is
// done by `partyTextChanged()`.
void FlowFormState::setText(const QString& textKey, const QString& value) { textRef(textKey) = value; }

// Passes the key to the callback, if one was given; the form's own values are not touched.
void FlowFormState::clearField(const QString& fieldKey) const
{
    if (clearField_) {
        clearField_(fieldKey);
    }
}

// Writes every text key and the category id even when blank, so that `apply()` restores an emptied
// field as empty instead of bringing back the initial value.
FinanceDraftForm FlowFormState::form() const
{
    FinanceDraftForm form;
    for (const auto& [k, v] : texts_) {
        form.emplace_back(k, v);
    }
    form.emplace_back(QStringLiteral("record_type"), recordType_);
    form.emplace_back(QStringLiteral("category_id"), categoryId_);
    form.emplace_back(QStringLiteral("channel"), channel_);
    form.emplace_back(QStringLiteral("reimbursement"), reimbursement_);
    form.emplace_back(QStringLiteral("tax"), tax_);
    form.emplace_back(QStringLiteral("invoice"), invoice_);
    // The last three keys are left out when unset, and `apply()` reads their absence as unset, not
    // as a reason to use the initial value.
    if (!categoryText_.isEmpty()) {
        form.emplace_back(QStringLiteral("category"), categoryText_);
    }
    if (!accountLabel_.isEmpty()) {
        form.emplace_back(QStringLiteral("account_label"), accountLabel_);
    }
    if (accountId_) {
        form.emplace_back(QStringLiteral("channel_account_id"), accountId_->value());
    }
    return form;
}

// Built on the first call and then cached. The record type is taken from the current state at that
// moment, so the baseline has to be built before the user changes the type.
const FinanceDraftForm& FlowFormState::initial()
{
    if (initial_) {
        return *initial_;
    }
    FinanceDraftForm form;
    for (const QString& k : textKeys()) {
        form.emplace_back(k, QString());
    }
    form.emplace_back(QStringLiteral("record_type"), recordType_);
    form.emplace_back(QStringLiteral("category_id"), QString());
    form.emplace_back(QStringLiteral("channel"), QString());
    form.emplace_back(QStringLiteral("reimbursement"), kPending);
    form.emplace_back(QStringLiteral("tax"), kPending);
    form.emplace_back(QStringLiteral("invoice"), kPending);
    if (original_) {
        const FinanceFlow& flow = *original_;
        put(form, QStringLiteral("title"), flow.title);
        put(form, QStringLiteral("amount"), flow.amount.yuan());
        put(form, QStringLiteral("paid_at"), financeFormTime(flow.paidAt));
        put(form, QStringLiteral("category_id"), flow.categoryId ? flow.categoryId->value() : QString());
        // Without a category id the code is kept as text, or the name if there is no code, so that
        // `restoreCategory()` can look it up once the tree is there.
        if (!flow.categoryId) {
            put(form, QStringLiteral("category"), flow.categoryCode.isEmpty() ? flow.categoryName : flow.categoryCode);
        }
        // The linked account's type takes precedence over the channel noted in the flow.
        put(form, QStringLiteral("channel"),
            flow.channelAccount ? flow.channelAccount->channelType : flow.paymentChannel);
        for (const char* k : {"payer_name", "payer_account", "payer_id", "payee_name", "payee_account", "payee_id"}) {
            put(form, QLatin1String(k), flowText(flow, QLatin1String(k)));
        }
        // Must come after the loop above, since the linked account's name, number and id replace
        // what the flow stored for its own side. The side follows the flow's record type, not the
        // form's current one.
        if (flow.channelAccount) {
            const FinanceChannelAccount& account = *flow.channelAccount;
            const QString own = ownPartyOf(flow.recordType);
            put(form, QStringLiteral("channel_account_id"), account.id.value());
            put(form, QStringLiteral("account_label"), account.label());
            put(form, key(own, "name"), account.accountName);
            put(form, key(own, "account"), account.displayNumber());
            put(form, key(own, "id"), account.accountNo);
        }
        put(form, QStringLiteral("reimbursement"), flow.reimbursementStatus);
        put(form, QStringLiteral("tax"), flow.taxStatus);
        put(form, QStringLiteral("invoice"), flow.invoiceStatus);
        put(form, QStringLiteral("channel_trans_no"), flow.channelTransNo);
        put(form, QStringLiteral("channel_refund_no"), flow.channelRefundNo);
        put(form, QStringLiteral("remark"), flow.remark);
    }
    initial_ = std::move(form);
    return *initial_;
}

QString FlowFormState::initialValue(const QString& formKey)
{
    return valueOf(initial(), formKey).value_or(QString());
}

// Replaces the whole state with a stored form. Most missing keys take their initial value, but the
// account label and account id do not: a form without them ends up with no linked account.
void FlowFormState::apply(const FinanceDraftForm& form)
{
    // The fallback is evaluated even when the key is present, so the baseline is already built
    // before the record type is overwritten below.
    const auto read = [&](const QString& formKey) { return valueOf(form, formKey).value_or(initialValue(formKey)); };
    for (auto& [k, v] : texts_) {
        v = read(k);
    }
    recordType_ = read(QStringLiteral("record_type"));
    categoryText_ = valueOf(form, QStringLiteral("category")).value_or(QString());
    // An explicit id wins, even an empty one. With only a category text the id is left blank so
    // the text can be resolved; the initial id is used only if the form has neither.
    if (const auto id = valueOf(form, QStringLiteral("category_id"))) {
        categoryId_ = *id;
    } else {
        categoryId_ = categoryText_.isEmpty() ? initialValue(QStringLiteral("category_id")) : QString();
    }
    // If the tree is still empty, the same step is run later by `categoriesLoaded()`.
    if (!categoryTree_.categoriesById().isEmpty()) {
        restoreCategory();
    }
    channel_ = read(QStringLiteral("channel"));
    // Bank flows carry no transaction numbers here, so numbers that came with the form are
    // dropped.
    if (channel_ == kBank) {
        clearTransaction();
    }
    const QString own = ownParty();
    const bool online = channel_ == QStringLiteral("ALIPAY") || channel_ == QStringLiteral("WXPAY");
    const auto ownAccount = valueOf(form, key(own, "account"));
    // `form()` writes both id keys every time, so the absence of both marks a form of the older
    // shape.
    if (online && !valueOf(form, QStringLiteral("payer_id")) && !valueOf(form, QStringLiteral("payee_id")) &&
        ownAccount && !ownAccount->isEmpty()) {
        // Drafts written before the number had a key of its own kept it in the account.
        const QString value = *ownAccount;
        bool moved = true;
        // The original tells what the old value meant. Say it holds account "a" and id "19": a
        // stored "a" stays the account, a stored "19" becomes the id and the account returns to
        // "a", and a stored "20" is moved to the id below. The comparison holds only while record
        // type and channel are unchanged.
        if (original_ && original_->recordType == recordType_ && original_->displayChannel() == channel_) {
            const QString flowAccount = flowText(*original_, key(own, "account"));
            const QString flowId = flowText(*original_, key(own, "id"));
            if (value == flowAccount) {
                moved = false;
            } else if (value == flowId) {
                textRef(key(own, "id")) = value;
                textRef(key(own, "account")) = flowAccount;
                moved = false;
            }
        }
        // A value not recognised from the original is taken as the number, and the account is left
        // blank so the same text does not stand in both fields.
        if (moved) {
            textRef(key(own, "id")) = value;
            textRef(key(own, "account")).clear();
        }
    }
    accountLabel_ = valueOf(form, QStringLiteral("account_label")).value_or(QString());
    const QString accountIdText = valueOf(form, QStringLiteral("channel_account_id")).value_or(QString());
    // Text that is no valid id leaves the form without a linked account.
    accountId_ = DomainId::isValid(accountIdText) ? std::optional<DomainId>(DomainId(accountIdText)) : std::nullopt;
    // Makes a prefill still under way stale; its late answer would otherwise overwrite the form
    // just applied.
    ++prefillGeneration_;
    prefilling_ = false;
    reimbursement_ = read(QStringLiteral("reimbursement"));
    tax_ = read(QStringLiteral("tax"));
    invoice_ = read(QStringLiteral("invoice"));
}

// Reconciles the category with the tree. A known code turns into an id, while an unknown code
// stays as text and is still shown and saved. An id that the tree lacks is cleared, unless it is
// the original's.
void FlowFormState::restoreCategory()
{
    if (categoryId_.isEmpty()) {
        if (const auto category = categoryTree_.byCode(categoryText_); category && !categoryText_.isEmpty()) {
            categoryId_ = category->id.value();
            categoryText_.clear();
        }
        return;
    }
    // The flow's own category survives even when the tree no longer lists it; otherwise merely
    // opening an old flow would lose it.
    if (original_ && original_->categoryId && original_->categoryId->value() == categoryId_) {
        return;
    }
    if (!DomainId::isValid(categoryId_) || !categoryTree_.byId(DomainId(categoryId_))) {
        categoryId_.clear();
        categoryText_.clear();
    }
}

// False means the answer belongs to an outdated request and nothing has changed. On success the
// pending category is resolved against the new tree at once.
bool FlowFormState::categoriesLoaded(int generation, FinanceCategoryTree tree)
{
    if (generation != categoryGeneration_) {
        return false;
    }
    categoryMessage_.reset();
    categoryTree_ = std::move(tree);
    restoreCategory();
    return true;
}

// Only the message is set; a tree loaded earlier stays usable.
bool FlowFormState::categoriesFailed(int generation, QString message)
{
    if (generation != categoryGeneration_) {
        return false;
    }
    categoryMessage_ = std::move(message);
    return true;
}

// Disabled accounts are not offered. A flow linked to one keeps its link, but `linkedChoice()`
// then finds nothing.
bool FlowFormState::accountsLoaded(int generation, const QList<FinanceChannelAccount>& accounts)
{
    if (generation != accountGeneration_) {
        return false;
    }
    accountChoices_.clear();
    for (const FinanceChannelAccount& account : accounts) {
        if (account.enabled) {
            accountChoices_.append(account);
        }
    }
    accountMessage_.reset();
    return true;
}

bool FlowFormState::accountsFailed(int generation, QString message)
{
    if (generation != accountGeneration_) {
        return false;
    }
    accountMessage_ = std::move(message);
    return true;
}

// Empties both numbers and also clears their field marks, as those would refer to values that are
// gone.
void FlowFormState::clearTransaction()
{
    textRef(QStringLiteral("channel_trans_no")).clear();
    textRef(QStringLiteral("channel_refund_no")).clear();
    clearField(QStringLiteral("channel_trans_no"));
    clearField(QStringLiteral("channel_refund_no"));
}

// Party texts stay on their sides unless an own account or number is involved; then the own side
// and the channel are reset, because the own side is about to switch. Returns false if the type is
// already the current one.
bool FlowFormState::chooseRecordType(const QString& type)
{
    if (type == recordType_) {
        return false;
    }
    if (!accountLabel_.isEmpty() || prefilling_ || !text(key(ownParty(), "id")).isEmpty()) {
        clearAccountSelection(true);
        setChannel(QString());
    }
    // Assigned last: `ownParty()` depends on it. Going from "INCOME" to "OUTCOME", the payee
    // fields are the ones to clear, and an earlier assignment would clear the payer's.
    recordType_ = type;
    return true;
}

// Accepts either the id of an offered account or a bare channel code. An empty result covers two
// cases: a code was chosen, or the id was unknown and nothing changed. With a returned account,
// the caller goes on to `beginPrefill()`.
std::optional<FinanceChannelAccount> FlowFormState::selectChannel(const QString& id)
{
    std::optional<FinanceChannelAccount> account;
    for (const FinanceChannelAccount& choice : accountChoices_) {
        if (choice.id.value() == id) {
            account = choice;
            break;
        }
    }
    if (!account && !channels().contains(id)) {
        return std::nullopt;
    }
    clearAccountSelection(true);
    setChannel(account ? account->channelType : id);
    accountMessage_.reset();
    // Set already here, so the form shows the account as being read before its request has
    // started.
    prefilling_ = account.has_value();
    return account;
}

// Unlinks the account and makes a running prefill stale by raising the generation. The own number
// goes in either case, since it belongs to the account; name, account and bank name go only with
// `clearParty`.
void FlowFormState::clearAccountSelection(bool clearParty)
{
    ++prefillGeneration_;
    prefilling_ = false;
    const QString own = ownParty();
    if (clearParty) {
        textRef(key(own, "name")).clear();
        textRef(key(own, "account")).clear();
        textRef(key(own, "bank_name")).clear();
    }
    textRef(key(own, "id")).clear();
    accountLabel_.clear();
    accountId_.reset();
}

// Numbers of both sides are dropped only on a real change, as they belong to the old channel. From
// "ALIPAY" to "BANK" the ids and transaction numbers go; from "BANK" to "WXPAY" the ids and bank
// names go; choosing "WXPAY" again keeps the ids.
void FlowFormState::setChannel(const QString& code)
{
    if (code != channel_) {
        textRef(QStringLiteral("payer_id")).clear();
        textRef(QStringLiteral("payee_id")).clear();
    }
    channel_ = code;
    if (code == kBank) {
        clearTransaction();
    } else {
        textRef(QStringLiteral("payer_bank_name")).clear();
        textRef(QStringLiteral("payee_bank_name")).clear();
    }
    for (const char* k : {"channel", "payer_account", "payer_id", "payee_account", "payee_id", "payer_bank_name",
                          "payee_bank_name"}) {
        clearField(QLatin1String(k));
    }
}

// Id and text are alternatives: choosing an id drops the unresolved text, which would otherwise
// linger as a second category.
void FlowFormState::setCategory(const QString& id)
{
    clearField(QStringLiteral("category"));
    categoryId_ = id;
    categoryText_.clear();
}

// The keys here end in "_status", unlike the form keys "tax" or "invoice". The shared "statuses"
// mark is cleared along with the single one, since a change to one status can settle an error over
// all three.
void FlowFormState::setStatus(const QString& statusKey, const QString& value)
{
    clearField(QStringLiteral("statuses"));
    clearField(statusKey);
    if (statusKey == QStringLiteral("invoice_status")) {
        invoice_ = value;
    } else if (statusKey == QStringLiteral("reimbursement_status")) {
        reimbursement_ = value;
    } else if (statusKey == QStringLiteral("tax_status")) {
        tax_ = value;
    } else {
        throw std::invalid_argument("unknown status key");
    }
}

// Returns the new generation, which the caller hands back with the answer. If it was 4, this
// request gets 5, and an answer still carrying 4 is ignored.
int FlowFormState::beginPrefill()
{
    prefilling_ = true;
    return ++prefillGeneration_;
}

// Compares the fresh answer with the account that was chosen. `Stale` and `Refused` leave the
// state untouched, so after a refusal the form still counts as reading until `prefillRefused()` is
// called with the same generation.
FlowFormState::PrefillOutcome FlowFormState::prefillAnswered(int generation, const FinanceChannelAccount& chosen,
                                                            const FinanceChannelAccount& answer)
{
    if (generation != prefillGeneration_) {
        return PrefillOutcome::Stale;
    }
    if (answer.channelType != chosen.channelType || !answer.enabled) {
        return PrefillOutcome::Refused;
    }
    prefilling_ = false;
    // Must precede `fillAccount()`, because switching the channel clears the ids and may clear the
    // bank names that are filled in next.
    if (answer.channelType != channel_) {
        setChannel(answer.channelType);
    }
    fillAccount(answer);
    return PrefillOutcome::Applied;
}

// Ends the reading state with the fixed text for a changed account. False means a newer selection
// has taken over and its state must not be disturbed.
bool FlowFormState::prefillRefused(int generation)
{
    if (generation != prefillGeneration_) {
        return false;
    }
    prefilling_ = false;
    accountMessage_ = accountChangedText;
    return true;
}

// Works like `prefillRefused()` but shows the caller's message.
bool FlowFormState::prefillFailed(int generation, QString message)
{
    if (generation != prefillGeneration_) {
        return false;
    }
    prefilling_ = false;
    accountMessage_ = std::move(message);
    return true;
}

// Overwrites the own side only; the counterparty is left as typed. The account field takes the
// display number, while the id takes the account number itself.
void FlowFormState::fillAccount(const FinanceChannelAccount& account)
{
    const QString own = ownParty();
    accountId_ = account.id;
    accountLabel_ = account.label();
    textRef(key(own, "name")) = account.accountName;
    textRef(key(own, "account")) = account.displayNumber();
    textRef(key(own, "id")) = account.accountNo;
    textRef(key(own, "bank_name")) = account.bankName;
}

// Empty both when nothing is linked and when the linked account is not among the offered choices,
// so an empty result does not prove that there is no link.
std::optional<FinanceChannelAccount> FlowFormState::linkedChoice() const
{
    if (!accountId_) {
        return std::nullopt;
    }
    for (const FinanceChannelAccount& choice : accountChoices_) {
        if (choice.id == *accountId_) {
            return choice;
        }
    }
    return std::nullopt;
}

// Applies the consequences of an edit. Typing on the own side during a prefill abandons it, so the
// answer cannot replace the typed text. A new counterparty account drops the old id: for "INCOME",
// editing "payer_account" clears "payer_id", while editing "payer_name" does not.
void FlowFormState::partyTextChanged(const QString& textKey)
{
    const QString party = partyOf(textKey);
    if (prefilling_ && party == ownParty()) {
        clearAccountSelection();
    } else if (textKey == key(counterParty(), "account")) {
        textRef(key(counterParty(), "id")).clear();
    }
}

// Follows the same rules as typing, for a picked pair. The prefill is abandoned first, so its
// clearing cannot wipe the picked values.
void FlowFormState::pickFlowAccount(const QString& party, const QString& name, const QString& account)
{
    if (party == ownParty() && prefilling_) {
        clearAccountSelection();
    }
    textRef(key(party, "name")) = name;
    textRef(key(party, "account")) = account;
    clearField(key(party, "name"));
    clearField(key(party, "account"));
    if (party == counterParty()) {
        textRef(key(party, "id")).clear();
    }
}

// The second condition keeps a refund number visible after the type or channel changes, so that no
// filled field goes into the draft unseen.
bool FlowFormState::showSubNo() const
{
    return (channel_ == QStringLiteral("ALIPAY") && recordType_ == QStringLiteral("OUTCOME")) ||
           !text(QStringLiteral("channel_refund_no")).isEmpty();
}

// With a linked account, only the own side's name and account are locked, as they come from that
// account.
bool FlowFormState::locked(const QString& textKey) const
{
    const QString own = ownParty();
    return linked() && (textKey == key(own, "name") || textKey == key(own, "account"));
}

// Order matters: while an account is being read its channel is already set, so checking the
// channel first would hide the reading text.
QString FlowFormState::channelValue() const
{
    if (prefilling_) {
        return readingAccountText;
    }
    if (!accountLabel_.isEmpty()) {
        return accountLabel_;
    }
    if (!channel_.isEmpty()) {
        return financeChannelLabel(channel_);
    }
    return QStringLiteral("请选择");
}

// Looks for the path label in the tree, such as "A > B". The original's category may be missing
// there and then shows its stored name; another id without a label gets a neutral text, and
// without an id the unresolved text is shown.
QString FlowFormState::categoryValueLabel() const
{
    if (!categoryId_.isEmpty()) {
        for (const auto& [id, label] : categoryTree_.optionsById(std::nullopt, QStringLiteral(" > "))) {
            if (id == categoryId_) {
                return label;
            }
        }
        if (original_ && original_->categoryId && original_->categoryId->value() == categoryId_) {
            return original_->categoryName;
        }
        return QStringLiteral("已选分类");
    }
    return categoryText_.isEmpty() ? QStringLiteral("请选择分类") : categoryText_;
}

std::optional<DomainId> FlowFormState::draftCategoryId() const
{
    return DomainId::isValid(categoryId_) ? std::optional<DomainId>(DomainId(categoryId_)) : std::nullopt;
}

// Copies the current state without validating it; amount and time go in as typed. The category
// code comes from the tree, then from the original if the id is still its own, and otherwise from
// the unresolved text.
FinanceFlowDraft FlowFormState::draft(const std::function<QString(const FinanceProofKind&)>& proofIds) const
{
    const std::optional<DomainId> id = draftCategoryId();
    QString category = categoryText_;
    if (id) {
        if (const auto held = categoryTree_.byId(*id)) {
            category = held->code;
        } else if (original_ && original_->categoryId == id) {
            category = original_->categoryCode;
        }
    }
    FinanceFlowDraft d;
    d.recordType = recordType_;
    d.categoryCode = category;
    d.channel = channel_;
    d.title = text(QStringLiteral("title"));
    d.amount = text(QStringLiteral("amount"));
    d.paidAt = text(QStringLiteral("paid_at"));
    d.payerName = text(QStringLiteral("payer_name"));
    d.payerAccount = text(QStringLiteral("payer_account"));
    d.payerId = text(QStringLiteral("payer_id"));
    d.payeeName = text(QStringLiteral("payee_name"));
    d.payeeAccount = text(QStringLiteral("payee_account"));
    d.payeeId = text(QStringLiteral("payee_id"));
    // The bank names live in the form and the draft only.
    d.reimbursementStatus = reimbursement_;
    d.taxStatus = tax_;
    d.invoiceStatus = invoice_;
    // Without a callback the proof ids keep the draft's default values.
    if (proofIds) {
        d.invoiceProofIds = proofIds(FinanceProofKind::invoice());
        d.paymentProofIds = proofIds(FinanceProofKind::payment());
        d.reimbursementProofIds = proofIds(FinanceProofKind::reimbursement());
    }
    d.channelTransNo = text(QStringLiteral("channel_trans_no"));
    d.channelRefundNo = text(QStringLiteral("channel_refund_no"));
    d.remark = text(QStringLiteral("remark"));
    d.categoryId = id;
    d.channelAccountId = accountId_;
    return d;
}

// Gives the pairs in the order payer, payee. The own side is skipped when a channel account is
// chosen, as its data comes from that account and was not typed. Blank pairs are not filtered out.
QList<FlowAccountEntry> FlowFormState::flowAccountEntries() const
{
    QList<FlowAccountEntry> entries;
    for (const QString& party : {QStringLiteral("payer"), QStringLiteral("payee")}) {
        if (party == ownParty() && !accountLabel_.isEmpty()) {
            continue;
        }
        entries.append({text(key(party, "account")).trimmed(), text(key(party, "name")).trimmed()});
    }
    return entries;
}

// A missing id has no cell of its own here, so its error appears at the account of the same side:
// an error on "payee_id" turns into a hint at "payee_account". An error of the cell itself goes
// first.
std::optional<QString> FlowFormState::partyCellError(
    const QString& textKey, const std::function<std::optional<QString>(const QString&)>& error)
{
    if (auto own = error(textKey)) {
        return own;
    }
    if (!textKey.endsWith(QStringLiteral("_account"))) {
        return std::nullopt;
    }
    const QString party = partyOf(textKey);
    if (!error(key(party, "id"))) {
        return std::nullopt;
    }
    return QStringLiteral("缺少") + (party == QStringLiteral("payer") ? QStringLiteral("付款方") : QStringLiteral("收款方")) +
           QStringLiteral("商户号，请在支付渠道中选择本方渠道账号");
}

// The invoice cell also carries the error that concerns the statuses as a whole, but its own error
// takes precedence.
std::optional<QString> FlowFormState::invoiceStatusError(
    const std::function<std::optional<QString>(const QString&)>& error)
{
    if (auto own = error(QStringLiteral("invoice_status"))) {
        return own;
    }
    return error(QStringLiteral("statuses"));
}

// Decides what an edit leaves in the field: the masked text if the formatter gives one, else the
// new text if it is allowed, else the old text. The prefix test lets the user delete from the end,
// so "2024-05" may shrink to "2024-0", and down to nothing.
QString financeTimeEdit(const QString& before, const QString& after)
{
    if (auto masked = autoFormatFinanceTime(before, after)) {
        return *masked;
    }
    if (financeFormTimeInput().match(after).hasMatch() || before.startsWith(after)) {
        return after;
    }
    return before;
}

// An empty result means that completion would change nothing, so the caller can leave the field
// alone.
std::optional<QString> completedFinanceTime(const QString& text)
{
    const QString completed = completeFinanceFormTime(text);
    if (completed == text) {
        return std::nullopt;
    }
    return completed;
}

// Starts the picker at the typed time only if it parses, lies in 2000 or later in display time,
// and is not in the future. In all other cases it starts at `now`; a parse exception is expected
// for half-typed text and is therefore swallowed.
Instant financeTimePickerStart(const QString& text, Instant now)
{
    try {
        const Instant parsed = parseFinanceFormTime(text);
        if (foundation::AppTime::toDisplay(parsed).wall.year >= 2000 && parsed <= now) {
            return parsed;
        }
    } catch (const std::exception&) {
    }
    return now;
}

// Pads each time part to two digits, so 9:05:00 becomes "09:05:00". The fields are used as they
// are, with no change of time zone.
QString financePickedTime(const foundation::WallTime& value)
{
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return financeDate(value) + u' ' + two(value.hour) + u':' + two(value.minute) + u':' + two(value.second);
}

} // namespace finance
