#include <QCoreApplication>

#include <gtest/gtest.h>

// The link runs nested event loops, so every test needs an application object.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
