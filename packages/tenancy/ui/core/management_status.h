#pragma once

#include "foundation/ui/button/labeled_switch.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace foundation {
class ResourceViewModelBase;
}

namespace tenancy {

// The status cell of a table row. The switch shows the row's status; a flip
// runs `onToggle`, which decides the new status, and the switch keeps showing
// the row as it is until the screen syncs a changed row.
class ManagementStatus : public foundation::LabeledSwitch {
    Q_OBJECT
public:
    using Toggle = std::function<QCoro::Task<void>()>;

    explicit ManagementStatus(QWidget* parent = nullptr);

    // Re-syncs in place. None for `onToggle` makes the switch inert.
    void sync(const QString& status, const QString& name, bool deleted, Toggle onToggle);

    // "已注销", "启用" or "禁用".
    static QString labelFor(const QString& status, bool deleted);
};

// Runs one switch or binding action and, when it answered true and left no
// error in the view model, shows `successText` for 800 ms. The toast host is
// taken before the action runs, so a row rebuilt meanwhile does not lose it.
QCoro::Task<void> runSwitchAction(QWidget* context, std::function<QCoro::Task<bool>()> action,
                                  const foundation::ResourceViewModelBase* viewModel, QString successText);

} // namespace tenancy
