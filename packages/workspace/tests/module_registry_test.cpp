/*
 * Checks the registry's lookups and its refusals, each test on a registry of its own. The first
 * registers one page and two bare modules and reads them back under known and unknown codes; the
 * second provokes the exceptions and looks at what a refused call leaves behind.
 */
#include "workspace/module_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

using workspace::ModuleRegistry;
using workspace::ModuleTraits;

namespace {

// The registry stores factories without calling them, so this one only has to be non-empty.
workspace::ModuleHostPage* noPage(const workspace::ModulePageContext&)
{
    return nullptr;
}

TEST(ModuleRegistry, TraitsAreFoundByModuleCodeOrResourceCodeAndDefaultOtherwise)
{
    ModuleRegistry registry;
    ModuleTraits tabbed;
    // Both values differ from the defaults, so finding them proves that the entry itself was
    // reached.
    tabbed.tabGroup = QStringLiteral("g");
    tabbed.minimumHeight = 300;
    registry.registerPage({QStringLiteral("DATA_ANALYSIS_PLIMO")}, noPage, tabbed);
    ModuleTraits hidden;
    hidden.hiddenFromSidebar = true;
    hidden.openedFromPage = true;
    registry.registerModule({QStringLiteral("A-1"), QStringLiteral("A-2")}, hidden);

    // "DATA_ANALYSIS-PLIMO" is the module code of that resource code.
    EXPECT_EQ(registry.traits(QStringLiteral("DATA_ANALYSIS-PLIMO")).tabGroup, QStringLiteral("g"));
    EXPECT_EQ(registry.traits(QStringLiteral("DATA_ANALYSIS_PLIMO")).minimumHeight, 300);
    EXPECT_TRUE(registry.traits(QStringLiteral("A-2")).openedFromPage);
    const ModuleTraits unknown = registry.traits(QStringLiteral("B-1"));
    EXPECT_FALSE(unknown.hiddenFromSidebar || unknown.openedFromPage);
    EXPECT_TRUE(unknown.tabGroup.isEmpty());
    EXPECT_EQ(unknown.unregistered, ModuleTraits::Unregistered::freshPlaceholder);

    // The page's code is missing from the set because its traits leave hiddenFromSidebar false.
    EXPECT_EQ(registry.hiddenModules(), (QSet<QString>{QStringLiteral("A-1"), QStringLiteral("A-2")}));
    // Traits alone give no page; a page carries its traits.
    EXPECT_EQ(registry.page(QStringLiteral("A-1")), nullptr);
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(registry.page(QStringLiteral("DATA_ANALYSIS_PLIMO")), nullptr);
    EXPECT_EQ(registry.page(QStringLiteral("DATA_ANALYSIS_PLIMO"))->traits.minimumHeight, 300);
}

TEST(ModuleRegistry, EveryCodeUploadAndBadgeIsRegisteredOnceAndNeedsItsFunction)
{
    ModuleRegistry registry;
    registry.registerModule({QStringLiteral("A-1")}, {});
    // A code already known, whether by traits or by page, is refused whole.
    EXPECT_THROW(registry.registerPage({QStringLiteral("A-2"), QStringLiteral("A-1")}, noPage), std::logic_error);
    // A-2 stood before the taken A-1 in the refused list, so inserting code by code would have
    // left it behind.
    EXPECT_EQ(registry.page(QStringLiteral("A-2")), nullptr);
    // This succeeds only if the refused call left no entry at all, not even one with bare traits,
    // which page() would not reveal.
    registry.registerPage({QStringLiteral("A-2")}, noPage);
    EXPECT_THROW(registry.registerModule({QStringLiteral("A-2")}, {}), std::logic_error);
    EXPECT_THROW(registry.registerPage({QStringLiteral("A-3")}, {}), std::invalid_argument);

    // An unknown target gives an empty function, which converts to false.
    EXPECT_FALSE(registry.upload(workspace::kTenantLogoUpload));
    const workspace::WorkspaceUpload upload = [](foundation::PickedFile) -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt;
    };
    registry.registerUpload(workspace::kTenantLogoUpload, upload);
    EXPECT_TRUE(registry.upload(workspace::kTenantLogoUpload));
    // The target decides, so even the same function is refused a second time.
    EXPECT_THROW(registry.registerUpload(workspace::kTenantLogoUpload, upload), std::logic_error);
    EXPECT_THROW(registry.registerUpload(QStringLiteral("other"), {}), std::invalid_argument);

    EXPECT_THROW(registry.registerBadge({QStringLiteral("A-1"), QStringLiteral("A-1.READ"), {}}),
                 std::invalid_argument);
}

} // namespace
