#pragma once

#include "finance/models/finance_channel_account.h"
#include "foundation/core/picked_file.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace finance {

// The unsaved bill-sync edits of one account: the identifying values, the
// credential files picked or removed and the two switches. Picked files stay
// in memory only, until the save sends them.
class PaymentSyncEditor {
public:
    using Files = std::vector<std::pair<QString, foundation::PickedFile>>;  // credential key → file, in pick order

    explicit PaymentSyncEditor(const PaymentSyncChannel* channel);

    const PaymentSyncChannel* channel() const noexcept { return channel_; }
    const std::vector<PaymentSyncFieldGroup>& groups() const;
    const std::optional<PaymentSyncAccount>& account() const noexcept { return account_; }

    void reset(std::optional<PaymentSyncAccount> account);
    void pick(const QString& key, foundation::PickedFile file);
    void remove(const QString& key);
    void undo(const QString& key);
    // The switches as loaded while the configuration is complete, else off.
    void _restoreSwitches();

    QString value(const QString& field) const;
    void setValue(const QString& field, QString value);
    bool autoSync() const noexcept { return autoSync_; }
    bool autoReceipt() const noexcept { return autoReceipt_; }
    // The editor turns auto-sync off after a refused credential check.
    void setAutoSync(bool on) { autoSync_ = on; }
    void setAutoReceipt(bool on) { autoReceipt_ = on; }
    const Files& files() const noexcept { return files_; }
    const QStringList& removed() const noexcept { return removed_; }
    bool picked(const QString& key) const;
    bool isRemoved(const QString& key) const { return removed_.contains(key); }

    QString saved(const PaymentSyncFieldGroup& group) const;
    bool uploaded(const QString& key) const;

    std::optional<QString> validationError() const;
    bool ready() const;
    bool changed() const;
    // The JSON part of the save; none takes the editor's own switch.
    Json payload(std::optional<bool> autoReceipt, std::optional<bool> autoSync) const;

private:
    bool isAlipay() const;
    bool valueChanged(const PaymentSyncFieldGroup& group) const;

    const PaymentSyncChannel* channel_;
    std::vector<std::pair<QString, QString>> values_;  // field → value
    Files files_;
    QStringList removed_;  // in the order of removal
    std::optional<PaymentSyncAccount> account_;
    bool autoSync_ = false;
    bool autoReceipt_ = false;
};

} // namespace finance
