// The playlist names beside the view, driven by real clicks and menu choices: switching,
// creating up to the limit, deleting around the active playlist, renaming.

#include "core/app_folders.h"
#include "core/app_title.h"
#include "core/settings_store.h"
#include "core/startup.h"
#include "support/temp_home.h"
#include "ui/main/frm_main.h"
#include "ui/controls/control_support.h"
#include "ui/playlist/draw_list_row.h"
#include "ui/playlist/playlist_names.h"
#include "ui/playlist/playlist_view.h"
#include "menu_input.h"
#include "message_box_input.h"
#include "playlist_room_window.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace sonelle;
using sonelle::testing::answerMenu;
using sonelle::testing::MessageBoxAnswer;

namespace {

// Drives the names list with synthetic clicks and menu choices, then compares the collection, the
// names list and the view after each action. Fixture tests must call build before anything else,
// since room stays null until then and names() and viewport() go through it. Clicks are aimed at
// the viewport with coordinates worked out from the top row and the row height, so the target row
// has to be in sight. Menu and message box answers are set up before the click that needs them.
// The last test does without the fixture and builds the main window over its own collection.
struct NamesFixture : ::testing::Test, sonelle::testing::PlaylistRoomWindow {
    NamesFixture() : PlaylistRoomWindow(200, 490, 400) {}

    // Names and activates the playlists before making the room, so the room starts from a finished
    // collection. It adds up to count but never removes, so a collection that is already larger
    // keeps its extra playlists.
    void build(int count, int active = 0)
    {
        // A new collection already holds one playlist, so the loop tests Count() instead of adding
        // count times: build(3) adds two.
        while (playlists.Count() < count)
            playlists.Add();
        for (int id = 0; id < count; ++id)
            playlists.setName(id, QStringLiteral("清單 %1").arg(id));
        playlists.Activate(active);
        makeRoom();
        QCoreApplication::processEvents();
    }

    clsListView& names() { return room->names().list(); }
    QWidget* viewport() { return names().hwnd()->viewport(); }
    // The row is counted from the top visible one: with TopItem() at 0, row 2 gives y = 2 *
    // rowHeight() + 11. A row scrolled out of sight gives a point outside the viewport.
    QPoint rowPoint(int row) { return {40, (row - names().TopItem()) * names().rowHeight() + 11}; }
    QStringList rowTexts()
    {
        QStringList texts;
        for (int row = 0; row < names().ListCount(); ++row)
            texts << names().text(row, 0);
        return texts;
    }
    // Right-clicks a row and chooses a menu item.
    void menuOn(int row, const QString& item)
    {
        // The answer has to be waiting before the click, because the menu opens while the click is
        // being handled.
        answerMenu(item);
        QTest::mouseClick(viewport(), Qt::RightButton, {}, rowPoint(row));
    }
};

TEST_F(NamesFixture, ALeftClickShowsThatPlaylistAndTheListFollowsTheCollection)
{
    build(3);
    EXPECT_EQ(rowTexts(), QStringList({"清單 0", "清單 1", "清單 2"}));
    EXPECT_EQ(names().hwnd()->accessibleName(), QStringLiteral("播放清單名稱"));
    // Column 0 takes the host's width less 4, so 196 of 200 here and 256 of 260 after the resize
    // at the end.
    EXPECT_EQ(names().ColumnWidth(0), namesHost->width() - 4);
    EXPECT_FALSE(names().hwnd()->horizontalHeader()->isVisible());

    QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(2));
    EXPECT_EQ(playlists.ActiveID(), 2);
    EXPECT_EQ(names().playing(), 2);
    EXPECT_EQ(room->view().playlist(), playlists.GetOne(2));
    // Clicking a name passes keyboard focus to the song list, so the next key press acts on songs.
    EXPECT_TRUE(room->view().list().hwnd()->hasFocus());

