// The playlist store file: exact bytes, round trips, damaged files, and the playlist
// that loading and saving fill and read.

#include "playlist/playlist_model.h"
#include "playlist/store_file.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sonelle;
using sonelle::testing::readBytes;
using sonelle::testing::TempHome;
using sonelle::testing::writeBytes;

namespace {

clsSongArray songsOf(std::initializer_list<clsItem> items)
{
    clsSongArray songs;
    for (const clsItem& item : items)
        songs.AddItem(item);
    return songs;
}

// A list that uses every field, flag combination and a text outside the BMP.
clsSongArray sampleSongs()
{
    return songsOf({
        clsItem{"/音樂/周杰倫/七里香.mp3", "七里香", "周杰倫", "七里香", "1/10", "2004-08-03",
                299, 1, 0, 0, 0, 0, 5},
        clsItem{"http://radio.example:8000/live", "http://radio.example:8000/live", "", "", "", "",
                0, 1, 1, 0, 0, 0, 0},
        clsItem{"/cd/Disc One.flac", "Track \U0001F3B5", "Artist", "Disc", "2", "", 270, 1, 0, 1, 182, 451, -3},
        clsItem{"/a/untagged.ogg", "", "", "", "", "", 0, 0, 0, 0, 0, 0, 0},
    });
}

}  // namespace

TEST(StoreFile, ExampleRecordIsTheDocumented47Bytes)
{
    const clsSongArray songs = songsOf({clsItem{"x.mp3", "", "", "", "", "", 200, 1, 0, 0, 0, 0, 0}});
    const QByteArray expected = QByteArray::fromHex(
        "0200" "4100" "FFFFFFFF"
        "01" "C8000000" "00000000" "00000000"
        "0200" "3000" "0000" "0000" "0000" "0000" "0000"
        "0A00" "78002E006D0070003300");
    const QByteArray bytes = encodeStoreFile("A", -1, songs);
    EXPECT_EQ(bytes.size(), 47);
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    const auto stored = decodeStoreFile(bytes);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Title, "A");
    EXPECT_EQ(stored->Marked, -1);
    ASSERT_EQ(stored->Songs.ListCount(), 1);
    EXPECT_EQ(stored->Songs.Item(0), songs.Item(0));
    EXPECT_TRUE(stored->complete);
}

TEST(StoreFile, SaveLoadSaveGivesTheSameBytes)
{
    const clsSongArray songs = sampleSongs();
    const QByteArray first = encodeStoreFile("我的最愛", 2, songs);
    const auto stored = decodeStoreFile(first);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Title, "我的最愛");
    EXPECT_EQ(stored->Marked, 2);
    ASSERT_EQ(stored->Songs.ListCount(), songs.ListCount());
    for (int row = 0; row < songs.ListCount(); ++row)
        EXPECT_EQ(stored->Songs.Item(row), songs.Item(row)) << "row " << row;
    EXPECT_EQ(encodeStoreFile(stored->Title, stored->Marked, stored->Songs), first);
}

TEST(StoreFile, RankingIsStoredAsDecimalText)
{
    for (const int ranking : {0, 7, -3, 2147483647, -2147483647 - 1}) {
        const clsSongArray songs = songsOf({clsItem{"x", "", "", "", "", "", 0, 1, 0, 0, 0, 0, ranking}});
        const QByteArray bytes = encodeStoreFile("", -1, songs);
        const QString text = QString::number(ranking);
        const qsizetype at = 2 + 4 + 13;
        EXPECT_EQ(bytes.mid(at + 2, text.size() * 2), QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
        const auto stored = decodeStoreFile(bytes);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->Songs.Item(0).Ranking, ranking);
    }
    // A Ranking text that is no number reads as 0.
    QByteArray bytes = encodeStoreFile("", -1, songsOf({clsItem{"x", "", "", "", "", "", 0, 1, 0, 0, 0, 0, 5}}));
    bytes[2 + 4 + 13 + 2] = 'x';
    EXPECT_EQ(decodeStoreFile(bytes)->Songs.Item(0).Ranking, 0);
}

