/*
 * Holds the unsaved state of one bill-sync form: field texts, newly picked files, saved files
 * marked for removal and two automatic switches. reset() fills it from a saved account, edits
 * change it in memory only, and payload() with files() yields what is to be sent. Validation
 * compares the texts with the saved ones, because credentials already uploaded count only for the
 * value they were saved with.
 */
#include "finance/view_models/catalogues/payment_sync_editor.h"

#include <algorithm>

namespace finance {

// The channel is not copied, so it must outlive the editor. Null is allowed and gives a form
// without fields.
PaymentSyncEditor::PaymentSyncEditor(const PaymentSyncChannel* channel) : channel_(channel) {}

const std::vector<PaymentSyncFieldGroup>& PaymentSyncEditor::groups() const
{
    // Returned by reference, so the empty case needs an object that stays alive.
    static const std::vector<PaymentSyncFieldGroup> none;
    return channel_ != nullptr ? channel_->fields : none;
}

bool PaymentSyncEditor::isAlipay() const
{
    return channel_ != nullptr && channel_->code == PaymentSyncChannel::alipay().code;
}

void PaymentSyncEditor::reset(std::optional<PaymentSyncAccount> account)
{
    // Set first, as saved() reads it while the values are filled. The switches come last, since
    // ready() checks those values.
    account_ = std::move(account);
    files_.clear();
    removed_.clear();
    values_.clear();
    for (const PaymentSyncFieldGroup& group : groups()) {
        values_.emplace_back(group.field, saved(group));
    }
    _restoreSwitches();
}

void PaymentSyncEditor::_restoreSwitches()
{
    // Saved switches come back only for a complete form; otherwise both are off.
    if (ready() && account_) {
        autoSync_ = account_->autoSync;
        autoReceipt_ = account_->autoReceipt;
    } else {
        autoSync_ = false;
        autoReceipt_ = false;
    }
}

QString PaymentSyncEditor::value(const QString& field) const
{
    for (const auto& [name, text] : values_) {
        if (name == field) {
            return text;
        }
    }
    return {};
}

void PaymentSyncEditor::setValue(const QString& field, QString value)
{
    for (auto& [name, text] : values_) {
        if (name == field) {
            text = std::move(value);
            return;
        }
    }
    values_.emplace_back(field, std::move(value));
}

bool PaymentSyncEditor::picked(const QString& key) const
{
    return std::any_of(files_.begin(), files_.end(), [&key](const auto& entry) { return entry.first == key; });
}

void PaymentSyncEditor::pick(const QString& key, foundation::PickedFile file)
{
    // A key is either picked or marked for removal, not both; remove() keeps the same rule from
    // its side.
    removed_.removeAll(key);
    for (auto& [name, held] : files_) {
        if (name == key) {
            held = std::move(file);
            return;
        }
    }
    files_.emplace_back(key, std::move(file));
}

void PaymentSyncEditor::remove(const QString& key)
{
    std::erase_if(files_, [&key](const auto& entry) { return entry.first == key; });
    // Only a file the server holds needs a removal mark. One that was merely picked is just
    // dropped.
    if (uploaded(key) && !removed_.contains(key)) {
        removed_.append(key);
    }
    // The saved switches no longer describe what would be saved.
    autoSync_ = false;
    autoReceipt_ = false;
}

void PaymentSyncEditor::undo(const QString& key)
{
    removed_.removeAll(key);
    // With another key still marked for removal, ready() is false and the switches stay off.
    if (files_.empty()) {
        _restoreSwitches();
    }
}

QString PaymentSyncEditor::saved(const PaymentSyncFieldGroup& group) const
{
    return account_ ? group.savedValueOf(*account_) : QString();
}

bool PaymentSyncEditor::uploaded(const QString& key) const
{
    return account_ && account_->configuredFiles.contains(key);
}

bool PaymentSyncEditor::valueChanged(const PaymentSyncFieldGroup& group) const
{
    return value(group.field) != saved(group);
}

std::optional<QString> PaymentSyncEditor::validationError() const
{
    for (const PaymentSyncFieldGroup& group : groups()) {
        // Checked for unchanged values too, so a saved value that does not fit the pattern is also
        // reported.
        if (!group.pattern.match(value(group.field)).hasMatch()) {
            return channel_->validationMessage;
        }
        if (!valueChanged(group)) {
            continue;
        }
        const bool anyUploaded = std::any_of(group.files.begin(), group.files.end(),
                                             [this](const auto& file) { return uploaded(file.first); });
        // Without saved files nothing can belong to an old value; files that are simply missing
        // are left to ready().
        if (!anyUploaded) {
            continue;
        }
        // A new identity needs its own credentials: the saved ones belong to the old one.
        if (group.files.size() > 1 && !std::all_of(group.files.begin(), group.files.end(),
                                                   [this](const auto& file) { return picked(file.first); })) {
            return QStringLiteral("请同时选择四份凭证文件");
        }
        for (const auto& [key, label] : group.files) {
            // Reached with something to report only for a single-file group. A file marked for
            // removal gives no message here, yet ready() still refuses the form.
            if (uploaded(key) && !picked(key) && !isRemoved(key)) {
                return QStringLiteral("更换") + group.label + QStringLiteral("时请同时上传配套的") + label;
            }
        }
    }
    return std::nullopt;
}

bool PaymentSyncEditor::ready() const
{
    if (channel_ == nullptr || validationError()) {
        return false;
    }
    for (const PaymentSyncFieldGroup& group : groups()) {
        for (const auto& [key, label] : group.files) {
            if (isRemoved(key)) {
                return false;
            }
            // A file counts when picked now, or when saved and the group's value is unchanged.
            // Editing the value therefore makes a saved file insufficient until a new one is
            // picked.
            if (!picked(key) && !(uploaded(key) && !valueChanged(group))) {
                return false;
            }
        }
    }
    return true;
}

bool PaymentSyncEditor::changed() const
{
    if (!files_.empty() || !removed_.isEmpty()) {
        return true;
    }
    for (const PaymentSyncFieldGroup& group : groups()) {
        if (valueChanged(group)) {
            return true;
        }
    }
    // Without a saved account both switches compare against off.
    const bool savedSync = account_ && account_->autoSync;
    const bool savedReceipt = account_ && account_->autoReceipt;
    return autoSync_ != savedSync || autoReceipt_ != savedReceipt;
}

Json PaymentSyncEditor::payload(std::optional<bool> autoReceipt, std::optional<bool> autoSync) const
{
    Json body = Json::object();
    if (isAlipay() && account_) {
        body["config_id"] = account_->id.value().toStdString();
    }
    for (const PaymentSyncFieldGroup& group : groups()) {
        body[group.field.toStdString()] = value(group.field).toStdString();
    }
    // An incomplete form never turns a switch on: autoSync given as true with one credential
    // removed is sent as false.
    const bool complete = ready();
    body["auto_sync"] = autoSync.value_or(autoSync_) && complete;
    if (isAlipay()) {
        body["auto_receipt"] = autoReceipt.value_or(autoReceipt_) && complete;
    }
    if (!removed_.isEmpty()) {
        Json keys = Json::array();
        for (const QString& key : removed_) {
            keys.push_back(key.toStdString());
        }
        body["removed_credentials"] = std::move(keys);
    }
    return body;
}

} // namespace finance