    // These calls go straight to the collection without a click, and no events are processed
    // before the checks, so list and view must follow within the calls themselves.
    playlists.setName(1, QStringLiteral("搖滾"));
    playlists.Activate(0);
    EXPECT_EQ(rowTexts(), QStringList({"清單 0", "搖滾", "清單 2"}));
    EXPECT_EQ(names().playing(), 0);
    EXPECT_EQ(room->view().playlist(), playlists.GetOne(0));

    namesHost->resize(260, 400);
    EXPECT_EQ(names().ColumnWidth(0), 256);
}

TEST_F(NamesFixture, ANewPlaylistIsNamedAndShownUntilTheLimitSaysSo)
{
    build(1);
    menuOn(0, QStringLiteral("新增播放清單"));
    EXPECT_EQ(playlists.Count(), 2);
    EXPECT_EQ(rowTexts(), QStringList({"清單 0", "播放清單"}));
    EXPECT_EQ(playlists.ActiveID(), 1);
    EXPECT_EQ(names().playing(), 1);
    EXPECT_EQ(room->view().playlist(), playlists.GetOne(1));

    while (playlists.Count() < PlaylistCollection::kMaxPlaylists)
        playlists.Add();
    // Read after the loop, so the comparison at the end covers the refused menu choice alone,
    // whatever the direct Add calls did to the active playlist.
    const int shownBefore = playlists.ActiveID();
    MessageBoxAnswer answer(QMessageBox::Ok);
    menuOn(3, QStringLiteral("新增播放清單"));
    ASSERT_TRUE(answer.seen);
    EXPECT_EQ(answer.text, QStringLiteral("已超過程式所允許的播放清單限制，建議您整理一下播放清單"));
    EXPECT_EQ(answer.title, QString::fromUtf8(kAppTitle));
    EXPECT_EQ(answer.icon, QMessageBox::Information);
    // The refused choice leaves the collection full but not overfull, and the names list shows the
    // same count.
    EXPECT_EQ(playlists.Count(), PlaylistCollection::kMaxPlaylists);
    EXPECT_EQ(names().ListCount(), PlaylistCollection::kMaxPlaylists);
    EXPECT_EQ(playlists.ActiveID(), shownBefore);
}

TEST_F(NamesFixture, TheMenuOffersItsThreeItemsWithNewAsTheDefault)
{
    build(2);
    QStringList texts;
    QString defaultItem;
    // No item is named, so the callback just inspects the menu while it is open. Its texts are
    // copied out there, and the later checks need not touch the menu itself.
    answerMenu({}, [&](QMenu* menu) {
        texts = sonelle::testing::menuTexts(menu);
        if (menu->defaultAction())
            defaultItem = menu->defaultAction()->text();
    });
    QTest::mouseClick(viewport(), Qt::RightButton, {}, rowPoint(1));
    EXPECT_EQ(texts, QStringList({"新增播放清單", "刪除播放清單", "重新命名"}));
    EXPECT_EQ(defaultItem, QStringLiteral("新增播放清單"));
    EXPECT_EQ(playlists.Count(), 2);
}

// Ids are positions, so a delete lowers the higher ones by one. That is why activeAfter is an id
// after the delete while shownFormerId is one from before it: in the first case former id 2 is
// found under id 1.
struct DeleteCase {
    int active;
    int deleted;
    int activeAfter;
    int shownFormerId;  // the playlist shown afterwards, by its id before the delete
};

