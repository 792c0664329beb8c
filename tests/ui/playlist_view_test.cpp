// The playlist view driven through real events: its cells and column layout, deleting
// around the marked song, the column sorts, dragging rows within the list and onto a
// playlist name, and playing a row, on a real player core (silent output).

#include "ui/playlist/playlist_names.h"
#include "ui/playlist/playlist_view.h"
#include "menu_input.h"
#include "message_box_input.h"
#include "playlist_room_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace sonelle;
using sonelle::testing::drag;
using sonelle::testing::sendMouse;

namespace {

// Checks the song list and the playlist model against each other while real mouse and key events,
// or direct model calls, change one of them. The room is made in the constructor, so songs added
// later reach the list as changes to a playlist it already shows. Tests fill the active playlist,
// act on the viewport or the room, then compare the model's order, selection and playing mark with
// what the list reports. Row coordinates depend on the current scroll position, so a row must be
// in sight before it is clicked.
struct ViewFixture : ::testing::Test, sonelle::testing::PlaylistRoomWindow {
    ViewFixture() : PlaylistRoomWindow(150, 600, 360) { makeRoom(); }

    // Looks up the active playlist on every call, so the same expression means another model once
    // a different playlist is activated.
    PlaylistModel& songs() { return *playlists.Active(); }
    clsListView& list() { return room->view().list(); }
    QWidget* viewport() { return list().hwnd()->viewport(); }
    QPoint rowPoint(int row) { return {60, (row - list().TopItem()) * list().rowHeight() + 11}; }

    // Songs named by their number: file /music/NN.mp3, title "tNN".
    void fill(int count)
    {
        // Appends without clearing, and numbering restarts at 0: fill(3) followed by fill(40)
        // leaves 43 rows with repeated numbers. Two-digit padding keeps text order equal to number
        // order.
        for (int n = 0; n < count; ++n)
            songs().AddFile(QStringLiteral("/music/%1.mp3").arg(n, 2, 10, QLatin1Char('0')),
                            QStringLiteral("t%1").arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("a"),
                            QStringLiteral("b"), {}, {}, 60 + n, 1, 0, 0, 0, 0, 0);
        QCoreApplication::processEvents();
    }
    // The song numbers in list order.
    std::vector<int> order()
    {
        std::vector<int> numbers;
        // Drops the leading letter, so "t07" gives 7. A title with no number after its first
        // character would give 0.
        for (int row = 0; row < songs().ListCount(); ++row)
            numbers.push_back(songs().Songs().Title(row).mid(1).toInt());
        return numbers;
    }
    std::vector<int> shownSelection()
    {
        std::vector<int> rows;
        // Starts before the first row and stops at a negative answer. This reads the selection
        // from the list widget, so comparing it with selectedRows() checks that widget and model
        // agree.
        for (int row = list().NextSelected(-1); row >= 0; row = list().NextSelected(row))
            rows.push_back(row);
        return rows;
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, rowPoint(row));
    }
};

