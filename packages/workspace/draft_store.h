#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace workspace {

// Unsaved work kept on this computer as text, one entry per key. The caller
// chooses the keys (tenant and user in front) and what an entry holds.
class DraftStore {
public:
    virtual ~DraftStore() = default;

    // None when nothing is kept under key; failures reach the caller.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Replaces an earlier entry under key.
    virtual QCoro::Task<void> write(QString key, QString text) = 0;
    // Removing a key that holds nothing is no failure.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace workspace