TEST_F(NamesFixture, DeletingBeforeAtAndAfterTheActivePlaylistAsks)
{
    const DeleteCase cases[] = {
        {2, 1, 1, 2},  // before: the same playlist stays shown, its id one less
        {2, 2, 2, 3},  // the active one, not the last: the next moves into its place
        {3, 3, 2, 2},  // the active one and the last: the new last
        {1, 3, 1, 1},  // after: nothing moves
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "active " << c.active << ", delete " << c.deleted);
        // makeRoom builds the new room before the pointer releases the old one. Without this reset
        // two rooms would share the host widgets for a moment, and the old one would also follow
        // the deletions below.
        room.reset();
        // Trims from the highest id down to a single playlist, so build adds three fresh ones for
        // each case.
        while (playlists.Count() > 1)
            playlists.Delete(playlists.hBound());
        build(4, c.active);
        // Taken before the delete, while the former id still applies. Comparing pointers
        // afterwards shows that the same playlist object is on display, not just one with a
        // matching id.
        const PlaylistModel* expectedShown = playlists.GetOne(c.shownFormerId);

        MessageBoxAnswer answer(QMessageBox::Yes);
        menuOn(c.deleted, QStringLiteral("刪除播放清單"));
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(answer.text, QStringLiteral("您確定要刪除這個播放清單嗎？"));
        EXPECT_EQ(answer.title, QString::fromUtf8(kAppTitle));
        EXPECT_EQ(answer.buttons.size(), 2);
        EXPECT_EQ(playlists.Count(), 3);
        EXPECT_EQ(names().ListCount(), 3);
        EXPECT_EQ(playlists.ActiveID(), c.activeAfter);
        EXPECT_EQ(playlists.Active(), expectedShown);
        EXPECT_EQ(names().playing(), c.activeAfter);
        EXPECT_EQ(room->view().playlist(), expectedShown);
        // Ids must again run from 0 without a gap, since GetOne and the list rows both use them as
        // positions.
        for (int id = 0; id < playlists.Count(); ++id)
            EXPECT_EQ(playlists.GetOne(id)->id(), id);
    }
}

TEST_F(NamesFixture, TheFirstPlaylistStaysAndNoKeepsTheOneAsked)
{
    build(3, 1);
    {
        // Yes is prepared although no question is expected: an unexpected box would be answered
        // and show up in seen, and the row texts below would reveal a lost playlist.
        MessageBoxAnswer answer(QMessageBox::Yes);
        menuOn(0, QStringLiteral("刪除播放清單"));
        EXPECT_FALSE(answer.seen);
    }
    {
        MessageBoxAnswer answer(QMessageBox::No);
        menuOn(2, QStringLiteral("刪除播放清單"));
        EXPECT_TRUE(answer.seen);
    }
    EXPECT_EQ(rowTexts(), QStringList({"清單 0", "清單 1", "清單 2"}));
    EXPECT_EQ(playlists.ActiveID(), 1);
}

TEST_F(NamesFixture, RenameShowsThatPlaylistAndAsksForTheName)
{
    build(3);
    std::vector<int> asked;
    // The handler just records the id, so this test checks the request and not a changed name. The
    // playlist is also made active, as the checks below show.
    room->names().renameRequested = [&](int id) { asked.push_back(id); };
    menuOn(2, QStringLiteral("重新命名"));
    EXPECT_EQ(asked, std::vector<int>{2});
    EXPECT_EQ(playlists.ActiveID(), 2);
    EXPECT_EQ(names().playing(), 2);
}

