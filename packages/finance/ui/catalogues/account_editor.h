#pragma once

// The form inside the account drawer: creates an account (also one read off
// a ledger flow), shows or edits an existing one, switches the payout mark,
// and edits the bill-sync configuration of an Alipay or WeChat Pay account.
// All server work goes through the accounts view model.

#include "finance/view_models/catalogues/finance_channel_accounts_view_model.h"
#include "foundation/core/file_pickers.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace foundation {
class AppButton;
class AppSpinner;
class AppSwitch;
class AppTextField;
class DialogActionButton;
class InputErrorText;
} // namespace foundation

namespace finance {

class Choice;
class CredentialField;

// A label column beside the control when the row is wide enough, above it otherwise.
class AccountFormRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kControlRoom = 236;

    AccountFormRow(const QString& label, bool required, QWidget* control, QWidget* parent = nullptr);

    void setLabel(const QString& label, bool required);
    void setLabelWidth(int width);
    bool besideControl() const noexcept { return beside_; }
    QLabel* label() const noexcept { return label_; }
    QWidget* control() const noexcept { return control_; }
    // Space under the control (a note).
    QVBoxLayout* below() const noexcept { return below_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    QLabel* label_;
    QWidget* control_;
    QVBoxLayout* below_;
    int labelWidth_ = 104;
    bool beside_ = true;
    QString text_;
    bool required_ = false;
};

class AccountEditor : public QWidget {
    Q_OBJECT
public:
    // The account fields in their order.
    enum Field { ShortName, AccountName, AccountNo, LoginAccount, BankName, Mobile, HolderName, FieldCount };
    static const std::array<const char*, FieldCount> kFieldKeys;

    AccountEditor(FinanceChannelAccountsViewModel* model, std::function<void()> onClose,
                  foundation::PickFile pickCredential = {}, std::optional<FinanceChannelAccount> account = std::nullopt,
                  std::optional<FinanceFlowSummary> sourceFlow = std::nullopt, QWidget* parent = nullptr);
    ~AccountEditor() override;

    // Derived state, as the form shows it now.
    bool showSync() const;
    bool editable() const;
    bool configured() const;
    bool syncEditable() const;
    bool syncChanged() const;

    const std::optional<QString>& error() const noexcept { return error_; }
    const std::optional<QString>& channel() const noexcept { return channel_; }
    bool saving() const noexcept { return saving_; }
    bool verifying() const noexcept { return verifying_; }
    bool syncLoading() const noexcept { return syncLoading_; }
    bool paymentAccount() const noexcept { return paymentAccount_; }
    const std::optional<FinanceChannelAccount>& initial() const noexcept { return initial_; }
    const PaymentSyncEditor& syncEditor() const noexcept { return bill_; }

    // The button's save, or a switch's (autoSync or autoReceipt given).
    QCoro::Task<void> save(std::optional<bool> autoSync = std::nullopt, std::optional<bool> autoReceipt = std::nullopt);
    // Reads the bill-sync configuration again; whether a configuration was found.
    QCoro::Task<bool> loadConfig();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct SyncGroupWidgets {
        AccountFormRow* row = nullptr;
        foundation::AppTextField* input = nullptr;
        std::vector<std::pair<AccountFormRow*, CredentialField*>> files;
    };

    bool mayEditConfig() const;
    QString prompt(Field field) const;
    bool fieldsChanged() const;
    Json accountBody() const;
    bool validateForm();
    void chooseType(const QString& code);
    QCoro::Task<void> pickFile(QString key);
    QCoro::Task<void> switchPayout(bool value);
    void styleNotice();
    void sync();
    void syncFields();
    void syncBill();

    QPointer<FinanceChannelAccountsViewModel> model_;
    std::function<void()> onClose_;
    foundation::PickFile pickCredential_;
    std::optional<FinanceFlowSummary> sourceFlow_;

    std::optional<FinanceChannelAccount> initial_;
    std::optional<QString> channel_;
    std::optional<QString> channelVersion_;
    bool paymentAccount_ = false;
    std::array<std::optional<QString>, FieldCount> originalFields_;
    PaymentSyncEditor bill_;

    std::optional<QString> error_;
    std::optional<QString> syncError_;
    bool saving_ = false;
    bool picking_ = false;
    bool syncLoading_ = false;
    bool verifying_ = false;
    bool typeChecked_ = false;

    QWidget* notice_ = nullptr;
    QLabel* lock_ = nullptr;
    QLabel* noticeText_ = nullptr;
    Choice* type_ = nullptr;
    AccountFormRow* typeRow_ = nullptr;
    std::array<foundation::AppTextField*, FieldCount> fields_{};
    std::array<AccountFormRow*, FieldCount> fieldRows_{};
    foundation::AppButton* copyName_ = nullptr;
    QWidget* syncSection_ = nullptr;
    QProgressBar* syncProgress_ = nullptr;
    QWidget* syncFailure_ = nullptr;
    foundation::InputErrorText* syncErrorText_ = nullptr;
    foundation::AppButton* syncRetry_ = nullptr;
    QWidget* syncBody_ = nullptr;
    std::vector<SyncGroupWidgets> groups_;
    AccountFormRow* autoSyncRow_ = nullptr;
    foundation::AppSwitch* autoSync_ = nullptr;
    foundation::AppSpinner* verifyingSpinner_ = nullptr;
    foundation::InputErrorText* credentialNote_ = nullptr;
    AccountFormRow* autoReceiptRow_ = nullptr;
    foundation::AppSwitch* autoReceipt_ = nullptr;
    AccountFormRow* paymentRow_ = nullptr;
    foundation::AppSwitch* payment_ = nullptr;
    foundation::InputErrorText* errorLine_ = nullptr;
    QWidget* footer_ = nullptr;
    foundation::DialogActionButton* saveButton_ = nullptr;
    QList<AccountFormRow*> rows_;
};

} // namespace finance