TEST_F(ViewFixture, CellsHeadersAndTheColumnLayout)
{
    songs().AddFile(QStringLiteral("/music/a.mp3"), QStringLiteral("Song"), QStringLiteral("Band"),
                    QStringLiteral("Best"), {}, QStringLiteral("2004"), 187, 1, 0, 0, 0, 0, 0);
    songs().AddFile(QStringLiteral("/music/b.mp3"), QStringLiteral("Other"), {}, QStringLiteral("Best"), {}, {}, 5,
                    1, 0, 0, 0, 0, 0);
    QCoreApplication::processEvents();
    // What the list shows and assistive technologies read, cell by cell.
    const QAbstractItemModel* cells = list().hwnd()->model();
    const auto cell = [&](int row, int column) { return cells->index(row, column).data().toString(); };
    EXPECT_EQ(cell(0, 1), QStringLiteral("Song"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("Band"));
    // The year is added in brackets only when there is one; the second song has none and shows the
    // album alone.
    EXPECT_EQ(cell(0, 3), QStringLiteral("Best (2004)"));
    // 187 seconds are 3 * 60 + 7. Seconds are padded to two digits, as the 5 second song shows
    // with 0:05.
    EXPECT_EQ(cell(0, 4), QStringLiteral("3:07"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("Best"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("0:05"));
    EXPECT_EQ(cell(0, 0), QString());
    EXPECT_EQ(list().hwnd()->accessibleName(), QStringLiteral("播放清單"));

    QStringList headers;
    for (int column = 0; column < 5; ++column)
        headers << cells->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"#", "標題", "歌手", "專輯 (年份)", "時間"}));

    // u = (width − 69 − 0) / 7; columns 3u, 2u, 2u rounded, and 47.
    for (const int width : {600, 700, 531}) {
        SCOPED_TRACE(width);
        viewHost->resize(width, 360);
        // For width 600, u = 531 / 7 = 75.86, giving columns of 228, 152 and 152. For 531, u is
        // exactly 66, giving 198, 132 and 132.
        const double u = (width - 69) / 7.0;
        EXPECT_EQ(list().ColumnWidth(0), 0);
        EXPECT_EQ(list().ColumnWidth(1), int(std::nearbyint(3 * u)));
        EXPECT_EQ(list().ColumnWidth(2), int(std::nearbyint(2 * u)));
        EXPECT_EQ(list().ColumnWidth(3), int(std::nearbyint(2 * u)));
        EXPECT_EQ(list().ColumnWidth(4), 47);
        EXPECT_EQ(list().hwnd()->width(), width);
    }
    // A resize that keeps the width keeps columns the user set.
    list().setColumnWidth(1, 33);
    // The loop ended at width 531, so this changes the height alone, and the layout must not be
    // worked out again over the column set to 33.
    viewHost->resize(531, 200);
    EXPECT_EQ(list().ColumnWidth(1), 33);
}

