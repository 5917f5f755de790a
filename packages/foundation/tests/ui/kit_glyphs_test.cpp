// Drawn glyph icons are shared: every pager, dialog header and search field
// builds its buttons anew, and an icon made anew each time leaves another
// copy of the same picture in the process's pixmap cache with every button
// it was drawn on.

#include "foundation/ui/theme/kit_glyphs.h"

#include "foundation/ui/table/table_pagination.h"

#include "foundation/ui/button/app_button.h"

#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>

using namespace foundation;

TEST(KitGlyphIcon, IsOneIconPerGlyphAndSize)
{
    const QIcon left = kitGlyphIcon(KitGlyph::ChevronLeft, 20);
    EXPECT_EQ(kitGlyphIcon(KitGlyph::ChevronLeft, 20).cacheKey(), left.cacheKey());
    EXPECT_NE(kitGlyphIcon(KitGlyph::ChevronRight, 20).cacheKey(), left.cacheKey());
    EXPECT_NE(kitGlyphIcon(KitGlyph::ChevronLeft, 16).cacheKey(), left.cacheKey());

    // Two pagers one after the other draw the very same pixmap.
    auto chevronOf = [](const TablePagination& pager) {
        QPixmap drawn;
        for (const auto* button : pager.findChildren<AppButton*>()) {
            if (!button->icon().isNull()) {
                drawn = button->icon().pixmap(QSize(20, 20));
                break;
            }
        }
        return drawn;
    };
    TablePaginationParams params;
    params.total = 120;
    const QPixmap first = chevronOf(*std::make_unique<TablePagination>(params));
    const QPixmap second = chevronOf(*std::make_unique<TablePagination>(params));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
}
