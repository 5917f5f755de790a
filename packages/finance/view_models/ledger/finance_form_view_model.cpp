/*
 * Runs the one-time sending of a form: build the body, await the request, then tell the owner
 * through onSaved. The flags built and saved_ record how far a send got, and handleFailure uses
 * them to choose where an error is shown. Once saved_ is set, a later failure no longer counts as
 * a failed send, and further sends are refused.
 */
#include "finance/view_models/ledger/finance_form_view_model.h"

#include "foundation/core/format_failure.h"
#include "foundation/core/validation.h"

#include <QPointer>

namespace finance {

FinanceFormViewModel::FinanceFormViewModel(RemoteFinanceRepository& repository, OnSaved onSaved, CanSave canSave,
                                           QObject* parent)
    : DisposeGuard(parent), repository_(&repository), onSaved_(std::move(onSaved)), canSave_(std::move(canSave))
{
}

std::optional<QString> FinanceFormViewModel::fieldError(const QString& key) const
{
    for (const auto& [k, message] : fieldErrors_) {
        if (k == key) {
            return message;
        }
    }
    return std::nullopt;
}

QCoro::Task<bool> FinanceFormViewModel::send(Build build, Request request)
{
    // Refuses a second send while one is running and after a success, so one form cannot store its
    // flow twice.
    if (busy_ || saved_ || disposed()) {
        co_return false;
    }
    if (!canSave_ || !canSave_()) {
        message_ = QStringLiteral("当前角色没有经营收支编辑权限");
        notifyListeners();
        co_return false;
    }
    busy_ = true;
    message_.reset();
    failure_.reset();
    fieldErrors_ = {};
    notifyListeners();

    QPointer<FinanceFormViewModel> self(this);
    // Its own copy: the form may be gone by the time the server answers.
    const OnSaved onSaved = onSaved_;
    // Separates an error in the input from one in the request. Both are kept in locals because the
    // object may be gone when they are needed.
    bool built = false;
    bool savedHere = false;
    std::exception_ptr failure;
    try {
        Json body = build();
        built = true;
        co_await request(std::move(body));
        if (!self) {
            // The flow is stored although its sheet went meanwhile: whoever
            // shows the ledger must still hear of it.
            if (onSaved) {
                // A failure here is swallowed: the flow is stored, and no sheet is left to show
                // it.
                try {
                    co_await onSaved();
                } catch (...) {
                }
            }
            co_return true;
        }
        // Must be set before onSaved is awaited, so that an exception from there still yields
        // true.
        saved_ = true;
        savedHere = true;
        if (onSaved_) {
            co_await onSaved_();
        }
        if (!self) {
            co_return true;
        }
        busy_ = false;
        notifyListeners();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return savedHere;
    }
    bool done = false;
    try {
        done = handleFailure(failure, built);
    } catch (...) {
        // Exceptions that handleFailure does not catch, such as ones not derived from
        // std::exception, go on to the caller, but the form must not stay busy.
        busy_ = false;
        notifyListeners();
        throw;
    }
    busy_ = false;
    notifyListeners();
    co_return done;
}

// Field failures go to their fields from either step. Other standard exceptions become message_
// when the build threw, and go to _handleRequestFailure when the request did.
bool FinanceFormViewModel::handleFailure(std::exception_ptr failure, bool built)
{
    if (saved_) {
        return true;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const foundation::FieldFailures& fields) {
        fieldErrors_ = fields.fields();
    } catch (const foundation::FormatFailure& format) {
        if (built) {
            _handleRequestFailure(failure);
        } else {
            message_ = format.message();
        }
    } catch (const std::exception&) {
        if (built) {
            _handleRequestFailure(failure);
        } else {
            message_ = foundation::failureMessage(failure);
        }
    }
    return false;
}

void FinanceFormViewModel::_handleRequestFailure(std::exception_ptr failure)
{
    failure_ = foundation::failureMessage(failure);
}

// Removes the entries of one key and keeps the others in order. Listeners are not notified if the
// key had no error.
void FinanceFormViewModel::clearField(const QString& key)
{
    if (!fieldError(key)) {
        return;
    }
    foundation::FieldFailures::Fields next;
    for (const auto& field : fieldErrors_) {
        if (field.first != key) {
            next.push_back(field);
        }
    }
    fieldErrors_ = std::move(next);
    notifyListeners();
}

// Clears only message_; failure_ and the field errors stay.
void FinanceFormViewModel::clearError()
{
    message_.reset();
    notifyListeners();
}

} // namespace finance
