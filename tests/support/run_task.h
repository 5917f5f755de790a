/*
 * drive() awaits the task and records its value or exception in a TaskOutcome shared with
 * runTask(), then quits the loop. runTask() waits on that loop beside a single-shot timer, then
 * returns the value, rethrows the failure or throws TaskTimedOut.
 */
#pragma once

// Runs a coroutine to completion inside a test, with a time limit, by
// spinning the Qt event loop. A failure inside the task is rethrown here.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace testsupport {

struct TaskTimedOut : std::runtime_error {
    TaskTimedOut() : std::runtime_error("task did not finish within its time limit") {}
};

namespace detail {
template <typename T>
struct TaskOutcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr failure;
};
// std::optional<void> is ill-formed, so a void task records only completion and failure.
template <>
struct TaskOutcome<void> {
    bool done = false;
    std::exception_ptr failure;
};

template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome, QEventLoop* loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    // Set after a failure too, so done means finished, not succeeded.
    outcome->done = true;
    if (loop != nullptr) {
        loop->quit();
    }
}
} // namespace detail

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto driver = detail::drive<T>(std::move(task), outcome, &loop);
    // A task that never suspends finishes inside the drive() call. Its quit() came before exec()
    // and has no effect, so entering the loop would wait out the whole limit.
    if (!outcome->done) {
        timer.start(limit);
        loop.exec();
    }
    // Timer and driver both quit the loop; done tells them apart.
    if (!outcome->done) {
        throw TaskTimedOut();
    }
    if (outcome->failure) {
        std::rethrow_exception(outcome->failure);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome->value);
    }
}

} // namespace testsupport
