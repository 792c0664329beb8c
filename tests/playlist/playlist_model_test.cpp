// The playlist model: totals, selection, search, copy, and the keyed rebuilds of
// deletion, column sort and dragging, which must keep the marked song marked.

#include "playlist/playlist_model.h"

#include <QSignalSpy>
#include <QStringList>

#include <set>

#include <gtest/gtest.h>

using namespace sonelle;

namespace {

// Songs named by a letter or word each: File "/<name>.mp3", Title <name>, Time = row + 1.
void fillList(PlaylistModel& playlist, const QStringList& names)
{
    int row = 0;
    for (const QString& name : names) {
        ++row;
        playlist.AddFile(clsItem{"/" + name + ".mp3", name, "", "", "", "", row, 1, 0, 0, 0, 0, 0});
    }
}

QStringList titles(const PlaylistModel& playlist)
{
    QStringList out;
    for (int row = 0; row < playlist.ListCount(); ++row)
        out << playlist.Songs().Title(row);
    return out;
}

void fillNumbered(PlaylistModel& playlist, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QString::number(i);
    fillList(playlist, names);
}

void select(PlaylistModel& playlist, std::initializer_list<int> rows)
{
    playlist.SetSelectList(false);
    for (const int row : rows)
        playlist.setSelected(row, true);
}

}  // namespace

