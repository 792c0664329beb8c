/*
 * Checks a settings store that reads its ini file once, answers from memory and writes changes
 * back late and together. A change emits a signal and marks the store as pending; a timer, flush()
 * or the destructor then writes the whole file. The cases count signals and writes separately,
 * because many changes may share one write. Tests that must not meet the timer simply never run
 * the event loop, while the timing tests run it through processUntil() or qWait().
 */
#include "core/embedded_defaults.h"
#include "core/ini_file.h"
#include "core/settings_store.h"
#include "core/utf16_text.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <unistd.h>

using namespace sonelle;
using sonelle::testing::readBytes;
using sonelle::testing::TempHome;
using sonelle::testing::writeBytes;

namespace {

// Runs the event loop until the condition holds; false after `timeoutMs` (generous: the
// suite runs in parallel on a loaded machine).
bool processUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    // The condition is tested before the clock, so one that already holds returns true without
    // running the loop at all. The short waits let timers of the store fire between two tests of
    // the condition.
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

QString defaultSettingsText()
{
    // The two bytes of the byte order mark are dropped, so a test can edit the text and add the
    // mark again with toUtf16LeWithBom() to get the exact bytes it expects.
    return fromUtf16Le(QByteArrayView(defaultResource(QLatin1String(kSettingsResource))).sliced(2));
}

// Gives each test its own temporary folder with a fresh copy of the default settings file, so no
// test sees what another has written.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteResourceFile(QLatin1String(kSettingsResource), m_file));
    }
    // Must stay declared before m_file, whose initial value is a path inside this folder; members
    // are initialised in the order of their declaration.
    TempHome m_home;
    const QString m_file = m_home.file("Setting.ini");
};

}  // namespace

TEST(SettingsStoreRead, ReadsAsTheProfileCallsDo)
{
    const QString longValue(200, u'x');
    const QByteArray file = toUtf16LeWithBom(
        QStringLiteral("[Setting]\r\nLeftFolderBar=164.5\r\nLeftMainBar=165.5\r\nName=abc\r\n"
                       "Negative=-3x\r\n  Spaced  =  v w  \r\n;Commented=1\r\n[URLHistory]\r\n0=")
        + longValue);
    // Text and number come from the same line: "-3x" is returned whole as text and as -3 as a
    // number. A missing key gives empty text and 0, so only contains() can tell it from a key that
    // is there but empty or 0.
    const struct {
        const char* section;
        const char* key;
        QString value;
        int number;
        bool contains;
    } cases[] = {
        {"Setting", "LeftFolderBar", "164.5", 164, true},
        {"Setting", "LeftMainBar", "165.5", 166, true},  // halves to the even neighbour
        {"Setting", "Name", "abc", 0, true},
        {"Setting", "Negative", "-3x", -3, true},
        {"setting", "SPACED", "v w", 0, true},           // names without case, blanks trimmed
        {"Setting", "Commented", "", 0, false},
        {"Setting", "Missing", "", 0, false},
        {"Missing", "Name", "", 0, false},
        {"URLHistory", "0", longValue.left(kIniValueLimit), 0, true},  // cut to 127
    };
    TempHome home;
    ASSERT_TRUE(writeBytes(home.file("Setting.ini"), file));
    const SettingsStore store(home.file("Setting.ini"));
    for (const auto& c : cases) {
        EXPECT_EQ(store.value(c.section, c.key), c.value) << c.section << "/" << c.key;
        EXPECT_EQ(store.number(c.section, c.key), c.number) << c.section << "/" << c.key;
        EXPECT_EQ(store.contains(c.section, c.key), c.contains) << c.section << "/" << c.key;
    }
}

