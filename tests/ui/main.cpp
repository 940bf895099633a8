#include "tests/ui/recorded_callbacks.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    uitest::registerRecordedCallbacks();
    return RUN_ALL_TESTS();
}
