#include "foundation/core/mobile_number_rule.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

extern "C" bool corvaneIsMainlandMobile(const char* digits);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The program loads the phone number rule's library; tests link it in.
    foundation::setMobileNumberRule(&corvaneIsMainlandMobile);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("CorvaneTests"));
    QCoreApplication::setApplicationName(QStringLiteral("CorvaneTests"));
    return RUN_ALL_TESTS();
}
