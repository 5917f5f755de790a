#pragma once

// The payment-channel accounts screen: the table of accounts with a status
// switch per row, "新增账号", and the side drawer that creates, edits or
// shows one account.

#include "finance/view_models/catalogues/finance_channel_accounts_view_model.h"
#include "foundation/core/file_pickers.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace foundation {
class ActionButton;
class AppSpinner;
class InputErrorText;
class ManagementTable;
class ResourceBody;
} // namespace foundation

namespace finance {

class AccountDrawer;
class AccountEditor;

// One account in the drawer: loads it through the model's cache, then shows its editor.
class AccountDetail : public QWidget {
    Q_OBJECT
public:
    AccountDetail(DomainId id, FinanceChannelAccountsViewModel* model, std::function<void()> onClose,
                  foundation::PickFile pickCredential, QWidget* parent = nullptr);

    const DomainId& id() const noexcept { return id_; }
    AccountEditor* editor() const noexcept { return editor_; }

private:
    QCoro::Task<void> load();

    DomainId id_;
    QPointer<FinanceChannelAccountsViewModel> model_;
    std::function<void()> onClose_;
    foundation::PickFile pickCredential_;
    std::uint64_t attempt_ = 0;
    foundation::AppSpinner* spinner_ = nullptr;
    QWidget* failure_ = nullptr;
    foundation::InputErrorText* failureText_ = nullptr;
    foundation::ActionButton* retry_ = nullptr;
    AccountEditor* editor_ = nullptr;
};

class FinanceChannelAccountsView : public QWidget {
    Q_OBJECT
public:
    FinanceChannelAccountsView(FinanceChannelAccountsViewModel* model, QWidget* title = nullptr,
                               foundation::PickFile pickCredential = {}, QWidget* parent = nullptr);
    ~FinanceChannelAccountsView() override;

    foundation::ManagementTable* table() const noexcept { return table_; }
    AccountDrawer* drawer() const;
    const std::optional<DomainId>& openedId() const noexcept { return openedId_; }

    // Opens the drawer for an account, or for a new one.
    void _openAccount(std::optional<DomainId> id);
    void _closeDrawer();

private:
    bool busy() const;
    QWidget* build(const QList<FinanceChannelAccount>& accounts, QWidget* previous);
    void syncTable();
    QWidget* cell(int row, int column, QWidget* previous);
    void syncActions();

    QPointer<FinanceChannelAccountsViewModel> model_;
    foundation::PickFile pickCredential_;
    foundation::ResourceBody* body_ = nullptr;
    foundation::ActionButton* create_ = nullptr;
    QWidget* content_ = nullptr;
    foundation::ManagementTable* table_ = nullptr;
    QLabel* empty_ = nullptr;
    QList<FinanceChannelAccount> accounts_;
    std::optional<DomainId> openedId_;
    QPointer<AccountDrawer> drawer_;
};

} // namespace finance
