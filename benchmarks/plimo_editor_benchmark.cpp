// The route-chain editor with 100 nodes: opening it, and the one redraw that
// a keystroke in a node causes when it clears that node's message. Both must
// fit a 16 ms frame. The openings also print their ratio to the editor over a
// one-node chain, measured between their runs. Run by hand, never by CTest.

#include "projects/ui/plimo_configuration_editor.h"
#include "projects/ui/plimo_route_node_card.h"

#include "foundation/ui/field/app_text_field.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

using namespace projects;

namespace {

// Temperature is null in every node, and top P is 0.5 in odd nodes and null in even ones.
// keystrokeInANode relies on this: node 51 is odd, so it has a top P to conflict with.
Json node(int i)
{
    return Json{{"provider", "openai"},  {"model_id", "gpt-4o"}, {"attempts", 1},
                {"reasoning", false},    {"web_search", false},  {"temperature", nullptr},
                {"top_p", i % 2 ? Json(0.5) : Json(nullptr)}, {"max_output_tokens", 65535}};
}

// Answers at once, so the editor's model list is there before the first frame.
class InstantRepository final : public PlimoConfigurationRepository {
public:
    // Gives the same 40 models whatever kind or filter is asked for. Nothing is awaited, so the
    // answer is ready when the task first runs.
    QCoro::Task<PlimoConfigurationPage> list(PlimoConfigurationKind, std::int64_t page, int, QString,
                                             std::optional<bool>) override
    {
        PlimoConfigurationPage out;
        out.page = page;
        out.pageSize = 100;
        out.publishingAvailable = true;
        // All 40 fit on the first page of 100; a later page comes back empty with the total
        // unchanged.
        if (page == 1) {
            for (int i = 0; i < 40; ++i) {
                // Model 0 is openai with gpt-4o, the pair that every node of the chain names, so
                // the nodes refer to a model in the list. The others get providers p0 to p5 and
                // models m1 to m39.
                out.items.append(PlimoConfigurationItem::fromJson(
                    Json{{"id", std::to_string(100 + i)}, {"provider", i == 0 ? "openai" : "p" + std::to_string(i % 6)},
                         {"model_id", i == 0 ? "gpt-4o" : "m" + std::to_string(i)}, {"model_name", "模型"},
                         {"capabilities", {"CHAT"}}, {"reasoning", "OPTIONAL"}, {"web_search", "UNSUPPORTED"},
                         {"status", "ENABLED"}}));
            }
        }
        out.total = 40;
        co_return out;
    }
    QCoro::Task<PlimoConfigurationItems> modelPrices(DomainId) override { co_return {}; }
    QCoro::Task<void> reorder(PlimoConfigurationKind, QString, QList<DomainId>, std::int64_t, int,
                              QList<DomainId>) override
    {
        co_return;
    }
    QCoro::Task<void> setStatus(PlimoConfigurationKind, DomainId, QString, QString, QString) override { co_return; }
    QCoro::Task<void> remove(PlimoConfigurationKind, DomainId, QString) override { co_return; }
    QCoro::Task<void> createChain(Json, QString) override { co_return; }
    QCoro::Task<void> edit(PlimoConfigurationKind, DomainId, Json, QString) override { co_return; }
    QCoro::Task<void> revisePrice(DomainId, Json, QString) override { co_return; }
    QCoro::Task<void> cancelScheduledPrice(DomainId, QString) override { co_return; }
};

PlimoConfigurationItem chainOf(int nodes)
{
    // Starts as an explicit array, so a chain of zero nodes would carry an empty list and not
    // null.
    Json plan = Json::array();
    for (int i = 0; i < nodes; ++i) {
        plan.push_back(node(i));
    }
    return PlimoConfigurationItem::fromJson(Json{{"id", "9"}, {"name", "百节点链"}, {"status", "ACTIVE"}, {"route_plan", plan}});
}

PlimoConfigurationItem chainOf100() { return chainOf(100); }

// The baseline, measured beside each run: the same editor over a chain of one node.
double openOneNodeMs(PlimoConfigurationViewModel& list)
{
    // Built before the clock starts, so the time covers the editor and not the JSON parsing.
    const PlimoConfigurationItem one = chainOf(1);
    QElapsedTimer clock;
    clock.start();
    // On the heap so that it can be deleted after the clock is read; teardown is not part of the
    // result.
    auto* editor = new PlimoConfigurationEditor(list, one);
    editor->resize(1000, 820);
    editor->show();
    QCoreApplication::processEvents();
    const double ms = clock.nsecsElapsed() / 1e6;
    delete editor;
    // Lets events left over from the teardown run here, before the caller resumes its timing.
    QCoreApplication::processEvents();
    return ms;
}

// Measures up to the first event turn after show(), when not all cards need exist yet;
// allCardsOfAChainOf100 measures the rest.
void openChainOf100(benchmark::State& state)
{
    // Repository, cache and list are built once and serve every opening, the one-node baseline
    // included, so both editors work under the same conditions.
    InstantRepository repository;
    PlimoModelCache cache;
    PlimoConfigurationViewModel list(repository, PlimoConfigurationKind::chains, cache, true, true);
    const PlimoConfigurationItem item = chainOf100();
    // Summed by hand beside the library's own timing, because the ratio to the one-node editor is
    // worked out from these totals.
    double hundred = 0;
    double one = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto* editor = new PlimoConfigurationEditor(list, item);
        editor->resize(1000, 820);
        editor->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(editor->nodeCards().size());
        hundred += clock.nsecsElapsed() / 1e6;
        // Keeps the teardown and the baseline opening out of the reported time. The baseline still
        // runs in every iteration, so both sums see the same machine load.
        state.PauseTiming();
        delete editor;
        QCoreApplication::processEvents();
        one += openOneNodeMs(list);
        state.ResumeTiming();
    }
    state.counters["one_node_ms"] = one / static_cast<double>(state.iterations());
    // Both sums hold the same number of openings, so dividing them gives the ratio of the means:
    // 300 ms against 60 ms in total prints 5.
    state.counters["x_one_node"] = one > 0 ? hundred / one : 0;
}
// The fixed count makes exactly 20 openings of each size, instead of letting the library choose
// how many to run.
BENCHMARK(openChainOf100)->Unit(benchmark::kMillisecond)->Iterations(20);

