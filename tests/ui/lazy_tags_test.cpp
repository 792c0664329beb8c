// Tags read lazily while a long list is scrolled: every row ends up with its own file's
// tags, also when the list is sorted while reads are under way, and the total follows.

#include "playlist/playlist_import.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_home.h"
#include "ui/playlist/lazy_tag_reader.h"
#include "ui/playlist/playlist_view.h"
#include "playlist_room_window.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <numeric>

using namespace sonelle;

namespace {

constexpr int kSongs = 5000;

// A tiny tagged WAV: 8-bit mono at 1000 Hz, so a second costs 1000 bytes; the RIFF INFO
// list gives the title (INAM) and the year (ICRD).
QByteArray taggedWav(const QByteArray& title, const QByteArray& year, int seconds)
{
    const auto u32 = [](quint32 v) { QByteArray b(4, '\0'); qToLittleEndian(v, b.data()); return b; };
    const auto chunk = [&](const char* id, QByteArray body) {
        const quint32 size = quint32(body.size());
        if (body.size() % 2)
            body.append('\0');
        return QByteArray(id, 4) + u32(size) + body;
    };
    QByteArray format;
    format += QByteArray::fromHex("0100" "0100") + u32(1000) + u32(1000) + QByteArray::fromHex("0100" "0800");
    const QByteArray info = "INFO" + chunk("INAM", title + '\0') + chunk("ICRD", year + '\0');
    const QByteArray body = "WAVE" + chunk("fmt ", format) + chunk("LIST", info)
        + chunk("data", QByteArray(seconds * 1000 + 100, '\x80'));
    return "RIFF" + u32(quint32(body.size())) + body;
}

struct LazyTagsFixture : ::testing::Test, sonelle::testing::PlaylistRoomWindow {
    LazyTagsFixture() : PlaylistRoomWindow(150, 600, 760) { makeRoom(); }