TEST(StoreFile, EmptyListIsNameAndMarkedRowOnly)
{
    const QByteArray bytes = encodeStoreFile("播放清單", -1, clsSongArray());
    EXPECT_EQ(bytes.size(), 6 + 8);
    const auto stored = decodeStoreFile(bytes);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Title, "播放清單");
    EXPECT_EQ(stored->Songs.ListCount(), 0);
    EXPECT_TRUE(stored->complete);
}

TEST(StoreFile, FlagByteSevenSetsAllThreeFlags)
{
    QByteArray bytes = encodeStoreFile("A", 0, songsOf({clsItem{"x.mp3", "", "", "", "", "", 1, 1, 0, 0, 0, 0, 0}}));
    const qsizetype flagAt = 2 + 2 + 4;
    ASSERT_EQ(bytes[flagAt], '\x01');
    bytes[flagAt] = '\x07';
    const auto stored = decodeStoreFile(bytes);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->Songs.ListCount(), 1);
    EXPECT_EQ(stored->Songs.Tag(0), 1);
    EXPECT_EQ(stored->Songs.Cue(0), 1);
    EXPECT_EQ(stored->Songs.Http(0), 1);

    // Flags are written as 1 whatever non-zero value the song holds.
    const QByteArray packed = encodeStoreFile("A", 0, songsOf({clsItem{"x", "", "", "", "", "", 0, 5, -1, 9, 0, 0, 0}}));
    EXPECT_EQ(packed[flagAt], '\x07');
}

// Cutting a file anywhere loads exactly the records that are whole before the cut.
TEST(StoreFile, FileCutAnywhereLoadsEveryEarlierRecord)
{
    const clsSongArray songs = sampleSongs();
    const QByteArray header = encodeStoreFile("L", 0, clsSongArray());
    std::vector<qsizetype> recordEnds;
    clsSongArray prefix;
    for (int row = 0; row < songs.ListCount(); ++row) {
        prefix.AddItem(songs.Item(row));
        recordEnds.push_back(encodeStoreFile("L", 0, prefix).size());
    }
    const QByteArray whole = encodeStoreFile("L", 0, songs);
    ASSERT_EQ(whole.size(), recordEnds.back());

    for (qsizetype cut = header.size(); cut <= whole.size(); ++cut) {
        const auto stored = decodeStoreFile(QByteArrayView(whole).first(cut));
        ASSERT_TRUE(stored) << "cut " << cut;
        int complete = 0;
        while (complete < int(recordEnds.size()) && recordEnds[size_t(complete)] <= cut)
            ++complete;
        ASSERT_EQ(stored->Songs.ListCount(), complete) << "cut " << cut;
        for (int row = 0; row < complete; ++row)
            EXPECT_EQ(stored->Songs.Item(row), songs.Item(row));
        const bool atRecordEnd = cut == header.size()
            || std::find(recordEnds.begin(), recordEnds.end(), cut) != recordEnds.end();
        EXPECT_EQ(stored->complete, atRecordEnd) << "cut " << cut;
    }
}

TEST(StoreFile, RecordWithEmptyFileEndsTheReading)
{
    clsSongArray songs = sampleSongs();
    songs.setFile(1, QString());
    const auto stored = decodeStoreFile(encodeStoreFile("L", -1, songs));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Songs.ListCount(), 1);
    EXPECT_FALSE(stored->complete);
}

