/*
 * Checks how sourcePosition turns a file name and line number into a repository path ending in
 * ":line", or into no answer. Each SourceCase is one table row, and the parameterized test runs
 * once per row. The rows cover relative and absolute paths, a file URI, Windows separators and
 * package addresses, along with names that belong to other code.
 */
#include "app/workspace/ui/workspace_widget_source.h"

#include <gtest/gtest.h>

using app::sourcePosition;

struct SourceCase {
    const char* name;
    const char* file;
    int line;
    const char* expected;  // nullptr: no answer
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SourceCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const SourceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SourcePositionTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourcePositionTest, MapsOwnSourcesOnly)
{
    const SourceCase& c = GetParam();
    const auto answer = sourcePosition(QString::fromUtf8(c.file), c.line);
    if (c.expected == nullptr) {
        EXPECT_FALSE(answer.has_value()) << answer.value_or(QString()).toStdString();
    } else {
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->toStdString(), c.expected);
    }
}

// A path can hold the marker twice: in AbsoluteCutAtLastMarker the cut falls at the second
// "packages/", giving packages/finance/ui/flow_card.cpp:3. Line numbers start at 1, so 0 and -1
// give no answer even for the application's own files. The lambda turns each row's name into a
// test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourcePositionTest,
    ::testing::Values(
        SourceCase{"RelativePackageFile", "packages/foundation/ui/app_button.cpp", 42,
                   "packages/foundation/ui/app_button.cpp:42"},
        SourceCase{"RelativeAppFile", "app/workspace/workspace_page.cpp", 7, "app/workspace/workspace_page.cpp:7"},
        SourceCase{"AbsoluteCutAtLastMarker", "/home/dev/packages/corvane/packages/finance/ui/flow_card.cpp", 3,
                   "packages/finance/ui/flow_card.cpp:3"},
        SourceCase{"FileUri", "file:///build/src/app/session/session_view.cpp", 9, "app/session/session_view.cpp:9"},
        SourceCase{"WindowsBackslashes", "C:\\src\\corvane\\packages\\tenancy\\ui\\roles_page.cpp", 11,
                   "packages/tenancy/ui/roles_page.cpp:11"},
        SourceCase{"WindowsForwardSlashes", "C:/src/corvane/packages/tenancy/ui/roles_page.cpp", 11,
                   "packages/tenancy/ui/roles_page.cpp:11"},
        SourceCase{"AppPackageAddress", "package:corvane/workspace/page.cpp", 12, "app/workspace/page.cpp:12"},
        SourceCase{"AppPackageAddressLineZero", "package:corvane/workspace/page.cpp", 0, nullptr},
        SourceCase{"OwnPackageAddress", "package:corvane_foundation/ui/app_button.cpp", 5,
                   "packages/foundation/ui/app_button.cpp:5"},
        SourceCase{"PackageWithoutUnderscore", "package:corvanex/ui/app_button.cpp", 5, nullptr},
        SourceCase{"ForeignPackage", "package:qt/widgets/qlineedit.cpp", 5, nullptr},
        SourceCase{"PackageFolderWithoutPackage", "/src/packages/", 5, nullptr},
        SourceCase{"ToolkitSource", "/usr/include/x86_64-linux-gnu/qt6/QtWidgets/qlineedit.h", 20, nullptr},
        SourceCase{"NegativeLine", "app/x.cpp", -1, nullptr}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });
