// A bare Qt Widgets window with one label, in a program linked with Qt
// Widgets alone: what the client's start-up is measured against. Measured as
// the client is (startup_probe.h); prints one JSON line and exits.
//
//   corvane-bare-window-benchmark

#include "startup_probe.h"

#include <QLabel>
#include <QMainWindow>

using namespace startup_probe;

int main(int argc, char** argv)
{
    sinceMain.start();
    QApplication application(argc, argv);
    Result result;
    QTimer::singleShot(60000, qApp, [&] {
        result.error = QStringLiteral("timed out");
        report("bare", result);
        QApplication::exit(2);
    });
    QMainWindow window;
    window.resize(1280, 720);
    auto* label = new QLabel(QStringLiteral("Corvane 登录"), &window);
    label->setObjectName(QStringLiteral("bare-label"));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    PaintWatch watch(QStringLiteral("bare-label"), [&] {
        result.firstFrameMs = sinceMain.elapsed();
        result.firstFramePssKb = proportionalSetKb();
        result.firstFrameRssKb = residentSetKb();
        result.sharedObjects = sharedObjects();
        keepMappings("bare-first-frame");
        report("bare", result);
        QApplication::exit(0);
    });
    window.show();
    return QApplication::exec();
}