TEST(SettingsStoreRead, AMissingFileIsAnEmptyStoreAndStaysMissingUntilAChange)
{
    TempHome home;
    const QString path = home.file("Setting.ini");
    {
        // The inner block destroys the store before the file is looked for, so this also shows
        // that a destructor with nothing to write creates no file.
        SettingsStore store(path);
        EXPECT_EQ(store.path(), path);
        EXPECT_EQ(store.value("Setting", "SavedVolume"), "");
        EXPECT_EQ(store.number("Setting", "SavedVolume"), 0);
        EXPECT_TRUE(store.flush());
        EXPECT_EQ(store.writeCount(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    {
        // This store is never flushed by hand; leaving the block writes the change and creates the
        // file.
        SettingsStore store(path);
        store.setValue("Setting", "SavedVolume", 40);
    }
    EXPECT_EQ(ReadIni("Setting", "SavedVolume", path), "40");
}

// Each row starts from the default settings file, acts on the store without running the
// event loop, and then flushes.
TEST_F(SettingsStoreTest, ChangesAndTheWritesTheyCause)
{
    // The rows pair signals with writes. A call that leaves the stored value as it was must cause
    // neither, whether the match is in text, in number form, in another spelling of the key or
    // only after trimming. Adding an empty key is a change, though its value reads the same as
    // that of a missing key.
    const struct {
        const char* name;
        std::function<void(SettingsStore&)> act;
        int emitted;  // changed() signals
        int writes;   // whole-file writes once flushed
        const char* section;
        const char* key;
        const char* value;  // read back from the file afterwards
    } cases[] = {
        {"equal text", [](SettingsStore& s) { s.setValue("Setting", "SavedVolume", QStringLiteral("15")); },
         0, 0, "Setting", "SavedVolume", "15"},
        {"equal number", [](SettingsStore& s) { s.setValue("Setting", "LoopIndex", 1); }, 0, 0,
         "Setting", "LoopIndex", "1"},
        {"equal, other spelling of the names", [](SettingsStore& s) { s.setValue("setting", "PlayListCount", 1); },
         0, 0, "Setting", "PlaylistCount", "1"},
        {"equal once trimmed", [](SettingsStore& s) { s.setValue("Setting", "LoopIndex", QStringLiteral(" 1 ")); },
         0, 0, "Setting", "LoopIndex", "1"},
        {"a new value", [](SettingsStore& s) { s.setValue("Setting", "SavedVolume", 40); }, 1, 1,
         "Setting", "SavedVolume", "40"},
        {"a fraction", [](SettingsStore& s) { s.setValue("EQSetting", "Gain", 2.5); }, 1, 1,
         "EQSetting", "Gain", "2.5"},
        {"a new empty key", [](SettingsStore& s) { s.setValue("Setting", "SetMSN", QString()); }, 1, 1,
         "Setting", "SetMSN", ""},
        {"100 changes in a row",
         [](SettingsStore& s) {
             // The loop sets 101 values, 0 to 100. The file starts at 15 and each value differs
             // from the one before it, so 101 signals are emitted, but a single flush writes only
             // the last.
             for (int volume = 0; volume <= 100; ++volume)
                 s.setValue("Setting", "SavedVolume", volume);
         },
         101, 1, "Setting", "SavedVolume", "100"},
        {"changed and changed back",
         [](SettingsStore& s) {
             // The store compares a new value with the current one, not with the file. Going from
             // 15 to 40 and back is two changes and leaves a write pending, although the value in
             // the file ends up the same.
             s.setValue("Setting", "SavedVolume", 40);
             s.setValue("Setting", "SavedVolume", 15);
         },
         2, 1, "Setting", "SavedVolume", "15"},
        {"a section removed", [](SettingsStore& s) { EXPECT_TRUE(s.removeSection("urlhistory")); }, 1, 1,
         "URLHistory", "0", ""},
        {"a missing section removed", [](SettingsStore& s) { EXPECT_FALSE(s.removeSection("Nothing")); }, 0, 0,
         "Setting", "SavedVolume", "15"},
    };
    for (const auto& c : cases) {
        // The file is written anew for each row, as an earlier row may have changed it.
        ASSERT_TRUE(WriteResourceFile(QLatin1String(kSettingsResource), m_file));
        SettingsStore store(m_file);
        // The spy has to be connected before the row acts, or its signals would be missed.
        QSignalSpy changed(&store, &SettingsStore::changed);
        c.act(store);
        EXPECT_EQ(changed.count(), c.emitted) << c.name;
        // A row that expects a write must be pending now, and one that expects none must not be.
        EXPECT_EQ(store.hasPendingChanges(), c.writes > 0) << c.name;
        EXPECT_EQ(store.writeCount(), 0) << c.name;  // nothing written before the delay
        EXPECT_TRUE(store.flush()) << c.name;
        EXPECT_TRUE(store.flush()) << c.name;        // nothing left: no second write
        EXPECT_EQ(store.writeCount(), c.writes) << c.name;
        EXPECT_FALSE(store.hasPendingChanges()) << c.name;
        EXPECT_EQ(ReadIni(c.section, c.key, m_file), c.value) << c.name;
    }
}

TEST_F(SettingsStoreTest, WritesTheBytesOfTheProfileFileInPlace)
{
    SettingsStore store(m_file);
    // The key is named in another spelling than the file uses; the expected text below keeps the
    // file's spelling.
    store.setValue("setting", "PlayListCount", 3);
    store.setValue("Windows", "State", 2);
    store.setValue("URLHistory", "1", QStringLiteral("http://127.0.0.1/a.pls"));
    ASSERT_TRUE(store.flush());

    QString expected = defaultSettingsText();
    // replace() changes every match in the text, so the expected result is right only while each
    // searched string occurs just where the changed key stands.
    expected.replace("PlaylistCount=1", "PlaylistCount=3");
    expected.replace("State=0", "State=2");
    expected += "\r\n1=http://127.0.0.1/a.pls";  // after the last key of the last section
    // Comparing bytes rather than values also covers the mark, the line ends, the comments and the
    // order of keys.
    EXPECT_EQ(readBytes(m_file), toUtf16LeWithBom(expected));
}

TEST_F(SettingsStoreTest, ReadsTheFileOnceAndKeepsValuesWholeInMemory)
{
    const QString longValue(200, u'y');
    SettingsStore store(m_file);
    // The store keeps all 200 characters. value() returns the first 127, but a flush writes the
    // whole text, so reading through the store never shortens what is saved.
    store.setValue("URLHistory", "0", longValue);
    // The file changed by someone else after the read is not seen, and is replaced.
    ASSERT_TRUE(WriteIni("Setting", "LoopIndex", 4, m_file));
    // The file now says 4, but the store still answers 1 from its own copy.
    EXPECT_EQ(store.number("Setting", "LoopIndex"), 1);
    EXPECT_EQ(store.value("URLHistory", "0"), longValue.left(kIniValueLimit));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(IniFile::load(m_file).value("URLHistory", "0"), longValue);  // written whole
    // A flush writes the whole copy in memory, not just the changed key, so the 4 written from
    // outside is lost and 1 is back.
    EXPECT_EQ(ReadIni("Setting", "LoopIndex", m_file), "1");
}

TEST_F(SettingsStoreTest, AChangeIsWrittenWithinASecondByItself)
{
    SettingsStore store(m_file);
    // The clock starts before the change, so the measured time cannot be shorter than the timer's
    // own wait. The 50 ms taken off below leave room for a timer that fires slightly early.
    QElapsedTimer clock;
    clock.start();
    store.setValue("Setting", "SavedVolume", 70);
    EXPECT_EQ(store.writeCount(), 0);
    ASSERT_TRUE(processUntil([&] { return store.writeCount() == 1; }));
    // The timer coalesces: it waits its second before writing.
    EXPECT_GE(clock.elapsed(), SettingsStore::kWriteDelayMs - 50);
    EXPECT_FALSE(store.hasPendingChanges());
    EXPECT_EQ(ReadIni("Setting", "SavedVolume", m_file), "70");
}

TEST_F(SettingsStoreTest, ASliderDraggedThroughAHundredStepsWritesAboutOnceASecond)
{
    // The drag takes at least 100 times 20 ms, or two seconds. A timer restarted by each step
    // would never fire in that time, and the check for at least one write would fail.
    SettingsStore store(m_file);
    QElapsedTimer clock;
    clock.start();
    for (int volume = 1; volume <= 100; ++volume) {
        store.setValue("Setting", "SavedVolume", volume);
        QTest::qWait(20);  // the user's hand, not a readiness wait
    }
    const qint64 dragMs = clock.elapsed();
    // The timer is not restarted by later changes, so writes are at least a delay apart.
    EXPECT_GE(store.writeCount(), 1);
    // The limit grows with the real length of the drag, so a slow machine does not break it. With
    // a delay of 1000 ms and a drag of 2100 ms, 2100 / 950 gives 2, plus 1 allows three writes.
    EXPECT_LE(store.writeCount(), dragMs / (SettingsStore::kWriteDelayMs - 50) + 1) << dragMs << " ms";
    // The last steps may still be waiting for the timer when the drag ends, so the final value is
    // read only after nothing is pending.
    ASSERT_TRUE(processUntil([&] { return !store.hasPendingChanges(); }));
    EXPECT_EQ(ReadIni("Setting", "SavedVolume", m_file), "100");
    EXPECT_LE(store.writeCount(), clock.elapsed() / (SettingsStore::kWriteDelayMs - 50) + 1);
}

TEST_F(SettingsStoreTest, FlushWritesAtOnceAndStopsThePendingWrite)
{
    SettingsStore store(m_file);
    // Starts the timer, which flush() has to make harmless: the count must still be 1 once the
    // delay has passed.
    store.setValue("Setting", "LoopIndex", 3);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.writeCount(), 1);
    EXPECT_EQ(ReadIni("Setting", "LoopIndex", m_file), "3");
    QTest::qWait(SettingsStore::kWriteDelayMs + 200);  // past the delay: the timer stays quiet
    EXPECT_EQ(store.writeCount(), 1);
}

TEST(SettingsStoreWrite, AFailedWriteStaysPendingAndIsRetried)
{
    TempHome home;
    const QString folder = home.file("Setting");
    const QString path = folder + "/Setting.ini";
    SettingsStore store(path);
    // With a delay this short, several retries fit into the 100 ms wait below.
    store.setWriteDelayMs(10);
    store.setValue("Setting", "LoopIndex", 2);
    // A failed write returns false, keeps the change pending and is not counted, so writeCount()
    // stands for successful writes only.
    EXPECT_FALSE(store.flush());  // the folder is missing
    EXPECT_TRUE(store.hasPendingChanges());
    EXPECT_EQ(store.writeCount(), 0);
    QTest::qWait(100);  // several retries meanwhile, each failing
    EXPECT_EQ(store.writeCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));

    // Only the cause of the failure is removed here. No further change or flush follows, so the
    // write must come from the store trying again by itself.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(processUntil([&] { return store.writeCount() == 1; }));  // the retry timer
    EXPECT_FALSE(store.hasPendingChanges());
    EXPECT_EQ(ReadIni("Setting", "LoopIndex", path), "2");
}

TEST(SettingsStoreWrite, TheDestructorFlushes)
{
    TempHome home;
    const QString path = home.file("Setting.ini");
    {
        SettingsStore store(path);
        store.setValue("Windows", "Left", 1500);
        store.setValue("Windows", "Top", 3000);
    }  // no event loop ran: the timer never fired
    EXPECT_EQ(ReadIni("Windows", "Left", path), "1500");
    EXPECT_EQ(ReadIni("Windows", "Top", path), "3000");
}

TEST(SettingsStoreWrite, AnEmptyPathKeepsEverythingInMemory)
{
    // Braces are needed: with round brackets the line would declare a function instead of an
    // object. With an empty path a change is stored and signalled as usual but never becomes
    // pending, so flush() has nothing to do and returns true.
    SettingsStore store{QString()};
    QSignalSpy changed(&store, &SettingsStore::changed);
    store.setValue("Setting", "LoopIndex", 4);
    EXPECT_EQ(store.number("Setting", "LoopIndex"), 4);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(store.hasPendingChanges());
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(store.writeCount(), 0);
}

TEST(SettingsStoreWrite, ASymlinkedSettingsFileStaysALinkAndItsTargetIsReplacedWhole)
{
    TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.file("app/Setting")));
    ASSERT_TRUE(QDir().mkpath(home.file("dotfiles")));
    const QString target = home.file("dotfiles/sonelle.ini");
    const QString link = home.file("app/Setting/Setting.ini");
    ASSERT_TRUE(WriteResourceFile(QLatin1String(kSettingsResource), target));
    // The target of a relative link is resolved from the folder that holds the link. Two steps up
    // from app/Setting is the temporary home, and from there the path leads to
    // dotfiles/sonelle.ini.
    ASSERT_EQ(::symlink("../../dotfiles/sonelle.ini", QFile::encodeName(link).constData()), 0);

    {
        SettingsStore store(link);
        EXPECT_EQ(store.number("Setting", "SavedVolume"), 15);  // read through the link
        store.setValue("Setting", "SavedVolume", 55);
        ASSERT_TRUE(store.flush());
    }
    const QFileInfo info(link);
    EXPECT_TRUE(info.isSymLink());
    // Both sides are made canonical, so a link higher up in the temporary path cannot make equal
    // files look different.
    EXPECT_EQ(QFileInfo(info.symLinkTarget()).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    QString expected = defaultSettingsText();
    expected.replace("SavedVolume=15", "SavedVolume=55");
    EXPECT_EQ(readBytes(target), toUtf16LeWithBom(expected));
    // No temporary file is left beside either of them.
    EXPECT_EQ(QDir(home.file("app/Setting")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{"Setting.ini"});
    EXPECT_EQ(QDir(home.file("dotfiles")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList{"sonelle.ini"});
}