TEST_F(ViewFixture, DeleteKeyRemovesTheSelectedSongsAndTheMarkStaysOnItsSong)
{
    fill(6);
    songs().setPlaying(3);
    clickRow(1);
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(4));
    EXPECT_EQ(songs().selectedRows(), (std::vector<int>{1, 4}));
    // Rows 1 and 4 go together. Only row 1 lies above the mark, so the mark moves from row 3 to
    // row 2.
    QTest::keyClick(list().hwnd(), Qt::Key_Delete);
    EXPECT_EQ(order(), (std::vector<int>{0, 2, 3, 5}));
    EXPECT_EQ(songs().playing(), 2);  // still song 3
    EXPECT_EQ(list().playing(), 2);
    EXPECT_EQ(list().ListCount(), 4);

    // Row 2 now holds song 3, the marked one. Deleting it has to clear the mark to -1 instead of
    // passing it to the song that moves up.
    clickRow(2);
    QTest::keyClick(list().hwnd(), Qt::Key_Delete);
    EXPECT_EQ(order(), (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(songs().playing(), -1);
    EXPECT_EQ(list().playing(), -1);
    EXPECT_EQ(list().ListCount(), 3);
}

TEST_F(ViewFixture, TheTimeColumnSortsByPathAndKeepsTheMark)
{
    fill(4);
    // Titles and times against the path order.
    const QStringList files = {"/m/c.mp3", "/m/a.mp3", "/m/d.mp3", "/m/b.mp3"};
    songs().ClearFile();
    // Times fall from 400 to 100, so sorting by time would give b, d, a, c and sorting by title c,
    // a, d, b. Neither can be mistaken for the path order expected below.
    for (int n = 0; n < 4; ++n)
        songs().AddFile(files[n], QStringLiteral("t%1").arg(n), {}, {}, {}, {}, 400 - n * 100, 1, 0, 0, 0, 0, 0);
    songs().setPlaying(0);
    QCoreApplication::processEvents();
    QHeaderView* header = list().HeaderhWnd();
    // Aims ten pixels inside section 4, away from the border it shares with column 3.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(4) + 10, header->height() / 2));
    QStringList sorted;
    for (int row = 0; row < 4; ++row)
        sorted << songs().Songs().File(row);
    EXPECT_EQ(sorted, QStringList({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3"}));
    EXPECT_EQ(songs().playing(), 2);  // /m/c.mp3
    EXPECT_EQ(list().playing(), 2);
    // The sort also selects the marked row, although the test selected nothing itself.
    EXPECT_EQ(shownSelection(), std::vector<int>{2});
    // Row 0 is now /m/a.mp3, added second as t1, so the cells show the new order too.
    EXPECT_EQ(list().hwnd()->model()->index(0, 1).data().toString(), QStringLiteral("t1"));
}

// The target is a row before the move, order lists song numbers, and selectedAfter gives the rows
// where the dragged songs end up.
struct DragCase {
    std::vector<int> rows;  // selected, dragged by the first
    int target;
    std::vector<int> order;
    std::vector<int> selectedAfter;
};

TEST_F(ViewFixture, DraggedRowsLandAfterALowerTargetAndBeforeAHigherOne)
{
    // In the first case, taking out 2 and 4 leaves 0 1 3 5 6 7 8 9. The pair lands after song 7,
    // at rows 6 and 7. In the second, 6 and 8 land before song 1, at rows 1 and 2.
    const DragCase cases[] = {
        {{2, 4}, 7, {0, 1, 3, 5, 6, 7, 2, 4, 8, 9}, {6, 7}},
        {{6, 8}, 1, {0, 6, 8, 1, 2, 3, 4, 5, 7, 9}, {1, 2}},
        {{2, 4}, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 4}},  // a selected target: nothing moves
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "onto row " << c.target);
        // The previous case left its own order behind and fill only appends, so each case starts
        // from an empty playlist.
        songs().ClearFile();
        fill(10);
        songs().setPlaying(5);
        // Song 5 is never dragged but is pushed aside, to row 3 in the first case and row 7 in the
        // second. Keeping its path lets the check follow the song and not the row.
        const QString playingFile = songs().Songs().File(5);
        clickRow(c.rows[0]);
        for (size_t i = 1; i < c.rows.size(); ++i)
            clickRow(c.rows[i], Qt::ControlModifier);
        // The drag begins on a row that is already selected, so the press must keep the whole
        // selection or just one song would move.
        drag(viewport(), rowPoint(c.rows[0]), rowPoint(c.target));
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(songs().selectedRows(), c.selectedAfter);
        EXPECT_EQ(shownSelection(), c.selectedAfter);
        EXPECT_EQ(songs().Songs().File(songs().playing()), playingFile);
        EXPECT_EQ(list().playing(), songs().playing());
    }
}

TEST_F(ViewFixture, RowsDroppedOnANameAreCopiedToThatPlaylist)
{
    // Add leaves playlist 0 active, so fill puts the five songs there and playlist 1 starts out
    // empty.
    playlists.Add();
    fill(5);
    PlaylistModel& source = songs();
    clickRow(1);
    clickRow(3, Qt::ControlModifier);
    QTableView* names = room->names().list().hwnd();
    // drag sends its events to the song list's viewport, so the name's position goes through
    // global coordinates. The names pane lies to the left, which makes the resulting x negative.
    const QPoint nameRow1 = names->viewport()->mapToGlobal(QPoint(30, names->rowViewportPosition(1) + 11));
    drag(viewport(), rowPoint(1), viewport()->mapFromGlobal(nameRow1));
    ASSERT_EQ(playlists.GetOne(1)->ListCount(), 2);
    EXPECT_EQ(playlists.GetOne(1)->Songs().File(0), source.Songs().File(1));
    EXPECT_EQ(playlists.GetOne(1)->Songs().File(1), source.Songs().File(3));
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4}));  // the source is unchanged

    // Onto its own name, or the names panel below the names: nothing.
    const QPoint ownName = names->viewport()->mapToGlobal(QPoint(30, names->rowViewportPosition(0) + 11));
    drag(viewport(), rowPoint(1), viewport()->mapFromGlobal(ownName));
    const QPoint belowNames = names->viewport()->mapToGlobal(QPoint(30, names->viewport()->height() - 5));
    drag(viewport(), rowPoint(1), viewport()->mapFromGlobal(belowNames));
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(playlists.GetOne(0)->ListCount(), 5);
    EXPECT_EQ(playlists.GetOne(1)->ListCount(), 2);
}