TEST(PlaylistModel, TotalsAndCountLine)
{
    PlaylistModel playlist;
    EXPECT_EQ(playlist.GetListTimes(), "");
    playlist.AddFile("/a.mp3", "", "", "", "", "", 200, 1, 0, 0, 0, 0, 0, -1);
    playlist.AddFile(clsItem{"/b.mp3", "", "", "", "", "", 3500, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(playlist.TotalSeconds(), 3700);
    EXPECT_EQ(playlist.GetListTimes(), "共 2 首音樂、總時間：1:01:40");

    // SetFile takes the selected songs out of the total until their tags are read again.
    playlist.setSelected(0, true);
    playlist.SetFile();
    EXPECT_EQ(playlist.Songs().Tag(0), 0);
    EXPECT_EQ(playlist.Songs().Tag(1), 1);
    EXPECT_EQ(playlist.TotalSeconds(), 3500);
    EXPECT_EQ(playlist.GetListTimes(), "共 2 首音樂、總時間：58:20");
    playlist.setSongTags(0, clsItem{"", "Title", "Artist", "Album", "3", "2004", 210, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(playlist.TotalSeconds(), 3710);
    EXPECT_EQ(playlist.Songs().Item(0), (clsItem{"/a.mp3", "Title", "Artist", "Album", "3", "2004", 210, 1, 0, 0, 0, 0, 0}));

    // A song stored with a Time but Tag 0 counts its Time once, however its tags land.
    playlist.AddFile(clsItem{"/c.mp3", "", "", "", "", "", 300, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(playlist.TotalSeconds(), 4010);
    playlist.setSongTags(2, clsItem{"", "C", "", "", "", "", 301, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(playlist.TotalSeconds(), 4011);
    playlist.SetSelectList(false);
    playlist.setSelected(2, true);
    playlist.SetFile();
    playlist.SetFile();  // twice before the tags are read again: still counted out once
    EXPECT_EQ(playlist.TotalSeconds(), 3710);
    playlist.setSongTags(2, clsItem{"", "C", "", "", "", "", 299, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(playlist.TotalSeconds(), 4009);
    qint64 sum = 0;
    for (int row = 0; row < playlist.ListCount(); ++row)
        sum += playlist.Songs().Time(row);
    EXPECT_EQ(playlist.TotalSeconds(), sum);

    playlist.setPlaying(1);
    playlist.ClearFile();
    EXPECT_EQ(playlist.ListCount(), 0);
    EXPECT_EQ(playlist.playing(), -1);
    EXPECT_EQ(playlist.SelCount(), 0);
    EXPECT_EQ(playlist.TotalSeconds(), 0);
}

TEST(PlaylistModel, InsertingBeforeTheMarkMovesIt)
{
    PlaylistModel playlist;
    fillList(playlist, {"a", "b", "c"});
    playlist.setPlaying(1);
    playlist.selectOnly(2);
    playlist.AddFile(clsItem{"/x.mp3", "x", "", "", "", "", 0, 1, 0, 0, 0, 0, 0}, 0);
    EXPECT_EQ(titles(playlist), QStringList({"x", "a", "b", "c"}));
    EXPECT_EQ(playlist.playing(), 2);
    EXPECT_TRUE(playlist.Selected(3));
    EXPECT_EQ(playlist.focusedRow(), 3);
    playlist.setPlaying(4);
    EXPECT_EQ(playlist.playing(), -1);
}

TEST(PlaylistModel, DeleteKeepsTheMarkOnItsSong)
{
    PlaylistModel playlist;
    fillList(playlist, {"a", "b", "c", "d", "e"});
    playlist.setPlaying(3);  // d
    select(playlist, {0, 2});
    ASSERT_TRUE(playlist.deleteSelected());
    EXPECT_EQ(titles(playlist), QStringList({"b", "d", "e"}));
    EXPECT_EQ(playlist.playing(), 1);
    EXPECT_EQ(playlist.SelCount(), 0);
    EXPECT_EQ(playlist.TotalSeconds(), 2 + 4 + 5);

    // Deleting the playing song leaves no row marked.
    select(playlist, {1});
    ASSERT_TRUE(playlist.deleteSelected());
    EXPECT_EQ(titles(playlist), QStringList({"b", "e"}));
    EXPECT_EQ(playlist.playing(), -1);

    EXPECT_FALSE(playlist.deleteSelected());  // nothing selected
    EXPECT_EQ(playlist.ListCount(), 2);
}

TEST(PlaylistModel, SortByColumnOrdinalWithTheMarkFollowing)
{
    PlaylistModel playlist;
    // Title, Artist, Album, File: each column orders the rows differently.
    const QList<clsItem> songs = {
        {"/z/1.mp3", "beta", "Zed", "b", "", "", 1, 1, 0, 0, 0, 0, 0},
        {"/a/2.mp3", "Alpha", "amy", "C", "", "", 2, 1, 0, 0, 0, 0, 0},
        {"/m/3.mp3", "alpha", "Bob", "a", "", "", 3, 1, 0, 0, 0, 0, 0},
        {"/b/4.mp3", "七里香", "周", "專輯", "", "", 4, 1, 0, 0, 0, 0, 0},
    };
    for (const clsItem& song : songs)
        playlist.AddFile(song);

    struct Case { int column; QStringList files; };
    const Case cases[] = {
        {PlaylistModel::kTitleColumn, {"/a/2.mp3", "/m/3.mp3", "/z/1.mp3", "/b/4.mp3"}},   // Alpha alpha beta 七
        {PlaylistModel::kArtistColumn, {"/m/3.mp3", "/z/1.mp3", "/a/2.mp3", "/b/4.mp3"}},  // Bob Zed amy 周
        {PlaylistModel::kAlbumColumn, {"/a/2.mp3", "/m/3.mp3", "/z/1.mp3", "/b/4.mp3"}},   // C a b 專
        {PlaylistModel::kTimeColumn, {"/a/2.mp3", "/b/4.mp3", "/m/3.mp3", "/z/1.mp3"}},    // by path
    };
    for (const Case& c : cases) {
        // Mark /m/3.mp3 wherever it is, and select something else.
        for (int row = 0; row < playlist.ListCount(); ++row) {
            if (playlist.Songs().File(row) == "/m/3.mp3")
                playlist.setPlaying(row);
        }
        select(playlist, {0, 1});
        ASSERT_TRUE(playlist.sortByColumn(c.column)) << c.column;
        QStringList files;
        for (int row = 0; row < playlist.ListCount(); ++row)
            files << playlist.Songs().File(row);
        EXPECT_EQ(files, c.files) << "column " << c.column;
        EXPECT_EQ(playlist.Songs().File(playlist.playing()), "/m/3.mp3");
        EXPECT_EQ(playlist.SelCount(), 1);
        EXPECT_TRUE(playlist.Selected(playlist.playing()));
        EXPECT_EQ(playlist.TotalSeconds(), 10);
    }
    EXPECT_FALSE(playlist.sortByColumn(0));
    PlaylistModel single;
    fillList(single, {"a"});
    EXPECT_FALSE(single.sortByColumn(1));
}

// The quicksort as written is not stable: equal keys end where its exchanges leave them.
TEST(PlaylistModel, SortOfEqualKeysFollowsTheQuicksortSteps)
{
    PlaylistModel playlist;
    for (const char* file : {"/1", "/2", "/3"})
        playlist.AddFile(clsItem{file, "same", "", "", "", "", 0, 1, 0, 0, 0, 0, 0});
    ASSERT_TRUE(playlist.sortByColumn(PlaylistModel::kTitleColumn));
    // pivot = row 1; i stops at 0, j at 2: exchange 0 and 2; then i = j = 1 exchanges itself.
    QStringList files;
    for (int row = 0; row < 3; ++row)
        files << playlist.Songs().File(row);
    EXPECT_EQ(files, QStringList({"/3", "/2", "/1"}));
}

TEST(PlaylistModel, SortOfALargeListIsOrdered)
{
    PlaylistModel playlist;
    quint32 seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        playlist.AddFile(clsItem{QString::number(i), QString::number(seed % 5000), "", "", "", "", 0, 1, 0, 0, 0, 0, 0});
    }
    playlist.setPlaying(777);
    const QString marked = playlist.Songs().File(777);
    ASSERT_TRUE(playlist.sortByColumn(PlaylistModel::kTitleColumn));
    for (int row = 1; row < playlist.ListCount(); ++row)
        ASSERT_LE(playlist.Songs().Title(row - 1), playlist.Songs().Title(row)) << row;
    EXPECT_EQ(playlist.Songs().File(playlist.playing()), marked);
}

TEST(PlaylistModel, DraggedRowsLandAsTheViewShowsThem)
{
    struct Case {
        std::initializer_list<int> selected;
        int target;
        QStringList order;
        std::vector<int> selectedAfter;
    };
    const Case cases[] = {
        // Downwards: after the target, in their former order.
        {{2, 4}, 7, {"0", "1", "3", "5", "6", "7", "2", "4", "8", "9"}, {6, 7}},
        // Upwards: before the target, in their former order.
        {{6, 8}, 1, {"0", "6", "8", "1", "2", "3", "4", "5", "7", "9"}, {1, 2}},
        // One row to the end and to the start.
        {{0}, 9, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, {9}},
        {{9}, 0, {"9", "0", "1", "2", "3", "4", "5", "6", "7", "8"}, {0}},
    };
    for (const Case& c : cases) {
        PlaylistModel playlist;
        fillNumbered(playlist, 10);
        playlist.setPlaying(5);
        select(playlist, c.selected);
        ASSERT_TRUE(playlist.dropSelectionOn(c.target));
        EXPECT_EQ(titles(playlist), c.order) << "target " << c.target;
        EXPECT_EQ(playlist.selectedRows(), c.selectedAfter) << "target " << c.target;
        EXPECT_EQ(playlist.Songs().Title(playlist.playing()), "5");
        EXPECT_EQ(playlist.TotalSeconds(), 55);
    }
}

TEST(PlaylistModel, DropOnASelectedRowMovesNothing)
{
    PlaylistModel playlist;
        fillNumbered(playlist, 5);
    select(playlist, {1, 2});
    EXPECT_FALSE(playlist.dropSelectionOn(2));
    EXPECT_FALSE(playlist.dropSelectionOn(5));
    EXPECT_EQ(titles(playlist), QStringList({"0", "1", "2", "3", "4"}));
    EXPECT_EQ(playlist.selectedRows(), (std::vector<int>{1, 2}));
    playlist.SetSelectList(false);
    EXPECT_FALSE(playlist.dropSelectionOn(3));
}

TEST(PlaylistModel, FindWrapsAndIgnoresCase)
{
    PlaylistModel playlist;
    playlist.AddFile(clsItem{"/0", "Hello", "", "", "", "", 0, 1, 0, 0, 0, 0, 0});
    playlist.AddFile(clsItem{"/1", "", "The BEATLES", "", "", "", 0, 1, 0, 0, 0, 0, 0});
    playlist.AddFile(clsItem{"/2", "", "", "Abbey Road", "", "", 0, 1, 0, 0, 0, 0, 0});
    playlist.AddFile(clsItem{"/3", "", "", "", "12/13", "", 0, 1, 0, 0, 0, 0, 0});
    playlist.AddFile(clsItem{"/4-beatles-in-path-only", "", "", "", "", "", 0, 1, 0, 0, 0, 0, 0});

    EXPECT_TRUE(playlist.nFind("beatles"));  // no row focused: from row 0
    EXPECT_EQ(playlist.focusedRow(), 1);
    EXPECT_TRUE(playlist.nFind("ROAD"));
    EXPECT_EQ(playlist.focusedRow(), 2);
    EXPECT_TRUE(playlist.nFind("13"));  // Track is searched
    EXPECT_EQ(playlist.focusedRow(), 3);

    // From the last row the search starts again at row 0.
    playlist.selectOnly(4);
    EXPECT_TRUE(playlist.nFind("hello"));
    EXPECT_EQ(playlist.selectedRows(), std::vector<int>{0});

    // Searching past the focused row wraps around to rows before it.
    playlist.selectOnly(2);
    EXPECT_TRUE(playlist.nFind("beatles"));
    EXPECT_EQ(playlist.focusedRow(), 1);

    // No match: the selection stays as it was (File is not searched).
    playlist.setSelected(3, true);
    EXPECT_FALSE(playlist.nFind("in-path-only"));
    EXPECT_EQ(playlist.selectedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(playlist.focusedRow(), 1);
}

TEST(PlaylistModel, CopyPlayListAppendsTheSelectedSongs)
{
    PlaylistModel source;
    fillList(source, {"a", "b", "c"});
    source.setId(0);
    PlaylistModel target;
    fillList(target, {"x"});
    target.setId(1);

    EXPECT_EQ(source.CopyPlayList(&target), 0);  // nothing selected
    select(source, {2, 0});
    EXPECT_EQ(source.CopyPlayList(&target), 2);
    EXPECT_EQ(titles(target), QStringList({"x", "a", "c"}));
    EXPECT_EQ(target.Songs().Item(2), source.Songs().Item(2));
    EXPECT_EQ(target.TotalSeconds(), 1 + 1 + 3);
    EXPECT_EQ(titles(source), QStringList({"a", "b", "c"}));

    EXPECT_EQ(source.CopyPlayList(&source), 0);
    EXPECT_EQ(source.CopyPlayList(nullptr), 0);
    PlaylistModel sameId;
    sameId.setId(0);
    EXPECT_EQ(source.CopyPlayList(&sameId), 0);
    EXPECT_EQ(sameId.ListCount(), 0);
}

// Longer than a clsArray holds: taking the list apart would drop its later songs, so the
// keyed operations leave it alone.
TEST(PlaylistModel, KeyedOperationsLeaveAListBeyondTheCollectionAlone)
{
    PlaylistModel playlist;
    for (int i = clsArray::kMaxCount; i >= 0; --i)
        playlist.AddFile(clsItem{QString::number(i), QString::number(i), "", "", "", "", 0, 1, 0, 0, 0, 0, 0});
    playlist.setSelected(1, true);
    EXPECT_FALSE(playlist.deleteSelected());
    EXPECT_FALSE(playlist.sortByColumn(PlaylistModel::kTitleColumn));
    EXPECT_FALSE(playlist.dropSelectionOn(5));
    EXPECT_EQ(playlist.ListCount(), clsArray::kMaxCount + 1);
    EXPECT_EQ(playlist.Songs().File(0), QString::number(clsArray::kMaxCount));
}

// A view follows the model through its signals: each operation announces what it changed
// once, however many rows it rebuilt.
TEST(PlaylistModel, OperationsAnnounceWhatTheyChangedOnce)
{
    PlaylistModel playlist;
    fillList(playlist, {"c", "a", "b"});
    playlist.setPlaying(0);
    QSignalSpy rows(&playlist, &PlaylistModel::rowsChanged);
    QSignalSpy playing(&playlist, &PlaylistModel::playingChanged);
    QSignalSpy selection(&playlist, &PlaylistModel::selectionChanged);
    QSignalSpy song(&playlist, &PlaylistModel::songChanged);
    const auto counts = [&] {
        const QList<int> now{int(rows.size()), int(playing.size()), int(selection.size()), int(song.size())};
        rows.clear();
        playing.clear();
        selection.clear();
        song.clear();
        return now;
    };

    ASSERT_TRUE(playlist.sortByColumn(PlaylistModel::kTitleColumn));  // c moves to row 2
    EXPECT_EQ(counts(), (QList<int>{1, 1, 1, 0}));
    EXPECT_EQ(playlist.playing(), 2);

    playlist.selectOnly(0);
    EXPECT_EQ(counts(), (QList<int>{0, 0, 1, 0}));
    playlist.selectOnly(0);  // the same selection again: nothing to announce
    EXPECT_EQ(counts(), (QList<int>{0, 0, 0, 0}));

    clsItem tags = playlist.Songs().Item(1);
    tags.Title = QStringLiteral("B");
    playlist.setSongTags(1, tags);
    ASSERT_EQ(song.size(), 1);
    EXPECT_EQ(song.at(0).at(0).toInt(), 1);
    counts();

    ASSERT_TRUE(playlist.deleteSelected());
    EXPECT_EQ(counts(), (QList<int>{1, 1, 1, 0}));  // the mark moved up with its song
    EXPECT_EQ(playlist.playing(), 1);

    playlist.ClearFile();
    EXPECT_EQ(counts(), (QList<int>{1, 1, 1, 0}));
    EXPECT_EQ(playlist.playing(), -1);
}

// A song keeps its identity through every reordering, so work begun on it (a tag read)
// finds it again at its new row, or learns that it is gone.
TEST(PlaylistModel, SongsKeepTheirIdentityThroughReordering)
{
    PlaylistModel playlist;
    for (const char* title : {"d", "b", "e", "a", "c"})
        playlist.AddFile(QStringLiteral("/m/%1.mp3").arg(QLatin1String(title)), QLatin1String(title), {}, {}, {}, {},
                         0, 0, 0, 0, 0, 0, 0);
    const auto idOf = [&](const QString& title) {
        for (int row = 0; row < playlist.ListCount(); ++row) {
            if (playlist.Songs().Title(row) == title)
                return playlist.songId(row);
        }
        return quint64(0);
    };
    const quint64 a = idOf("a"), b = idOf("b"), c = idOf("c"), e = idOf("e");
    EXPECT_EQ(std::set<quint64>({a, b, c, e, idOf("d")}).size(), 5u);
    EXPECT_EQ(playlist.songId(5), 0u);
    EXPECT_EQ(playlist.rowOfSong(0), -1);

    ASSERT_TRUE(playlist.sortByColumn(PlaylistModel::kTitleColumn));  // a b c d e
    EXPECT_EQ(playlist.rowOfSong(a, 3), 0);  // a stale hint is no answer
    EXPECT_EQ(playlist.rowOfSong(e), 4);

    playlist.selectOnly(1);  // b
    ASSERT_TRUE(playlist.deleteSelected());  // a c d e
    EXPECT_EQ(playlist.rowOfSong(b), -1);
    EXPECT_EQ(playlist.rowOfSong(c), 1);

    playlist.selectOnly(0);  // a dragged onto e
    ASSERT_TRUE(playlist.dropSelectionOn(3));  // c d e a
    EXPECT_EQ(playlist.rowOfSong(a), 3);
    EXPECT_EQ(playlist.Songs().Title(playlist.rowOfSong(a)), QStringLiteral("a"));

    playlist.AddFile(QStringLiteral("/m/f.mp3"), QStringLiteral("f"), {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(playlist.rowOfSong(c), 1);  // moved down by the insertion
    EXPECT_EQ(std::set<quint64>({a, b, c, e, idOf("d"), idOf("f")}).size(), 6u);  // never reused
}
