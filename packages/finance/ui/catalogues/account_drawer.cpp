/*
 * Frames an editor widget with a title bar, a divider and a themed background. The constructor
 * builds the header and takes over the child; from then on each change signal of the view model
 * runs sync(), which decides whether the close button shows. Closing itself is left to the
 * callback given by the owner.
 */
#include "finance/ui/catalogues/account_drawer.h"

#include "foundation/ui/layout/divider_line.h"
#include "foundation/ui/dialog/dialog_controls.h"
#include "foundation/ui/theme/app_theme.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace finance {

AccountDrawer::AccountDrawer(const QString& title, FinanceChannelAccountsViewModel* model,
                             std::function<void()> onClose, QWidget* child, QWidget* parent)
    : QWidget(parent), model_(model), onClose_(std::move(onClose)), child_(child)
{
    setObjectName(QStringLiteral("channel-account-drawer"));
    setAccessibleName(title);
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* titleLabel = foundation::AppDialogHeader::titleText(title);
    titleLabel->setObjectName(QStringLiteral("channel-account-drawer-title"));
    titleLabel->setFont(foundation::AppTheme::forWidget(this).titleLargeFont());
    auto* header = new foundation::AppDialogHeader(titleLabel, nullptr, [this] {
        if (onClose_) {
            // The callback may delete the drawer and onClose_ with it, so a local copy is what
            // runs.
            const auto close = onClose_;
            close();
        }
    }, this);
    header->setContentsMargins(20, 12, 12, 12);
    close_ = header->closeButton();
    close_->setObjectName(QStringLiteral("channel-account-drawer-close"));
    layout->addWidget(header);
    auto* rule = new foundation::DividerLine(this);
    layout->addWidget(rule);
    // The child gets the height left under the header. Without one, the stretch keeps the header
    // at the top.
    if (child_ != nullptr) {
        child_->setParent(this);
        layout->addWidget(child_, 1);
    } else {
        layout->addStretch(1);
    }
    if (model != nullptr) {
        connect(model, &foundation::DisposeGuard::changed, this, &AccountDrawer::sync);
    }
    sync();
}

// model_ is a QPointer: with no model, or one already destroyed, the close button stays visible.
void AccountDrawer::sync()
{
    // Closing mid-change would leave the user without its outcome.
    close_->setVisible(!(model_ && model_->mutating()));
}

void AccountDrawer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), foundation::AppTheme::forWidget(this).dialogBackground());
}

} // namespace finance
