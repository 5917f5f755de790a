#pragma once

// The side drawer around an account editor: its title, a close button that
// hides while the accounts view model runs a change, and the content.

#include "finance/view_models/catalogues/finance_channel_accounts_view_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace foundation {
class AppButton;
}

namespace finance {

class AccountDrawer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;
    // The veil over the page behind it.
    static constexpr qreal kVeilOpacity = 0.3;

    AccountDrawer(const QString& title, FinanceChannelAccountsViewModel* model, std::function<void()> onClose,
                  QWidget* child, QWidget* parent = nullptr);

    foundation::AppButton* closeButton() const noexcept { return close_; }
    QWidget* child() const noexcept { return child_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    QPointer<FinanceChannelAccountsViewModel> model_;
    std::function<void()> onClose_;
    foundation::AppButton* close_ = nullptr;
    QWidget* child_;
};

} // namespace finance
