// The permission picker with 200 modules and 1,000 permissions, fully
// expanded: one tick and the re-sync that follows it, against a 16 ms frame.
//
//   corvane_permission_table_benchmark [runs]

#include "tenancy/ui/core/selection_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace tenancy;

SelectionData bigData()
{
    QList<SelectionItem> items;
    QList<QPair<QString, QString>> modules;
    for (int m = 0; m < 200; ++m) {
        const QString code = QStringLiteral("MODULE_%1").arg(m);
        modules.append({code, QStringLiteral("分组%1:模块%2").arg(m / 10).arg(m)});
        for (int p = 0; p < 5; ++p) {
            items.append({code + QStringLiteral(".P%1").arg(p), QStringLiteral("权限%1").arg(p), code});
        }
    }
    OrderedSet<QString> held;
    for (int i = 0; i < 300; ++i) {
        held.insert(items[i * 3].id);
    }
    return SelectionData::permissions(items, held, modules);
}

void tap(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const SelectionData data = bigData();
    auto* model = new SelectionViewModel([data]() -> QCoro::Task<SelectionData> { co_return data; },
                                         [](OrderedSet<QString>) -> QCoro::Task<void> { co_return; });
    SelectionDialog dialog(model, QStringLiteral("授权保存成功"), std::chrono::milliseconds(800));
    dialog.show();
    QElapsedTimer opening;
    opening.start();
    while (!model->hasData() || model->loading()) {
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const double openMs = opening.nsecsElapsed() / 1e6;

    // Expand every node: the menu groups first, then the modules they show.
    QElapsedTimer expanding;
    expanding.start();
    for (bool more = true; more;) {
        more = false;
        for (QWidget* cell : dialog.findChildren<QWidget*>()) {
            if (cell->objectName().startsWith(QStringLiteral("permission-module-")) && cell->isVisible() &&
                !cell->property("benchmarkOpened").toBool() && cell->cursor().shape() == Qt::PointingHandCursor) {
                cell->setProperty("benchmarkOpened", true);
                tap(cell);
                more = true;
            }
        }
    }
    QCoreApplication::processEvents();
    const double expandMs = expanding.nsecsElapsed() / 1e6;

    std::vector<double> syncs;
    std::vector<double> frames;
    for (int i = 0; i < runs; ++i) {
        const QString code = data.items[(i * 37) % data.items.size()].id;
        QElapsedTimer t;
        t.start();
        model->toggle(code, !model->selected().contains(code));
        QCoreApplication::processEvents();  // the coalesced notification and the re-sync
        syncs.push_back(t.nsecsElapsed() / 1e6);
        dialog.repaint();
        frames.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(syncs.begin(), syncs.end());
    std::sort(frames.begin(), frames.end());
    int shown = 0;
    for (QWidget* box : dialog.findChildren<QWidget*>()) {
        shown += box->objectName().startsWith(QStringLiteral("permission-selection-")) && box->isVisibleTo(&dialog) ? 1 : 0;
    }
    std::printf("open %.1f ms, expand all %.1f ms, %d permission rows shown\n", openMs, expandMs, shown);
    std::printf("tick + re-sync: median %.2f ms, worst %.2f ms\n", syncs[syncs.size() / 2], syncs.back());
    std::printf("tick + re-sync + paint: median %.2f ms, worst %.2f ms (frame 16 ms)\n", frames[frames.size() / 2],
                frames.back());
    return 0;
}
