// The permission picker with 220 modules and 1,000 permissions: opening it to
// its first frame, each expand, expanding everything and one tick fully
// expanded, each beside the same picker over one module of five permissions
// (the dialog's own cost), measured in the same run, against a 16 ms frame.
//
//   corvane_permission_table_benchmark [runs]

#include "bench_timing.h"

#include "tenancy/ui/core/selection_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace tenancy;

// Builds the same kind of data at any size; moduleCount must be above zero because it is used as a
// divisor.
SelectionData pickerData(int moduleCount, int permissionCount)
{
    QList<SelectionItem> items;
    QList<QPair<QString, QString>> modules;
    // Ten modules share a group: module 37 gets the path 分组3:模块37, and 220 modules make 22 groups.
    for (int m = 0; m < moduleCount; ++m) {
        const QString code = QStringLiteral("MODULE_%1").arg(m);
        modules.append({code, QStringLiteral("分组%1:模块%2").arg(m / 10).arg(m)});
    }
    // Deals permissions out to the modules in turn. With 220 modules, permission 445 goes to
    // module 5 with label number 2; of 1,000 permissions the first 120 modules get five and the
    // rest four.
    for (int p = 0; p < permissionCount; ++p) {
        const int m = p % moduleCount;
        const QString code = QStringLiteral("MODULE_%1").arg(m);
        items.append({code + QStringLiteral(".P%1").arg(p), QStringLiteral("权限%1").arg(p / moduleCount), code});
    }
    OrderedSet<QString> held;
    // Every third permission starts as held: 334 of 1,000, or 2 of 5.
    for (int i = 0; i < permissionCount; i += 3) {
        held.insert(items[i].id);
    }
    return SelectionData::permissions(items, held, modules);
}

