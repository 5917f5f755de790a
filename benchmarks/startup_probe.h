#pragma once

// What the start-up benchmarks measure, shared by the client's and the bare
// window's programs so both are measured the same way: the time from the top
// of main, the proportional set size, the shared objects mapped, the first
// painted frame, and the one JSON line each run prints.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace startup_probe {

inline QElapsedTimer sinceMain;

// Kilobytes of one figure of the kernel's summary of this process.
inline long rollupKb(const QByteArray& key)
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

// The proportional set size: shared pages count in part, by how many
// processes map them, so it moves with what else runs on the machine.
inline long proportionalSetKb()
{
    return rollupKb("Pss:");
}

// The resident set size: every mapped page in full, whoever else maps it.
inline long residentSetKb()
{
    return rollupKb("Rss:");
}

// The shared objects this process has mapped.
inline long sharedObjects()
{
    QFile file(QStringLiteral("/proc/self/maps"));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    QSet<QByteArray> paths;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.contains(".so")) {
            paths.insert(line.mid(slash));
        }
    }
    return paths.size();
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

struct Result {
    qint64 firstFrameMs = -1;
    long firstFramePssKb = -1;
    long firstFrameRssKb = -1;
    qint64 workspaceMs = -1;
    long workspacePssKb = -1;
    long workspaceModulePages = -1;  // sidebar entries of feature modules shown once signed in
    long sharedObjects = -1;  // mapped at the first frame
    QString error;
};

// With CORVANE_BENCH_SMAPS set, keeps a copy of this process's mappings and
// their set sizes at the moment asked for, to see where the memory goes.
inline void keepMappings(const char* moment)
{
    const QByteArray dir = qgetenv("CORVANE_BENCH_SMAPS");
    if (dir.isEmpty()) {
        return;
    }
    QFile in(QStringLiteral("/proc/self/smaps"));
    QFile out(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(moment) + QStringLiteral(".smaps"));
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
        out.write(in.readAll());
    }
}

inline void report(const char* mode, const Result& r)
{
    std::printf("{\"mode\":\"%s\",\"first_frame_ms\":%lld,\"first_frame_pss_kb\":%ld,\"first_frame_rss_kb\":%ld,\"workspace_ms\":%lld,"
                "\"workspace_pss_kb\":%ld,\"workspace_module_pages\":%ld,\"shared_objects\":%ld,\"error\":\"%s\"}\n",
                mode, static_cast<long long>(r.firstFrameMs), r.firstFramePssKb, r.firstFrameRssKb,
                static_cast<long long>(r.workspaceMs), r.workspacePssKb, r.workspaceModulePages, r.sharedObjects, r.error.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace startup_probe
