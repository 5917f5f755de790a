#pragma once

#include "foundation/core/async_latch.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace foundation {

// Keeps results of server reads for a short time, shares one load among the
// callers of a key while it runs, and drops entries its owner knows are stale.
// Least recently used entries go first. UI thread only.
template <typename T, typename Key = QString>
class RequestCache {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Loader = std::function<QCoro::Task<T>()>;
    using Retain = std::function<bool(const T&)>;

    struct Options {
        std::chrono::milliseconds maxAge{300'000};
        int maxEntries = 1;
        Clock now{};  // monotonic; none means std::chrono::steady_clock
    };

    explicit RequestCache(Options options = {}) : core_(std::make_shared<Core>())
    {
        core_->maxAge = options.maxAge;
        core_->maxEntries = options.maxEntries;
        core_->now = options.now ? std::move(options.now) : Clock([] { return std::chrono::steady_clock::now(); });
    }

    // The fresh stored value of key, or the result of the running load of
    // key, or a new load. A value that retain refuses is delivered, not kept.
    QCoro::Task<T> read(Loader loader, std::optional<Key> key = std::nullopt, Retain retain = {})
    {
        if (auto hit = core_->takeFresh(key)) {
            co_return std::move(*hit);
        }
        // Held while waiting: the callers resume on the core's context, which
        // must outlive the cache when the cache goes first.
        const std::shared_ptr<Core> core = core_;
        std::optional<Pending> pending = core->inFlight(key);
        if (!pending) {
            pending.emplace(&core->context);
            core->loads.emplace_back(key, *pending);
            drive(core, std::move(loader), key, *pending, std::move(retain));
        }
        const Pending shared = *pending;
        co_return co_await shared;
    }

    // A running load still answers its callers, but its value is not kept.
    void invalidate(const std::optional<Key>& key)
    {
        core_->removeEntry(key);
        core_->forget(key, nullptr);
    }

    void clear()
    {
        core_->entries.clear();
        core_->loads.clear();
    }

    std::size_t size() const { return core_->entries.size(); }

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Copies share one state: the callers of a running load all await it.
    using Pending = AsyncLatch<T>;

    struct Entry {
        std::optional<Key> key;
        TimePoint expiry;
        T value;
    };

    struct Core {
        std::chrono::milliseconds maxAge{};
        int maxEntries = 1;
        Clock now;
        std::list<Entry> entries;  // least recently used first
        std::vector<std::pair<std::optional<Key>, Pending>> loads;
        QObject context;

        std::optional<T> takeFresh(const std::optional<Key>& key)
        {
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (it->key == key) {
                    if (now() < it->expiry) {
                        entries.splice(entries.end(), entries, it);
                        return entries.back().value;
                    }
                    entries.erase(it);
                    return std::nullopt;
                }
            }
            return std::nullopt;
        }

        void removeEntry(const std::optional<Key>& key)
        {
            entries.remove_if([&](const Entry& e) { return e.key == key; });
        }

        std::optional<Pending> inFlight(const std::optional<Key>& key) const
        {
            for (const auto& [k, p] : loads) {
                if (k == key) {
                    return p;
                }
            }
            return std::nullopt;
        }

        bool isCurrent(const std::optional<Key>& key, const Pending& pending) const
        {
            const auto running = inFlight(key);
            return running && running->sameAs(pending);
        }

        // Removes key's load record: only when it is pending, or any when none is named.
        void forget(const std::optional<Key>& key, const Pending* pending)
        {
            std::erase_if(loads, [&](const auto& load) {
                return load.first == key && (pending == nullptr || load.second.sameAs(*pending));
            });
        }

        void store(const std::optional<Key>& key, const T& value)
        {
            removeEntry(key);
            entries.push_back(Entry{key, now() + maxAge, value});
            if (entries.size() > static_cast<std::size_t>(std::max(maxEntries, 0))) {
                entries.pop_front();
            }
        }
    };

    // Runs one load to its end; the cache itself may be gone by then, so it
    // holds the core.
    static QCoro::Task<void> drive(std::shared_ptr<Core> core, Loader loader, std::optional<Key> key,
                                   Pending pending, Retain retain)
    {
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            value.emplace(co_await loader());
            if (core->isCurrent(key, pending) && (!retain || retain(*value))) {
                core->store(key, *value);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        core->forget(key, &pending);
        if (failure) {
            pending.fail(failure);
        } else {
            pending.open(std::move(*value));
        }
    }

    std::shared_ptr<Core> core_;
};

} // namespace foundation
