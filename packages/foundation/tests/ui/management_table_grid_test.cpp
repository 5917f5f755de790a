// Grid lines at the usual laptop scales: every column line of the table is
// one device pixel wide, wherever its logical edge falls.

#include "foundation/ui/table/management_table.h"

#include "support/event_loop.h"
#include "support/test_pictures.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

// The widths of the runs of pixels on row `y` that differ from the pixel at `x0`.
std::vector<int> lineWidths(const QImage& image, int y, int x0, int x1)
{
    const QRgb background = image.pixel(x0, y);
    std::vector<int> runs;
    int run = 0;
    for (int x = x0; x < x1; ++x) {
        if (image.pixel(x, y) != background) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    return runs;
}

class GridLines : public ::testing::TestWithParam<double> {};

TEST_P(GridLines, AreOneDevicePixelWide)
{
    const double scale = GetParam();
    ManagementTable table;
    ManagementTableParams p;
    p.headers = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁"), QStringLiteral("戊"),
                 QStringLiteral("己")};
    // Widths whose edges fall on every fraction of a device pixel.
    p.columns = {TableColumn::fixed(61), TableColumn::fixed(77), TableColumn::fixed(53), TableColumn::fixed(90),
                 TableColumn::fixed(67), TableColumn::fixed(83)};
    p.rowCount = 3;
    p.cellBuilder = [](int, int, QWidget*) -> QWidget* { return nullptr; };
    table.sync(p);
    table.resize(431 + 2, 42 + 3 * 52 + 2);
    table.show();
    testsupport::drainEvents();

    QImage image((QSizeF(table.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        table.render(&painter);
    }
    image.save(testsupport::picturePath(QStringLiteral("management-table-grid-%1.png").arg(int(scale * 100))));

    // Across the middle of the second body row, from inside the frame.
    const int y = static_cast<int>((42 + 52 + 26) * scale);
    const std::vector<int> widths = lineWidths(image, y, static_cast<int>(4 * scale), image.width() - static_cast<int>(4 * scale));
    ASSERT_EQ(widths.size(), 5U) << "five lines between six columns";
    for (size_t i = 0; i < widths.size(); ++i) {
        EXPECT_EQ(widths[i], 1) << "line " << i << " at scale " << scale;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, GridLines, ::testing::Values(1.0, 1.25, 1.5, 1.75, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "Scale" + std::to_string(static_cast<int>(info.param * 100));
                         });

} // namespace