TEST_F(ViewFixture, EnterOrADoubleClickPlaysTheRowOnce)
{
    fill(5);
    // The spy keeps counting through the whole test, so a total of 2 after Enter and a double
    // click means that each opened its song once.
    QSignalSpy opening(core.player.get(), &engine::Player::opening);
    clickRow(3);
    QTest::keyClick(list().hwnd(), Qt::Key_Return);
    ASSERT_EQ(opening.count(), 1);
    EXPECT_EQ(opening.at(0).at(0).toString(), songs().Songs().File(3));
    EXPECT_EQ(songs().playing(), 3);
    EXPECT_EQ(list().playing(), 3);

    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, rowPoint(1));
    ASSERT_EQ(opening.count(), 2);
    EXPECT_EQ(opening.at(1).at(0).toString(), songs().Songs().File(1));
    EXPECT_EQ(songs().playing(), 1);

    // Without a selection Enter plays nothing.
    songs().SetSelectList(false);
    // The count stays at 2, so Enter depends on a selection being there.
    QTest::keyClick(list().hwnd(), Qt::Key_Return);
    EXPECT_EQ(opening.count(), 2);
}

TEST_F(ViewFixture, TheSelectionIsTheModelsBothWays)
{
    fill(8);
    // From model to list first, including the focused row; the Ctrl click then goes from list to
    // model, adding row 2 and moving the focus there.
    songs().selectOnly(5);
    EXPECT_EQ(shownSelection(), std::vector<int>{5});
    EXPECT_EQ(list().FocusedItem(), 5);
    clickRow(2, Qt::ControlModifier);
    EXPECT_EQ(songs().selectedRows(), (std::vector<int>{2, 5}));
    EXPECT_EQ(songs().focusedRow(), 2);
    QTest::keyClick(list().hwnd(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(songs().SelCount(), 8);
    songs().SetSelectList(false);
    EXPECT_TRUE(shownSelection().empty());
}

TEST_F(ViewFixture, RowsWithUnreadTagsAskForThemWhenDrawnAndShowTheRecord)
{
    fill(3);
    // The 0 in the eighth argument, where fill passes 1, marks the tags as unread; Tag(3) returns
    // it below.
    songs().AddFile(QStringLiteral("/music/untagged.mp3"), {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
    QCoreApplication::processEvents();
    QSignalSpy wanted(&room->view(), &PlaylistView::needsTags);
    // repaint() draws at once, so the requests are in the spy before the next line. The row may
    // already have been drawn before the spy existed, so drawing it again has to ask again.
    viewport()->repaint();
    // One drawing may ask more than once, so the count has just a lower bound. What matters is
    // that every request names row 3 and none a row whose tags are read.
    ASSERT_GE(wanted.count(), 1);
    for (const QList<QVariant>& call : wanted)
        EXPECT_EQ(call.at(0).toInt(), 3);
    EXPECT_EQ(list().hwnd()->model()->index(3, 1).data().toString(), QString());
    // Nothing answers the request here, so the song keeps its unread state and an empty title.
    EXPECT_EQ(songs().Songs().Tag(3), 0);
}

TEST_F(ViewFixture, TheViewShowsTheActivePlaylist)
{
    fill(3);
    // Create also activates the new playlist, so the view switches to it and shows no rows.
    playlists.Create();
    EXPECT_EQ(room->view().playlist(), playlists.GetOne(1));
    EXPECT_EQ(list().ListCount(), 0);
    playlists.Activate(0);
    EXPECT_EQ(list().ListCount(), 3);
    fill(40);
    list().EnsureVisible(30);
    const int top = list().TopItem();
    // With a top row of 0 the checks below could not tell a restored position from a reset one.
    ASSERT_GT(top, 0);
    playlists.Activate(1);
    EXPECT_EQ(list().TopItem(), 0);
    playlists.Activate(0);
    EXPECT_EQ(list().TopItem(), top);  // as it was left
    playlists.Activate(1);
    // Deletes the active playlist, which is also the last, so the view falls back to playlist 0
    // with its 3 + 40 songs.
    playlists.Delete(1);
    EXPECT_EQ(room->view().playlist(), playlists.GetOne(0));
    EXPECT_EQ(list().ListCount(), 43);
}

}  // namespace

namespace {

// A file that cannot be opened gives the text "(none)", which keeps it apart from an empty file in
// the comparisons.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

TEST_F(ViewFixture, TheOpenMenuSavesTheActivePlaylistAsM3u8AndClearsIt)
{
    // Gives the room the store in which it keeps the folder of the last save, read back below as
    // FolderPath.
    room->setSettings(core.store.get());
    const QString target = core.home.file(QStringLiteral("lists/out.m3u8"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    std::vector<QString> askedIn;
    // Stands in for the save dialog: it records the folder offered and always returns the same
    // path, so the later saves meet an existing file.
    room->askSavePath = [&](QWidget*, const QString& folder) {
        askedIn.push_back(folder);
        return target;
    };

    // An empty playlist asks for nothing.
    room->openMenuChoice(5);
    EXPECT_TRUE(askedIn.empty());

    fill(2);
    room->openMenuChoice(5);
    ASSERT_EQ(askedIn.size(), 1u);
    // The file starts with the UTF-8 byte order mark and holds bare paths, each ended by CR LF,
    // the last one included.
    EXPECT_EQ(fileBytes(target), QByteArray("\xEF\xBB\xBF/music/00.mp3\r\n/music/01.mp3\r\n"));
    EXPECT_EQ(core.store->value(QStringLiteral("Setting"), QStringLiteral("FolderPath")),
              QFileInfo(target).absolutePath());

    // An existing file is replaced only after a Yes.
    songs().AddFile(QStringLiteral("/music/new.mp3"), {}, {}, {}, {}, {}, 1, 1, 0, 0, 0, 0, 0);
    // No has to come first: the file then still holds the two lines of the first save, and after
    // Yes it holds three. In the other order, three lines would prove nothing about No.
    for (const QMessageBox::StandardButton button : {QMessageBox::No, QMessageBox::Yes}) {
        sonelle::testing::MessageBoxAnswer answer(button);
        room->openMenuChoice(5);
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(answer.text, QStringLiteral("檔案已存在，您要覆蓋它嗎？"));
        EXPECT_EQ(fileBytes(target).count("\r\n"), button == QMessageBox::Yes ? 3 : 2);
    }
    // The folder stored by the first save is the one offered for the last.
    EXPECT_EQ(askedIn.back(), QFileInfo(target).absolutePath());

    // A mark is set first, so that clearing must reset it to -1 as well as empty the rows.
    songs().setPlaying(1);
    room->openMenuChoice(6);
    EXPECT_EQ(songs().ListCount(), 0);
    EXPECT_EQ(list().ListCount(), 0);
    EXPECT_EQ(list().playing(), -1);
}

}  // namespace

namespace {

TEST_F(ViewFixture, SongsAddedOneByOneGrowTheListAndInsertionsMoveTheSelection)
{
    fill(3);
    songs().selectOnly(1);
    songs().setPlaying(2);
    // The extra last argument is the row to insert at. The song goes to row 0, moving the
    // selection from 1 to 2 and the mark from 2 to 3.
    songs().AddFile(QStringLiteral("/music/front.mp3"), QStringLiteral("t50"), {}, {}, {}, {}, 1, 1, 0, 0, 0, 0, 0, 0);
    for (int n = 0; n < 500; ++n)
        songs().AddFile(QStringLiteral("/music/more.mp3"), QStringLiteral("t60"), {}, {}, {}, {}, 1, 1, 0, 0, 0, 0, 0);
    // 3 + 1 + 500 songs. Count and mark are checked before events are processed, so they must be
    // current at once; the selection is read after that.
    EXPECT_EQ(list().ListCount(), 504);
    EXPECT_EQ(list().playing(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownSelection(), std::vector<int>{2});
    EXPECT_EQ(list().hwnd()->model()->index(0, 1).data().toString(), QStringLiteral("t50"));
}

TEST_F(ViewFixture, DraggingAboveOrBelowTheListScrollsItARow)
{
    fill(40);
    clickRow(3);
    QWidget* port = viewport();
    sendMouse(port, QEvent::MouseButtonPress, rowPoint(3), Qt::LeftButton, Qt::LeftButton);
    // Moves 30 pixels with the button held so that the drag is under way before the pointer leaves
    // the list. Move events name no changed button, just the one held down.
    sendMouse(port, QEvent::MouseMove, rowPoint(3) + QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
    // Each move below the viewport scrolls by one row, so three bring the top row from 0 to 3. The
    // single move above it then takes it back to 2.
    for (int step = 0; step < 3; ++step)
        sendMouse(port, QEvent::MouseMove, QPoint(60, port->height() + 10), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(list().TopItem(), 3);
    sendMouse(port, QEvent::MouseMove, QPoint(60, -10), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(list().TopItem(), 2);
    // Let go above the list: the song moves to the top.
    sendMouse(port, QEvent::MouseButtonRelease, QPoint(60, -10), Qt::LeftButton, Qt::NoButton);
    // Row 2 was at the top of the viewport, yet the song lands at row 0: letting go above the list
    // means its start, not the first visible row.
    EXPECT_EQ(order().front(), 3);
    EXPECT_EQ(order()[1], 0);
}

}  // namespace

namespace {

TEST_F(ViewFixture, TheSongMenuHandsOnExistingFilesAndLeavesCueSegmentsOut)
{
    const QString a = core.home.file(QStringLiteral("a.mp3"));
    const QString b = core.home.file(QStringLiteral("b.flac"));
    // Opening for writing creates empty files, which is enough for a check that they exist.
    // gone.mp3 is never created.
    for (const QString& path : {a, b}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    songs().AddFile(a, QStringLiteral("A"), {}, {}, {}, {}, 1, 1, 0, 0, 0, 0, 0);
    songs().AddFile(b, QStringLiteral("B"), {}, {}, {}, {}, 1, 1, 0, 1, 0, 40, 0);  // a CUE segment
    songs().AddFile(core.home.file(QStringLiteral("gone.mp3")), QStringLiteral("C"), {}, {}, {}, {}, 1, 1, 0, 0, 0,
                    0, 0);
    QCoreApplication::processEvents();
    std::vector<QStringList> tagged;
    std::vector<QString> shownIn;
    room->view().songMenu.showTagInfo = [&](const QStringList& files) { tagged.push_back(files); };
    room->view().songMenu.showInFolder = [&](const QString& file) { shownIn.push_back(file); };

    QStringList texts;
    QString defaultItem;
    songs().SetSelectList(true);
    sonelle::testing::answerMenu(QStringLiteral("多媒體資訊"), [&](QMenu* menu) {
        texts = sonelle::testing::menuTexts(menu);
        defaultItem = menu->defaultAction() ? menu->defaultAction()->text() : QString();
    });
    // With all three songs selected, the right click must keep the selection. Only a is handed on:
    // b exists but is a CUE segment, and the third file is missing.
    QTest::mouseClick(viewport(), Qt::RightButton, {}, rowPoint(1));
    EXPECT_EQ(texts, QStringList({"多媒體資訊", "開啟音樂檔目錄"}));
    EXPECT_EQ(defaultItem, QStringLiteral("多媒體資訊"));
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged[0], QStringList{a});

    // The folder of the first selected song, only when its file is there.
    songs().selectOnly(0);
    sonelle::testing::answerMenu(QStringLiteral("開啟音樂檔目錄"));
    QTest::mouseClick(viewport(), Qt::RightButton, {}, rowPoint(0));
    // The missing file's song is chosen alone here, so the handler must not run and shownIn keeps
    // its single entry from the first song.
    songs().selectOnly(2);
    sonelle::testing::answerMenu(QStringLiteral("開啟音樂檔目錄"));
    QTest::mouseClick(viewport(), Qt::RightButton, {}, rowPoint(2));
    EXPECT_EQ(shownIn, std::vector<QString>{a});
}

}  // namespace

namespace {

TEST_F(ViewFixture, FindNextWrapsFromTheLastRowAndScrollsToTheMatch)
{
    fill(40);
    room->LastSearchText = QStringLiteral("T03");  // without regard to case
    clickRow(0);
    // Brings row 39 into sight before the click, since rowPoint would otherwise give a point below
    // the viewport. The click puts the focus on the last row, where the search begins.
    list().EnsureVisible(39);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(39));
    ASSERT_EQ(songs().focusedRow(), 39);
    // No rows follow row 39, so the search goes on from row 0 and finds "t03" at row 3, which then
    // has to be scrolled back into sight.
    room->findNext();
    EXPECT_EQ(songs().selectedRows(), std::vector<int>{3});
    EXPECT_EQ(shownSelection(), std::vector<int>{3});
    EXPECT_EQ(list().FocusedItem(), 3);
    EXPECT_TRUE(list().ItemVisible(3));

    room->LastSearchText = QStringLiteral("no such song");
    // A search without a match leaves the earlier selection as it was.
    room->findNext();
    EXPECT_EQ(shownSelection(), std::vector<int>{3});
}

}  // namespace
