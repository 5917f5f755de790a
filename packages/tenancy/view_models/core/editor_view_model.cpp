/*
 * Runs a form's save or another action as one guarded coroutine and turns its exception into state
 * the form can show. Both public entry points end in run, which claims operation_, clears the old
 * messages, notifies, awaits the action and sorts a failure into fieldErrors_ or error_. The keys
 * given to setFieldKeys must be in place before a failure arrives, since they decide where it is
 * shown.
 */
#include "tenancy/view_models/core/editor_view_model.h"

#include "foundation/core/api_failure.h"
#include "foundation/core/validation.h"

#include <QPointer>

#include <exception>

namespace tenancy {

QString editorValue(const EditorValues& values, const QString& key)
{
    // The first match wins when a key occurs twice. A missing key yields a null string, which
    // isEmpty() cannot tell from a text left empty.
    for (const auto& [k, v] : values) {
        if (k == key) {
            return v;
        }
    }
    return QString();
}

EditorViewModel::EditorViewModel(Submit onSubmit, QObject* parent) : DisposeGuard(parent), onSubmit_(std::move(onSubmit))
{
}

QCoro::Task<bool> EditorViewModel::submit(EditorValues values)
{
    // The closure captures this copy and not the view model, so the callback stays usable if the
    // view model goes away during the wait.
    Submit submit = onSubmit_;
    // coroutine-closure: kept alive by run
    co_return co_await run(EditorOperation::save, [submit, values]() -> QCoro::Task<void> {
        if (submit) {
            co_await submit(values);
        }
    });
}

QCoro::Task<bool> EditorViewModel::runAction(Action action)
{
    co_return co_await run(EditorOperation::action, std::move(action));
}

QCoro::Task<bool> EditorViewModel::run(EditorOperation operation, Action action)
{
    // No wait lies between this check and the claim below, so a call made by a listener or during
    // the action's wait finds operation_ set and gets false.
    if (operation_ || disposed()) {
        co_return false;
    }
    operation_ = operation;
    error_.reset();
    fieldErrors_.clear();
    notifyListeners();

    const QPointer<EditorViewModel> self(this);
    std::exception_ptr failure;
    try {
        // Called inside the try: a failure before the action's first wait counts too.
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // self is tested first, because disposed() on a deleted view model would read freed memory.
    if (!self || disposed()) {
        co_return false;
    }
    operation_.reset();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const foundation::FieldFailures& fields) {
            // With keys {name}, a failure for phone alone leaves shown false and sets the general
            // message; a failure for name and phone does not. With no keys set, field messages
            // count as shown.
            bool shown = fieldKeys_.isEmpty();
            for (const auto& [key, message] : fields.fields()) {
                fieldErrors_.insert(key, message);
                shown = shown || fieldKeys_.contains(key);
            }
            if (!shown) {
                error_ = fields.message();
            }
        } catch (...) {
            error_ = foundation::failureMessage(std::current_exception());
        }
    }
    notifyListeners();
    co_return !failure;
}

void EditorViewModel::clearField(const QString& key)
{
    if (disposed() || !fieldErrors_.contains(key)) {
        return;
    }
    fieldErrors_.remove(key);
    notifyListeners();
}

void EditorViewModel::clearError()
{
    if (disposed() || !error_) {
        return;
    }
    error_.reset();
    notifyListeners();
}

} // namespace tenancy
