/*
 * Neither store ever suspends, so a caller awaiting one gets its answer without the event loop.
 * MemoryDrafts leaves its map and failure flags public, so a test can plant a draft, look at what
 * was saved or switch a failure on midway.
 */
#pragma once

// Draft stores for tests: one that keeps nothing, and one that keeps drafts
// in memory and can be told to fail.

#include "finance/view_models/ledger/finance_draft_store.h"

#include <QString>

#include <map>
#include <optional>
#include <stdexcept>

namespace finance::testing {

class NoDrafts final : public FinanceDraftStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
};

class MemoryDrafts final : public FinanceDraftStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failRead) {
            // Thrown inside the coroutine, so it reaches the caller when the task is awaited.
            throw std::runtime_error("keyring locked");
        }
        const auto it = texts.find(key);
        co_return it == texts.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<void> write(QString key, QString text) override
    {
        if (failWrite) {
            throw std::runtime_error("disk full");
        }
        texts[key] = text;
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        // Removing an unknown key is harmless, and neither flag affects it.
        texts.erase(key);
        co_return;
    }

    std::map<QString, QString> texts;
    bool failRead = false;
    bool failWrite = false;
};

} // namespace finance::testing
