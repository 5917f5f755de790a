// Start-up cost of the client, measured as the bare window of
// bare_window_benchmark.cpp is: the time from the top of main to the first
// painted frame, and the proportional set size at that frame. With --account
// and --password the client also signs in through its sign-in view, and the
// set size is taken again once the workspace has painted. Prints one JSON line
// and exits.
//
//   corvane-startup-benchmark --app [--account demo --password P]
//
// Run it through scripts/bench-startup, which starts the development backend,
// a virtual display and a fresh keyring, repeats the runs and reports medians.

#include "host/host_start.h"

#include "startup_probe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

using namespace startup_probe;

QWidget* findShown(const QString& name)
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// Waits (without blocking the loop) until `ready` answers true, then runs `then`.
void whenReady(std::function<bool()> ready, std::function<void()> then, int limitMs, std::function<void()> failed)
{
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (ready()) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            then();
        } else if (clock->elapsed() > limitMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            failed();
        }
    });
    timer->start(10);
}

void type(QWidget* field, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(field) ? qobject_cast<QLineEdit*>(field) : field->findChild<QLineEdit*>()) {
        edit->setFocus();
        edit->setText(text);
        emit edit->textEdited(text);
        emit edit->returnPressed();
    }
}

} // namespace

int main(int argc, char** argv)
{
    sinceMain.start();
    QApplication application(argc, argv);
    QStringList args = QApplication::arguments();
    const auto option = [&args](const QString& name) -> std::optional<QString> {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? std::optional(args.at(at + 1)) : std::nullopt;
    };
    const auto account = option(QStringLiteral("--account"));
    const auto password = option(QStringLiteral("--password"));
    Result result;
    const char* mode = "app";
    // No answer within the limit ends the run with an error.
    QTimer::singleShot(60000, qApp, [&] {
        result.error = QStringLiteral("timed out");
        report(mode, result);
        QApplication::exit(2);
    });

    const auto signedIn = [&] {
        result.workspaceMs = sinceMain.elapsed();
        result.workspacePssKb = proportionalSetKb();
        // The features came from their library: their sidebar entries are there.
        result.workspaceModulePages = 0;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->objectName().startsWith(QStringLiteral("menu-MENU:")) && widget->isVisible()) {
                ++result.workspaceModulePages;
            }
        }
        report(mode, result);
        QApplication::exit(0);
    };
    std::unique_ptr<PaintWatch> workspaceWatch;
    const auto fail = [&](const QString& why) {
        return [&, why] {
            result.error = why;
            report(mode, result);
            QApplication::exit(1);
        };
    };
    PaintWatch firstFrame(QStringLiteral("login-view"), [&] {
        result.firstFrameMs = sinceMain.elapsed();
        result.firstFramePssKb = proportionalSetKb();
        result.firstFrameRssKb = residentSetKb();
        result.sharedObjects = sharedObjects();
        keepMappings("first-frame");
        if (!account || !password) {
            report(mode, result);
            QApplication::exit(0);
            return;
        }
        workspaceWatch = std::make_unique<PaintWatch>(QStringLiteral("workspace-page"), signedIn);
        // As a user would: the account, Enter, then the password, Enter.
        whenReady([] { return findShown(QStringLiteral("login-phone")) != nullptr; },
                  [&] {
                      type(findShown(QStringLiteral("login-phone")), *account);
                      whenReady([] { return findShown(QStringLiteral("login-password")) != nullptr; },
                                [&] { type(findShown(QStringLiteral("login-password")), *password); }, 20000,
                                fail(QStringLiteral("no password field")));
                  },
                  20000, fail(QStringLiteral("no account field")));
    });

    // The program's own start-up, with no arguments for the app.
    const std::unique_ptr<host::HostProgram> program = host::startHost(1, argv);
    if (program == nullptr) {
        result.error = QStringLiteral("the app did not start");
        report(mode, result);
        return 1;
    }
    return QApplication::exec();
}