TEST(StoreFile, DamagedHeaders)
{
    // Fewer than 6 bytes, or a negative name length: nothing of the file is used.
    EXPECT_FALSE(decodeStoreFile(QByteArray()));
    EXPECT_FALSE(decodeStoreFile(QByteArray::fromHex("0000FFFFFF")));
    EXPECT_FALSE(decodeStoreFile(QByteArray::fromHex("FEFF41004100FFFFFFFF")));

    // A name longer than the file: empty name, the marked row read right after the length.
    const auto shortName = decodeStoreFile(QByteArray::fromHex("400002000000"));
    ASSERT_TRUE(shortName);
    EXPECT_EQ(shortName->Title, "");
    EXPECT_EQ(shortName->Marked, 2);
    EXPECT_EQ(shortName->Songs.ListCount(), 0);

    // A marked row whose bytes are missing is none.
    const auto noMark = decodeStoreFile(QByteArray::fromHex("0400410042000000"));
    ASSERT_TRUE(noMark);
    EXPECT_EQ(noMark->Title, "AB");
    EXPECT_EQ(noMark->Marked, -1);

    // A negative text length inside a record ends the reading there.
    QByteArray bytes = encodeStoreFile("A", -1, sampleSongs());
    const qsizetype firstRanking = 2 + 2 + 4 + 13;
    bytes[firstRanking + 1] = '\xFF';
    const auto damaged = decodeStoreFile(bytes);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->Songs.ListCount(), 0);
}

TEST(StoreFile, LongTextsAreCutWithACorrectLength)
{
    const QString longTitle(20000, u'長');
    QString pairAtCut(kMaxStoredChars - 1, u'a');
    pairAtCut += QString::fromUtf16(u"\U0001F3B5") + "tail";  // the pair straddles the cut
    const clsSongArray songs = songsOf({clsItem{"/x.mp3", longTitle, pairAtCut, "", "", "", 1, 1, 0, 0, 0, 0, 0},
                                        clsItem{"/y.mp3", "next", "", "", "", "", 2, 1, 0, 0, 0, 0, 0}});
    const auto stored = decodeStoreFile(encodeStoreFile("L", -1, songs));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->Songs.ListCount(), 2);
    EXPECT_EQ(stored->Songs.Title(0), longTitle.left(kMaxStoredChars));
    EXPECT_EQ(stored->Songs.Artist(0), pairAtCut.left(kMaxStoredChars - 1));
    EXPECT_EQ(stored->Songs.Title(1), "next");
    EXPECT_TRUE(stored->complete);
}

TEST(StoreFile, LoadPlaylistFillsTheModelAndMarksTheStoredRow)
{
    TempHome home;
    const QString path = home.file(storeFileName(0));
    EXPECT_EQ(storeFileName(0), "PlayList0.snl");
    EXPECT_EQ(storeFileName(12), "PlayList12.snl");
    ASSERT_TRUE(writeBytes(path, encodeStoreFile("清單", 2, sampleSongs())));

    PlaylistModel playlist;
    playlist.AddFile(clsItem{"/old.mp3", "", "", "", "", "", 50, 1, 0, 0, 0, 0, 0});
    ASSERT_TRUE(LoadPlaylist(playlist, path));
    EXPECT_EQ(playlist.Title(), "清單");
    ASSERT_EQ(playlist.ListCount(), 4);
    EXPECT_EQ(playlist.Songs().File(0), "/音樂/周杰倫/七里香.mp3");
    EXPECT_EQ(playlist.playing(), 2);
    EXPECT_EQ(playlist.SelCount(), 1);
    EXPECT_TRUE(playlist.Selected(2));
    EXPECT_EQ(playlist.focusedRow(), 2);
    EXPECT_EQ(playlist.TotalSeconds(), 299 + 270);

    // A marked row beyond the last song, or -1, marks none.
    for (const int marked : {4, 100, -1}) {
        ASSERT_TRUE(writeBytes(path, encodeStoreFile("清單", marked, sampleSongs())));
        PlaylistModel other;
        ASSERT_TRUE(LoadPlaylist(other, path));
        EXPECT_EQ(other.playing(), -1) << marked;
        EXPECT_EQ(other.SelCount(), 0) << marked;
    }

    // A missing or too short file leaves the playlist as it was.
    PlaylistModel untouched;
    untouched.setTitle("播放清單");
    EXPECT_FALSE(LoadPlaylist(untouched, home.file("missing.snl")));
    EXPECT_FALSE(LoadPlaylist(untouched, home.path()));  // a folder
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.file("pipe.snl")).constData(), 0600), 0);
    EXPECT_FALSE(LoadPlaylist(untouched, home.file("pipe.snl")));  // returns instead of waiting
    ASSERT_TRUE(writeBytes(path, QByteArray::fromHex("0200")));
    EXPECT_FALSE(LoadPlaylist(untouched, path));
    EXPECT_EQ(untouched.Title(), "播放清單");
}

