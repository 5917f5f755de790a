#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace finance {

// Where unsent new flows are kept as text under a key; the shell adapts its
// local preference store to this.
class FinanceDraftStore {
public:
    virtual ~FinanceDraftStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString text) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace finance
