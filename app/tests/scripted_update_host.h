/*
 * Stands in for the native side of the update channel, so that a test decides what the app is told
 * and when. Each call arriving over the linked messenger pair is logged first, then either parked
 * or answered at once from the tables the test fills. A parked call waits for release(); a test
 * that wants to look at the app in between calls waitForHeld() before that.
 */
#pragma once

// A host for the client-update channel that answers from a script: a fixed
// answer per method, or held until the test releases it.

#include "app/updates/native_client_update_service.h"
#include "foundation/core/method_channel.h"

#include "support/event_loop.h"

#include <QHash>
#include <QSet>

#include <optional>
#include <vector>

namespace apptest {

class ScriptedUpdateHost {
public:
    // The order of the checks is the precedence: a method in both `held` and `answers` is parked,
    // one in both `answers` and `errors` succeeds. The handler captures `this`, so the host must
    // stay where it was built.
    ScriptedUpdateHost() : channel_(*link_.first, app::NativeClientUpdateService::channelName)
    {
        channel_.setMethodCallHandler([this](const foundation::MethodCall& call, foundation::MethodResult result) {
            calls.push_back(call);
            if (held.contains(call.method)) {
                pending.push_back({call.method, std::move(result)});
            } else if (const auto found = answers.constFind(call.method); found != answers.constEnd()) {
                result.success(found.value());
            } else if (const auto error = errors.constFind(call.method); error != errors.constEnd()) {
                result.error(error.value());
            } else {
                result.notImplemented();
            }
        });
    }

    foundation::BinaryMessenger& appMessenger() { return *link_.second; }

    std::vector<QString> methods() const
    {
        std::vector<QString> names;
        for (const auto& call : calls) {
            names.push_back(call.method);
        }
        return names;
    }
    int count(const QString& method) const
    {
        int n = 0;
        for (const auto& call : calls) {
            n += call.method == method ? 1 : 0;
        }
        return n;
    }

    // Answers the oldest held call of `method`; false when none is waiting.
    bool release(const QString& method, const foundation::CodecValue& answer)
    {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->first == method) {
                // Taken out of the list before it is answered, so that a call set off by the
                // answer can be parked without upsetting the iterator.
                foundation::MethodResult result = std::move(it->second);
                pending.erase(it);
                result.success(answer);
                return true;
            }
        }
        return false;
    }
    bool waitForHeld(const QString& method)
    {
        return testsupport::waitUntil([&] {
            for (const auto& [name, result] : pending) {
                if (name == method) {
                    return true;
                }
            }
            return false;
        });
    }

    foundation::MethodChannel& channel() { return channel_; }

    QHash<QString, foundation::CodecValue> answers;
    QHash<QString, QString> errors;
    // Releasing a call leaves its method in here, so the next call of it is parked again.
    QSet<QString> held;
    std::vector<foundation::MethodCall> calls;
    std::vector<std::pair<QString, foundation::MethodResult>> pending;

private:
    // Declared before channel_, whose constructor already uses the first end of the pair.
    foundation::LocalMessenger::Pair link_ = foundation::LocalMessenger::linkedPair();
    foundation::MethodChannel channel_;
};

} // namespace apptest