TEST(StoreFile, SavePlaylistWritesWholeOrKeepsThePreviousFile)
{
    TempHome home;
    const QString path = home.file("PlayList1.snl");
    PlaylistModel playlist;
    playlist.setTitle("A");
    playlist.AddFile(clsItem{"x.mp3", "", "", "", "", "", 200, 1, 0, 0, 0, 0, 0});
    ASSERT_TRUE(SavePlaylist(playlist, path));
    EXPECT_EQ(readBytes(path).size(), 47);

    playlist.setPlaying(0);
    ASSERT_TRUE(SavePlaylist(playlist, path));
    const QByteArray saved = readBytes(path);
    EXPECT_EQ(saved, encodeStoreFile("A", 0, playlist.Songs()));

    // The new file is written beside the old one and renamed over it: a reader that had
    // the old file open still reads it whole, and no temporary file is left.
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    playlist.AddFile(clsItem{"y.mp3", "", "", "", "", "", 1, 1, 0, 0, 0, 0, 0});
    ASSERT_TRUE(SavePlaylist(playlist, path));
    EXPECT_EQ(before.readAll(), saved);
    EXPECT_EQ(readBytes(path), encodeStoreFile("A", 0, playlist.Songs()));

    EXPECT_FALSE(SavePlaylist(playlist, home.file("no-such-folder/PlayList0.snl")));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"PlayList1.snl"});
}

// Another process cutting a store file while the player reads it: the reader sees a
// shorter file (a prefix of the list) and never faults on pages past the new end, as a
// mapping of the file would with SIGBUS. The cutting runs for every load, in place on
// the same inode, back and forth between a few bytes and the whole list.
TEST(StoreFile, FileCutWhileBeingReadLoadsAPrefix)
{
    TempHome home;
    const QString path = home.file(storeFileName(0));
    clsSongArray songs;
    for (int i = 0; i < 4000; ++i)
        songs.AddItem(clsItem{QStringLiteral("/音樂/專輯 %1/歌 %2.mp3").arg(i / 10).arg(i), QStringLiteral("歌 %1").arg(i),
                              "", "", "", "", i, 1, 0, 0, 0, 0, 0});
    const QByteArray whole = encodeStoreFile("清單", 1, songs);
    ASSERT_TRUE(writeBytes(path, whole));

    const int handle = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    ASSERT_GE(handle, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> cuts{0};
    std::thread cutter([&] {
        while (!stop.load()) {
            if (::ftruncate(handle, 20) != 0 || ::pwrite(handle, whole.constData(), size_t(whole.size()), 0) != whole.size())
                break;
            ++cuts;
        }
    });
    int shorter = 0;
    for (int load = 0; load < 200; ++load) {
        PlaylistModel playlist;
        if (!LoadPlaylist(playlist, path))
            continue;  // cut below the header at that moment
        const int count = playlist.ListCount();
        EXPECT_LE(count, songs.ListCount());
        // The last song read may have been cut inside its record; every song before it is
        // whole. (EXPECT, not ASSERT: the cutter thread must be stopped whatever happens.)
        if (count > 1) {
            EXPECT_EQ(playlist.Songs().Item(count - 2), songs.Item(count - 2));
        }
        shorter += count < songs.ListCount();
    }
    stop = true;
    cutter.join();
    ::close(handle);
    EXPECT_GT(cuts.load(), 0);
    std::printf("loads that met a cut file: %d of 200, cuts: %d\n", shorter, cuts.load());
}