// Until every one of the 100 cards exists (they come a few per frame).
void allCardsOfAChainOf100(benchmark::State& state)
{
    InstantRepository repository;
    PlimoModelCache cache;
    PlimoConfigurationViewModel list(repository, PlimoConfigurationKind::chains, cache, true, true);
    const PlimoConfigurationItem item = chainOf100();
    double hundred = 0;
    double one = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto* editor = new PlimoConfigurationEditor(list, item);
        editor->resize(1000, 820);
        editor->show();
        // Each turn lets the editor add more cards. The loop ends only at 100, so the number must
        // match the chain built above.
        while (editor->nodeCards().size() < 100) {
            QCoreApplication::processEvents();
        }
        hundred += clock.nsecsElapsed() / 1e6;
        state.PauseTiming();
        delete editor;
        QCoreApplication::processEvents();
        one += openOneNodeMs(list);
        state.ResumeTiming();
    }
    state.counters["one_node_ms"] = one / static_cast<double>(state.iterations());
    state.counters["x_one_node"] = one > 0 ? hundred / one : 0;
}
BENCHMARK(allCardsOfAChainOf100)->Unit(benchmark::kMillisecond)->Iterations(10);

// Uses one editor for all iterations, since the redraw is measured and not the opening. Each
// iteration first brings the message back with the timer paused, then times one key.
void keystrokeInANode(benchmark::State& state)
{
    InstantRepository repository;
    PlimoModelCache cache;
    PlimoConfigurationViewModel list(repository, PlimoConfigurationKind::chains, cache, true, true);
    PlimoConfigurationEditor editor(list, chainOf100());
    editor.resize(1000, 820);
    editor.show();
    // All cards must exist first: the lookup of node 51's field and the index into nodeCards()
    // below both depend on it.
    while (editor.nodeCards().size() < 100) {
        QCoreApplication::processEvents();
    }
    // The number in the name counts from zero, like the index 51 used on nodeCards().
    auto* field = editor.findChild<foundation::AppTextField*>(QStringLiteral("node.51.topP"));
    for (auto _ : state) {
        // The previous keystroke cleared the message, so it has to be set up again or later
        // iterations would time a key that clears nothing.
        state.PauseTiming();
        // Node 51 carries top P with a temperature: saving marks it.
        editor.nodeCards()[51]->draft()->temperature = QStringLiteral("0.7");
        editor.editor()->name.clear();
        // The result is dropped on purpose; the call is made for the messages it sets.
        static_cast<void>(editor.save());
        // Draws the new message before timing resumes, so that its redraw is not charged to the
        // keystroke.
        QCoreApplication::processEvents();
        field->lineEdit()->setFocus();
        state.ResumeTiming();
        // The line edit inserts the event's text, not its key code, so the "5" string is what
        // changes the field.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
        QCoreApplication::sendEvent(field->lineEdit(), &press);
        // Runs the redraw that the key queued; without this the timing would stop at the input
        // handling.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(editor.state().errors.size());
    }
}
BENCHMARK(keystrokeInANode)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Must exist before the benchmarks run, since they create widgets. It also takes Qt's own
    // options out of argv before the benchmark library reads the rest.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
