#include "host/win/win_process.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// The tests drive real windows on Windows' own platform plugin, which they
// take from the data folder beside them, as the program does.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const std::wstring plugins = host::win::pluginFolder(host::win::executableFolder());
    if (!plugins.empty()) {
        QCoreApplication::setLibraryPaths({QString::fromStdWString(plugins)});
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
