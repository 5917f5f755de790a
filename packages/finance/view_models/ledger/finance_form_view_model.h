#pragma once

#include "finance/data/repositories/remote_finance_repository.h"
#include "foundation/core/api_failure.h"
#include "foundation/core/dispose_guard.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace finance {

// The send cycle of a flow form: build the body, send it once, and keep the
// busy, saved, message and field-error state for the sheet.
class FinanceFormViewModel : public foundation::DisposeGuard {
    Q_OBJECT
public:
    using OnSaved = std::function<QCoro::Task<void>()>;
    using CanSave = std::function<bool()>;
    using Build = std::function<Json()>;
    using Request = std::function<QCoro::Task<void>(Json body)>;

    FinanceFormViewModel(RemoteFinanceRepository& repository, OnSaved onSaved, CanSave canSave,
                         QObject* parent = nullptr);

    RemoteFinanceRepository& repository() const { return *repository_; }
    bool busy() const { return busy_; }
    bool saved() const { return saved_; }
    const std::optional<QString>& message() const { return message_; }
    const std::optional<QString>& failure() const { return failure_; }
    const foundation::FieldFailures::Fields& fieldErrors() const { return fieldErrors_; }
    std::optional<QString> fieldError(const QString& key) const;

    bool allowed() const { return !disposed() && canSave_ && canSave_(); }

    // True once the request succeeded (also when onSaved then fails); false when
    // nothing was sent, or the build or the request failed.
    QCoro::Task<bool> send(Build build, Request request);
    void clearField(const QString& key);
    void clearError();

protected:
    // A failure of the request step; the default shows its text as a toast.
    virtual void _handleRequestFailure(std::exception_ptr failure);
    void setFailure(std::optional<QString> failure) { failure_ = std::move(failure); }
    void setMessage(std::optional<QString> message) { message_ = std::move(message); }
    void replaceFieldErrors(foundation::FieldFailures::Fields fields) { fieldErrors_ = std::move(fields); }

private:
    // True when the send still counts as done (onSaved failed after saving).
    bool handleFailure(std::exception_ptr failure, bool built);

    RemoteFinanceRepository* repository_;
    OnSaved onSaved_;
    CanSave canSave_;
    bool busy_ = false;
    bool saved_ = false;
    std::optional<QString> message_;
    std::optional<QString> failure_;
    foundation::FieldFailures::Fields fieldErrors_;
};

} // namespace finance
