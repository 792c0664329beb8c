// main() of every test executable: a QApplication, then GoogleTest.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    // No window shows and no sound plays unless a test run asks for them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SONELLE_AUDIO_OUT"))
        qputenv("SONELLE_AUDIO_OUT", "null");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