// The shared row colours, from the draw records the list hands out.
TEST_F(NamesFixture, SharedRowColours)
{
    build(4, 1);
    struct Case {
        int row;
        int column;
        bool selected;
        bool darkFirst;
        bool withoutPlaying;
        quint32 text;
        quint32 back;  // 0: the list's background
        bool bold;
    };
    // Odd rows have the 0xFBFBFB background, even rows the list's own. darkFirst gives column 0
    // the text colour of the other columns. withoutPlaying drops the playing row's colour and bold
    // but keeps its stripe. Selection overrides both stripe and playing colour, and is bold even
    // on a row that is not playing.
    const Case cases[] = {
        {0, 0, false, true, false, 0x484848, 0, false},
        {0, 0, false, false, false, 0xC8C8C8, 0, false},
        {0, 1, false, false, false, 0x484848, 0, false},
        {1, 0, false, true, false, 0x000087, 0xFBFBFB, true},   // playing, odd
        {1, 0, false, true, true, 0x484848, 0xFBFBFB, false},   // without the playing row
        {1, 0, true, true, false, 0xFFFFFF, 0xB1724D, true},    // playing and selected
        {2, 1, true, false, false, 0xFFFFFF, 0xB1724D, true},
        {3, 1, false, false, false, 0x484848, 0xFBFBFB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << " column " << c.column);
        ListDrawRecord record;
        // Starts at a value neither stage is expected to return, so an answer left unwritten fails
        // the check.
        int answer = -1;
        // Drawing takes two calls: the item stage answers that it wants the sub-item stage, and
        // that second call fills in colours and font for one cell.
        record.stage = ListDrawRecord::kItemPrePaint;
        DrawListRow(record, answer, names(), c.darkFirst, c.withoutPlaying);
        EXPECT_EQ(answer, ListDrawRecord::kNotifySubItemDraw);

        record.stage = ListDrawRecord::kSubItemPrePaint;
        record.row = c.row;
        record.column = c.column;
        record.state = (c.selected ? ListDrawRecord::kSelected : 0) | ListDrawRecord::kFocused;
        DrawListRow(record, answer, names(), c.darkFirst, c.withoutPlaying);
        EXPECT_EQ(answer, ListDrawRecord::kNewFont);
        // Both the selected and the focused flag are cleared from the record, so the colours and
        // the font carry the selection.
        EXPECT_EQ(record.state, 0u);
        EXPECT_EQ(bgrFromColor(record.textColor), c.text);
        EXPECT_EQ(record.textBackColor, c.back ? colorFromBgr(c.back) : names().BackColor());
        EXPECT_EQ(record.font.bold(), c.bold);
    }
}

}  // namespace

// The main window puts the names into its left pane and the view into its right one, and
// the open menu's clear-all reaches the active playlist.
TEST(PlaylistRoomInMainWindow, TheRoomLivesInThePlaylistPanes)
{
    sonelle::testing::TempHome home;
    const AppFolders folders = appFoldersAt(home.path(), home.path());
    prepareFolders(folders);
    SettingsStore store(folders.SettingsFile);
    Session session = prepareSession(folders, store);
    sonelle::testing::UiPlayer core;
    PlaylistCollection playlists;
    playlists.Add();
    playlists.setName(1, QStringLiteral("第二"));
    playlists.GetOne(1)->AddFile(QStringLiteral("/music/a.mp3"), QStringLiteral("A"), {}, {}, {}, {}, 3, 1, 0, 0, 0,
                                 0, 0);
    // Declared after the session, store, player and playlists it is given, so it is destroyed
    // before them.
    frmMain window(session, store, ShowRequest::Normal, *core.player, playlists);
    window.Form_Load();
    window.show();
    QCoreApplication::processEvents();

    // The search is by widget type alone, so the accessible names checked below confirm that each
    // pane holds the right table.
    auto* names = window.playlistPane().left()->findChild<QTableView*>();
    auto* view = window.playlistPane().right()->findChild<QTableView*>();
    ASSERT_TRUE(names && view);
    EXPECT_EQ(names->accessibleName(), QStringLiteral("播放清單名稱"));
    EXPECT_EQ(view->accessibleName(), QStringLiteral("播放清單"));
    EXPECT_EQ(names->model()->rowCount(), 2);
    EXPECT_EQ(names->model()->index(1, 0).data().toString(), QStringLiteral("第二"));

    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, QPoint(20, names->rowViewportPosition(1) + 5));
    EXPECT_EQ(playlists.ActiveID(), 1);
    EXPECT_EQ(view->model()->index(0, 1).data().toString(), QStringLiteral("A"));

    ASSERT_TRUE(window.commands().openMenuChoice);
    // Choice 6 empties the active playlist, which is id 1 because of the click above. The view
    // must lose its row within the same call.
    window.commands().openMenuChoice(6);
    EXPECT_EQ(playlists.GetOne(1)->ListCount(), 0);
    EXPECT_EQ(view->model()->rowCount(), 0);
}
