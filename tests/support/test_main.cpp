// main() of every test executable: a QApplication on the platform CTest chose
// (offscreen unless told otherwise), then GoogleTest.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