// Sends a left press and release to the widget's centre. sendEvent delivers synchronously, so both
// handlers have run on return; work they queue still needs processEvents.
void tap(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The release names the left button as its cause but no button as still held, which is the
    // state Qt reports after a single button is let go.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

// Keeps the model reachable next to the dialog that was built on it. Picker owns the dialog; it
// never deletes the model itself.
struct Picker {
    SelectionViewModel* model = nullptr;
    std::unique_ptr<SelectionDialog> dialog;
};

// Built, shown, loaded and painted once: what the user waits for.
Picker open(const SelectionData& data, double* ms)
{
    // Started before the model exists, so construction, loading and the first paint all count.
    QElapsedTimer timer;
    timer.start();
    Picker picker;
    // The loader holds its own copy of the data and completes without waiting; the save callback
    // does nothing.
    picker.model = new SelectionViewModel([data]() -> QCoro::Task<SelectionData> { co_return data; },
                                          [](OrderedSet<QString>) -> QCoro::Task<void> { co_return; });
    picker.dialog = std::make_unique<SelectionDialog>(picker.model, QStringLiteral("授权保存成功"),
                                                      std::chrono::milliseconds(800));
    picker.dialog->resize(948, 680);
    picker.dialog->show();
    // Both conditions are needed: data must be there and loading over. Nothing else ends the loop,
    // so the loader has to complete.
    while (!picker.model->hasData() || picker.model->loading()) {
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    // repaint() paints at once, whereas update() would leave the frame to a later event turn,
    // outside the timer.
    picker.dialog->repaint();
    *ms = timer.nsecsElapsed() / 1e6;
    return picker;
}

// Taps every expandable node that shows, level by level, each tap with its
// re-sync and a paint; returns the time of each.
std::vector<double> expandAll(SelectionDialog& dialog)
{
    std::vector<double> steps;
    // Opening a node can reveal further nodes that the list taken for this pass lacks, so passes
    // repeat until one finds nothing left to open.
    for (bool more = true; more;) {
        more = false;
        for (QWidget* cell : dialog.findChildren<QWidget*>()) {
            // A node qualifies by name prefix, by being visible, by not being marked yet and by
            // the hand cursor, which serves here as the sign that it can be tapped.
            if (cell->objectName().startsWith(QStringLiteral("permission-module-")) && cell->isVisible() &&
                !cell->property("benchmarkOpened").toBool() && cell->cursor().shape() == Qt::PointingHandCursor) {
                // The mark stays on the widget for later passes. Without it the next pass would
                // find the same node, tap it again and keep the outer loop going.
                cell->setProperty("benchmarkOpened", true);
                QElapsedTimer t;
                t.start();
                tap(cell);
                QCoreApplication::processEvents();
                dialog.repaint();
                steps.push_back(t.nsecsElapsed() / 1e6);
                more = true;
            }
        }
    }
    return steps;
}

// Times single toggles through the model rather than through clicks, each up to the finished
// paint. data.items must not be empty, since its size is the divisor.
std::vector<double> ticks(Picker& picker, const SelectionData& data, int runs)
{
    std::vector<double> frames;
    for (int i = 0; i < runs; ++i) {
        // Steps of 37 spread the ticks over the list: with 1,000 items, 20 runs touch indices 0,
        // 37, 74 up to 703, none twice. With five items the order is 0, 2, 4, 1, 3, then it
        // repeats.
        const QString code = data.items[(i * 37) % data.items.size()].id;
        QElapsedTimer t;
        t.start();
        // Asks for the opposite of the current state, so each call is a real change whether or not
        // the permission was held.
        picker.model->toggle(code, !picker.model->selected().contains(code));
        QCoreApplication::processEvents();  // the coalesced notification and the re-sync
        picker.dialog->repaint();
        frames.push_back(t.nsecsElapsed() / 1e6);
    }
    return frames;
}

struct Spread {
    double median, low, high;
};

// Takes its values by copy, so sorting leaves the caller's list in run order. The list must not be
// empty, because front and back are read.
Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {bench::median(values), values.front(), values.back()};
}

// Prints one measure for the big picker beside the small one. Medians of 24 ms and 8 ms give ratio
// 3.00; a baseline of zero prints 0.00 instead of dividing.
void line(const char* what, Spread big, Spread small)
{
    std::printf("%-34s %8.2f ms (%.2f-%.2f)   baseline %6.2f ms (%.2f-%.2f)   ratio %5.2f\n", what, big.median, big.low,
                big.high, small.median, small.low, small.high, small.median > 0 ? big.median / small.median : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Without an argument there are 7 runs. Zero, a negative number or text that atoi reads as 0
    // becomes 1, so there is at least one round to report.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const SelectionData big = pickerData(220, 1000);
    const SelectionData small = pickerData(1, 5);

    std::vector<double> openBig, openSmall, expandBig, expandSmall, allBig, tickBig, tickSmall;
    int shown = 0;
    for (int r = 0; r < runs; ++r) {
        // Interleaved, so both see the same machine.
        for (const bool isBig : {false, true}) {
            double ms = 0;
            // A new picker for every round and size: nodes opened or permissions ticked earlier do
            // not carry over.
            Picker picker = open(isBig ? big : small, &ms);
            (isBig ? openBig : openSmall).push_back(ms);
            QElapsedTimer all;
            all.start();
            // Has to run before ticks(), whose figures are meant for the fully expanded tree. The
            // total taken around it also includes the widget searches between taps, which the
            // single steps leave out.
            const std::vector<double> steps = expandAll(*picker.dialog);
            if (isBig) {
                allBig.push_back(all.nsecsElapsed() / 1e6);
            }
            auto& expands = isBig ? expandBig : expandSmall;
            // Pools the steps of all rounds, so the spread is over single expands and not over
            // round averages.
            expands.insert(expands.end(), steps.begin(), steps.end());
            const std::vector<double> frames = ticks(picker, isBig ? big : small, 20);
            auto& tickList = isBig ? tickBig : tickSmall;
            tickList.insert(tickList.end(), frames.begin(), frames.end());
            if (isBig) {
                // Reset for each big round, so the printed count is that of the last one and not a
                // sum.
                shown = 0;
                for (QWidget* box : picker.dialog->findChildren<QWidget*>()) {
                    // isVisibleTo ignores scrolling, so rows outside the viewport count as shown
                    // as long as they are not hidden.
                    shown += box->objectName().startsWith(QStringLiteral("permission-selection-")) &&
                                     box->isVisibleTo(picker.dialog.get())
                                 ? 1
                                 : 0;
                }
            }
        }
    }
    std::printf("permission picker, 220 modules and 1,000 permissions; baseline: 1 module, 5 permissions; %d runs\n",
                runs);
    line("open to first frame", spread(openBig), spread(openSmall));
    line("one expand + re-sync + paint", spread(expandBig), spread(expandSmall));
    const Spread all = spread(allBig);
    std::printf("%-34s %8.2f ms (%.2f-%.2f), %d permission rows shown\n", "expand all", all.median, all.low, all.high,
                shown);
    line("tick + re-sync + paint, expanded", spread(tickBig), spread(tickSmall));
    // These are the worst single samples of all rounds, which a median would hide.
    std::printf("slowest expand %.2f ms, slowest tick %.2f ms (frame 16 ms)\n",
                *std::max_element(expandBig.begin(), expandBig.end()), *std::max_element(tickBig.begin(), tickBig.end()));
    return 0;
}
