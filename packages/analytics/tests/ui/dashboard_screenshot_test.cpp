// Renders the whole dashboard at its smallest and at a large size in both
// looks to PNGs under the temp directory, for eyeballing, and checks the
// canvas geometry of each size.
#include "analytics/dashboard/dashboard_view_model.h"
#include "analytics/dashboard/ui/audience_charts.h"
#include "analytics/dashboard/ui/dashboard_view.h"

#include "foundation/ui/theme/workspace_appearance.h"

#include "fake_dashboard_repository.h"
#include "support/event_loop.h"
#include "support/run_task.h"
#include "support/test_pictures.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace analytics;

namespace {

TEST(DashboardScreenshot, WholeDashboardInBothLooksAtTwoSizes)
{
    analytics_test::FakeDashboardRepository repository;
    DashboardViewModel model(repository, true, analytics_test::seventhOfMarch);
    testsupport::runTask(model.initialize());
    for (bool light : {true, false}) {
        for (QSize size : {QSize(944, 834), QSize(789, 834), QSize(1600, 1300)}) {
            QWidget page;
            foundation::WorkspaceAppearance(light).applyTo(&page);
            page.setAutoFillBackground(true);
            QPalette p = page.palette();
            p.setColor(QPalette::Window, light ? QColor(0xF2, 0xF3, 0xF5) : QColor(0x18, 0x18, 0x18));
            page.setPalette(p);
            auto* title = new QLabel(QStringLiteral("数据分析 / Plimo"));
            auto* view = new DashboardView(&model, title, &page);
            page.resize(size);
            view->resize(size);
            page.show();
            testsupport::drainEvents();
            DashboardCanvas* canvas = view->canvas();
            ASSERT_NE(canvas, nullptr);
            // Grow the page until the canvas itself has the size asked for.
            auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("dashboard-scroll"));
            ASSERT_NE(scroll, nullptr);
            for (int pass = 0; pass < 4 && scroll->viewport()->size() != size; ++pass) {
                const QSize grown = view->size() + (size - scroll->viewport()->size());
                page.resize(grown);
                view->resize(grown);
                testsupport::drainEvents(std::chrono::milliseconds(100));
            }
            // Narrower than the design, the canvas grows taller for its wrapped legends.
            EXPECT_EQ(canvas->width(), size.width());
            EXPECT_GE(canvas->height(), size.height());
            EXPECT_EQ(canvas->height() > size.height(), size.width() < 944);
            EXPECT_EQ(scroll->viewport()->size(), size);
            testsupport::drainEvents(std::chrono::milliseconds(250));  // the pie's change runs 150 ms
            const QString name = QStringLiteral("dashboard-%1-%2x%3.png")
                                     .arg(light ? QStringLiteral("light") : QStringLiteral("dark"))
                                     .arg(canvas->width())
                                     .arg(canvas->height());
            const QString path = testsupport::picturePath(name);
            ASSERT_TRUE(page.grab().save(path)) << path.toStdString();
        }
    }
}

} // namespace
