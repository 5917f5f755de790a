// Start-up cost of the client beside a bare Qt Widgets window, measured the
// same way: the time from the top of main to the first painted frame, and the
// proportional set size at that frame. With --account and --password the
// client also signs in through its sign-in view, and the set size is taken
// again once the workspace has painted. Prints one JSON line and exits.
//
//   corvane-startup-benchmark --bare
//   corvane-startup-benchmark --app [--account demo --password P]
//
// Run it through scripts/bench-startup, which starts the development backend,
// a virtual display and a fresh keyring, repeats the runs and reports medians.

#include "host/host_start.h"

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

QElapsedTimer sinceMain;

// Kilobytes of proportional set size, from the kernel's summary of this process.
long proportionalSetKb()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("Pss:")) {
            return line.mid(4).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

QWidget* findShown(const QString& name)
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

// Calls `then` once, after the first paint of a shown widget named `name`
// (or of anything inside it) has reached the screen.
class PaintWatch : public QObject {
public:
    PaintWatch(QString name, std::function<void()> then) : name_(std::move(name)), then_(std::move(then))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || done_ || !watched->isWidgetType()) {
            return false;
        }
        for (auto* w = static_cast<QWidget*>(watched); w != nullptr; w = w->parentWidget()) {
            if (w->objectName() == name_) {
                done_ = true;
                qApp->removeEventFilter(this);
                // After the frame is flushed, not inside its painting.
                QTimer::singleShot(0, qApp, then_);
                break;
            }
        }
        return false;
    }

private:
    QString name_;
    std::function<void()> then_;
    bool done_ = false;
};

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

struct Result {
    qint64 firstFrameMs = -1;
    long firstFramePssKb = -1;
    qint64 workspaceMs = -1;
    long workspacePssKb = -1;
    QString error;
};

void report(const char* mode, const Result& r)
{
    std::printf("{\"mode\":\"%s\",\"first_frame_ms\":%lld,\"first_frame_pss_kb\":%ld,\"workspace_ms\":%lld,"
                "\"workspace_pss_kb\":%ld,\"error\":\"%s\"}\n",
                mode, static_cast<long long>(r.firstFrameMs), r.firstFramePssKb,
                static_cast<long long>(r.workspaceMs), r.workspacePssKb, r.error.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    sinceMain.start();
    QApplication application(argc, argv);
    QStringList args = QApplication::arguments();
    const bool bare = args.contains(QStringLiteral("--bare"));
    const auto option = [&args](const QString& name) -> std::optional<QString> {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? std::optional(args.at(at + 1)) : std::nullopt;
    };
    const auto account = option(QStringLiteral("--account"));
    const auto password = option(QStringLiteral("--password"));
    Result result;
    const char* mode = bare ? "bare" : "app";
    // No answer within the limit ends the run with an error.
    QTimer::singleShot(60000, qApp, [&] {
        result.error = QStringLiteral("timed out");
        report(mode, result);
        QApplication::exit(2);
    });

    if (bare) {
        QMainWindow window;
        window.resize(1280, 720);
        auto* label = new QLabel(QStringLiteral("Corvane 登录"), &window);
        label->setObjectName(QStringLiteral("bare-label"));
        label->setAlignment(Qt::AlignCenter);
        window.setCentralWidget(label);
        PaintWatch watch(QStringLiteral("bare-label"), [&] {
            result.firstFrameMs = sinceMain.elapsed();
            result.firstFramePssKb = proportionalSetKb();
            report(mode, result);
            QApplication::exit(0);
        });
        window.show();
        return QApplication::exec();
    }

    const auto signedIn = [&] {
        result.workspaceMs = sinceMain.elapsed();
        result.workspacePssKb = proportionalSetKb();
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
