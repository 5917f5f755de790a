/*
 * Runs the GoogleTest suite under a QApplication, so tests can create widgets.
 */
#include "foundation/core/mobile_number_rule.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

extern "C" bool corvaneIsMainlandMobile(const char* digits);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The program loads the phone number rule's library; tests link it in.
    foundation::setMobileNumberRule(&corvaneIsMainlandMobile);
    // QApplication picks its platform plugin on construction, so the default must be set before
    // it. A non-empty value, such as xcb, is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("CorvaneTests"));
    QApplication::setApplicationName(QStringLiteral("CorvaneTests"));
    return RUN_ALL_TESTS();
}
