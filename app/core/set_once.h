#pragma once

#include "authentication/state_error.h"

#include <QString>

#include <memory>
#include <utility>

namespace app {

// A member of the composition root: assigned exactly once, read only after.
// Both mistakes are programming errors and raise a state error.
template <typename T>
class SetOnce {
public:
    explicit SetOnce(const char* name) : name_(name) {}
    SetOnce(const SetOnce&) = delete;
    SetOnce& operator=(const SetOnce&) = delete;

    void set(std::unique_ptr<T> value)
    {
        if (assigned_) {
            throw authentication::StateError(QStringLiteral("%1 is already set").arg(QLatin1String(name_)));
        }
        if (!value) {
            throw authentication::StateError(QStringLiteral("%1 cannot be set to nothing").arg(QLatin1String(name_)));
        }
        value_ = std::move(value);
        assigned_ = true;
    }

    T& get() const
    {
        if (!value_) {
            throw authentication::StateError(QStringLiteral("%1 is read before it is set").arg(QLatin1String(name_)));
        }
        return *value_;
    }
    T* operator->() const { return &get(); }
    T& operator*() const { return get(); }
    bool isSet() const noexcept { return value_ != nullptr; }

    // Destroys the instance at a chosen point of the owner's teardown; the
    // slot stays used.
    void reset() noexcept { value_.reset(); }

private:
    const char* name_;
    std::unique_ptr<T> value_;
    bool assigned_ = false;
};

} // namespace app
