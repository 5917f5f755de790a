#pragma once

#include "tenancy/view_models/users/user_editor_view_model.h"
#include "tenancy/view_models/users/users_view_model.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tenancy {

// Footer actions of an existing account, given the editor's form; built once,
// re-synced with "busy".
struct StaffEditorActions {
    std::function<QList<QWidget*>(UserEditorViewModel* editor)> build;
    std::function<void(const QList<QWidget*>& actions, bool busy)> sync;
};

// Opens the staff account editor over `editor` and waits until it closes.
QCoro::Task<void> showStaffAccountEditor(QWidget* context, UserEditorViewModel* editor,
                                         std::optional<StaffEditorActions> actions = std::nullopt);

} // namespace tenancy
