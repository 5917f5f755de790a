/*
 * Drives the status switch of a table row and the feedback after its action. sync() maps a row's
 * status to switch value, label and spoken text, and installs a handler that passes the toggle to
 * launch(), which starts it as a detached coroutine. runSwitchAction() awaits such an action and
 * shows a short success toast.
 */
#include "tenancy/ui/core/management_status.h"

#include "foundation/core/resource_view_model.h"
#include "foundation/ui/feedback/app_toast.h"

#include <QPointer>

#include <chrono>

namespace tenancy {

namespace {

// Keeps the running toggles alive until they finish: a switch rebuilt or
// removed meanwhile must not end the action it started.
void launch(ManagementStatus::Toggle toggle)
{
    // The toggle is a parameter, not a capture: parameters are moved into the coroutine frame,
    // while captures would die with this temporary lambda at the first suspension.
    [](ManagementStatus::Toggle run) -> QCoro::Task<void> {
        try {
            co_await run();
        } catch (...) {
            // The action's view model turns failures into its error text.
        }
    }(std::move(toggle));
}

} // namespace

ManagementStatus::ManagementStatus(QWidget* parent) : LabeledSwitch(parent) {}

// Deletion wins over status, so "ENABLED" with deleted set gives "已注销"; a status other than
// "ENABLED" reads "禁用".
QString ManagementStatus::labelFor(const QString& status, bool deleted)
{
    if (deleted) {
        return QStringLiteral("已注销");
    }
    return status == QLatin1String("ENABLED") ? QStringLiteral("启用") : QStringLiteral("禁用");
}

void ManagementStatus::sync(const QString& status, const QString& name, bool deleted, Toggle onToggle)
{
    const QString label = labelFor(status, deleted);
    setValue(status == QLatin1String("ENABLED"));
    setLabel(label);
    setSemanticsLabel(name + QStringLiteral("状态：") + label);
    if (onToggle) {
        setOnChanged([toggle = std::move(onToggle)](bool) { launch(toggle); });
    } else {
        setOnChanged({});
    }
}

QCoro::Task<void> runSwitchAction(QWidget* context, std::function<QCoro::Task<bool>()> action,
                                  const foundation::ResourceViewModelBase* viewModel, QString successText)
{
    const QPointer<foundation::AppToastHost> host(foundation::AppToastHost::above(context));
    const QPointer<const foundation::ResourceViewModelBase> model(viewModel);
    const bool done = co_await action();
    // A view model that is null or already destroyed counts as having no error.
    if (done && host && (!model || !model->error())) {
        foundation::AppToast::success(host, successText, std::chrono::milliseconds(800));
    }
}

} // namespace tenancy
