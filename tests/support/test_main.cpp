// main() of every test executable: a QApplication, then GoogleTest.

#include <gtest/gtest.h>

#include <QApplication>

#include <thread>

int main(int argc, char** argv)
{
    // No window shows and no sound plays unless a test run asks for them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SONELLE_AUDIO_OUT"))
        qputenv("SONELLE_AUDIO_OUT", "null");
    // ThreadSanitizer's runtime starts a helper thread of its own with the first thread
    // of the process and keeps it: start one now, so that tests counting the process's
    // threads find it there from the start.
    std::thread([] {}).join();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