    PlaylistModel& songs() { return *playlists.Active(); }
    clsListView& list() { return room->view().list(); }
    bool rowsTagged(int first, int last)
    {
        for (int row = std::max(0, first); row <= std::min(last, songs().ListCount() - 1); ++row) {
            if (songs().Songs().Tag(row) == 0)
                return false;
        }
        return true;
    }
    void clickHeader(int column)
    {
        QHeaderView* header = list().hwnd()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(LazyTagsFixture, EveryRowEndsWithItsOwnFilesTagsAlsoAfterASortMidWay)
{
    sonelle::testing::TempHome music;
    // Added in an order unlike the paths, so that the sort by path moves every row.
    QHash<QString, int> numberOf;
    qint64 totalSeconds = 0;
    std::vector<clsItem> added;
    for (int i = 0; i < kSongs; ++i) {
        const int n = int((qint64(i) * 7919) % kSongs);
        const QString file = music.file(QStringLiteral("f%1.wav").arg(n, 4, 10, QLatin1Char('0')));
        ASSERT_TRUE(sonelle::testing::writeBytes(
            file, taggedWav(QByteArray("Song ") + QByteArray::number(n), QByteArray::number(1000 + n), n % 4)));
        numberOf.insert(file, n);
        totalSeconds += n % 4;
        added.push_back(localSong(file));
    }
    added.push_back(streamSong(QStringLiteral("http://127.0.0.1:9/never-opened")));
    songs().appendSongs(std::move(added));
    QCoreApplication::processEvents();
    ASSERT_EQ(list().ListCount(), kSongs + 1);

    QScrollBar* bar = list().hwnd()->verticalScrollBar();
    const int page = std::max(1, list().BottomItem() - list().TopItem());
    bool sorted = false;
    QElapsedTimer clock;
    clock.start();
    while (!rowsTagged(0, kSongs) && clock.elapsed() < 240000) {
        for (int top = 0; top <= bar->maximum() + page && clock.elapsed() < 240000; top += page) {
            bar->setValue(top);
            QCoreApplication::processEvents();  // the rows are drawn and ask for their tags
            if (!sorted && top >= bar->maximum() / 2) {
                // Sorted by "時間" (the path) while the reads of this page are under way.
                EXPECT_GT(room->tagReader().outstanding(), 0);
                clickHeader(4);
                sorted = true;
                bar->setValue(top);
            }
            (void)QTest::qWaitFor([&] { return rowsTagged(list().TopItem(), list().BottomItem()); }, 10000);
        }
    }
    ASSERT_TRUE(sorted);
    ASSERT_TRUE(rowsTagged(0, kSongs)) << "rows still unread after 240 s";

    // Sorted by path: f0000 .. f4999, the stream last ("http" > "/tmp").
    EXPECT_EQ(songs().Songs().File(0), music.file(QStringLiteral("f0000.wav")));
    for (int row = 0; row < kSongs + 1; ++row) {
        const clsItem& song = songs().Songs().Item(row);
        if (song.Http) {
            EXPECT_EQ(song.Title, song.File);  // never opened
            continue;
        }
        const int n = numberOf.value(song.File, -1);
        ASSERT_GE(n, 0) << song.File.toStdString();
        ASSERT_EQ(song.Title, QStringLiteral("Song %1").arg(n)) << "row " << row;
        ASSERT_EQ(song.Year, QString::number(1000 + n)) << "row " << row;
        ASSERT_EQ(song.Time, n % 4) << "row " << row;
    }
    EXPECT_EQ(songs().TotalSeconds(), totalSeconds);
    EXPECT_EQ(totalSeconds, 7500);  // 1,250 files each of 0, 1, 2 and 3 seconds
    EXPECT_EQ(songs().GetListTimes(), QStringLiteral("共 5001 首音樂、總時間：2:05:00"));

    // The companion reads the same tags from the same files.
    for (const int row : {0, 1234, 2500, 4999}) {
        const clsItem& song = songs().Songs().Item(row);
        const sonelle::testing::ProgramRun run = sonelle::testing::runTool({"tags", "read", "--json", song.File});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QJsonObject tags = QJsonDocument::fromJson(run.out.toUtf8()).object();
        EXPECT_EQ(tags.value("Title").toString(), song.Title) << "row " << row;
        EXPECT_EQ(tags.value("Year").toString(), song.Year) << "row " << row;
    }
}

TEST_F(LazyTagsFixture, TheRowsNotDrawnAreReadInTheBackgroundUntilTheTotalCountsEverySong)
{
    constexpr int kCount = 600;
    sonelle::testing::TempHome music;
    QHash<QString, int> numberOf;
    qint64 totalSeconds = 0;
    std::vector<clsItem> added;
    for (int i = 0; i < kCount; ++i) {
        const int n = (i * 7) % kCount;  // not in the order of the paths, which a sort then restores
        const QString file = music.file(QStringLiteral("g%1.wav").arg(n, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(sonelle::testing::writeBytes(file, taggedWav(QByteArray("Tune ") + QByteArray::number(n), "2001",
                                                               1 + n % 3)));
        numberOf.insert(file, n);
        totalSeconds += 1 + n % 3;
        added.push_back(localSong(file));
    }
    // One that cannot be read (gone since it was added): tried once by the background
    // pass, not for ever.
    const QString broken = music.file(QStringLiteral("gone.wav"));
    added.push_back(localSong(broken));
    songs().appendSongs(std::move(added));
    QCoreApplication::processEvents();
    ASSERT_EQ(list().ListCount(), kCount + 1);

    // Scrolled to the middle: the rows on screen are read before the rest.
    QScrollBar* bar = list().hwnd()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int top = list().TopItem();
    ASSERT_GT(top, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsTagged(list().TopItem(), list().BottomItem()); }, 60000));
    int tagged = 0;
    for (int row = 0; row < kCount; ++row)
        tagged += songs().Songs().Tag(row) != 0;
    EXPECT_LT(tagged, kCount / 2) << "the rows on screen were not read first";

    // Rows move while the pass is under way; it follows the songs, not the rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return songs().TotalSeconds() > totalSeconds / 3; }, 120000));
    clickHeader(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return songs().TotalSeconds() == totalSeconds; }, 240000))
        << songs().GetListTimes().toStdString();
    for (int row = 0; row < kCount + 1; ++row) {
        const clsItem& song = songs().Songs().Item(row);
        if (song.File == broken) {
            EXPECT_EQ(song.Tag, 0);
            continue;
        }
        ASSERT_EQ(song.Title, QStringLiteral("Tune %1").arg(numberOf.value(song.File, -1))) << "row " << row;
    }
    // Nothing more is asked of the worker: the broken file is not read again and again.
    QTest::qWait(300);
    EXPECT_EQ(room->tagReader().outstanding(), 0);

    // Another list shown is read the same way; the reader ends at once mid-way.
    std::vector<clsItem> more;
    for (int n = 0; n < kCount; ++n)
        more.push_back(localSong(music.file(QStringLiteral("g%1.wav").arg(n, 3, 10, QLatin1Char('0')))));
    songs().ClearFile();
    songs().appendSongs(std::move(more));
    ASSERT_TRUE(QTest::qWaitFor([&] { return songs().TotalSeconds() > 0; }, 60000));
    QElapsedTimer ending;
    ending.start();
    room.reset();
    EXPECT_LT(ending.elapsed(), 1000);
    EXPECT_LT(songs().TotalSeconds(), totalSeconds);
    QCoreApplication::processEvents();  // no answer lands on the reader gone
}

}  // namespace
