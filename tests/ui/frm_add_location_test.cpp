// The location dialog on the active playlist, typed into and clicked: stream addresses
// and their history, searching, renaming through the names' menu.

#include "core/settings_store.h"
#include "ui/playlist/frm_add_location.h"
#include "ui/playlist/playlist_names.h"
#include "ui/playlist/playlist_view.h"
#include "menu_input.h"
#include "playlist_room_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace sonelle;

namespace {

// Opens the location dialog through a real playlist room window and works it with simulated keys
// and clicks, then checks what reached the settings store, the active playlist and the list of
// names. The fixture owns the store and the room uses that same object, so a test can seed the
// history beforehand and read it back afterwards. Results are checked after closed() has let the
// pending deletion run. Dialogs opened in turn within one test share the store and playlists,
// while each test starts with a new fixture.
const QString kHistory = QStringLiteral("URLHistory");

struct LocationFixture : ::testing::Test, sonelle::testing::PlaylistRoomWindow {
    LocationFixture() : PlaylistRoomWindow(200, 490, 400), settings(QString())
    {
        makeRoom();
        // The room must exist before this call. It gets the address of the fixture's own store,
        // the one remember() fills and history() reads.
        room->setSettings(&settings);
    }

    // Can return null, so callers assert on the result before using it. If a dialog is already
    // open, the result is that dialog in its old mode, whatever mode was asked for.
    FrmAddLocation* open(int mode)
    {
        room->openLocation(mode);
        FrmAddLocation* dialog = room->locationDialog();
        if (dialog)
            (void)QTest::qWaitForWindowExposed(dialog);
        return dialog;
    }
    // The cast is unchecked and relies on the input control wrapping a QComboBox. Keys go to the
    // line edit inside it, which is also where the focus is expected.
    QLineEdit* field(FrmAddLocation* dialog) { return static_cast<QComboBox*>(dialog->input().hwnd())->lineEdit(); }
    void type(FrmAddLocation* dialog, const QString& text) { sonelle::testing::typeText(field(dialog), text); }
    void press(clsControl& button) { QTest::mouseClick(button.hwnd(), Qt::LeftButton); }
    // The dialog is gone once its deferred delete has run.
    bool closed()
    {
        // A deferred delete normally waits for control to return to the event loop, which a test
        // body does not do by itself. The null receiver covers all objects, but only this event
        // type is delivered. After a true result, earlier dialog pointers dangle.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return room->locationDialog() == nullptr;
    }

    void remember(const QStringList& addresses)
    {
        // Keys count up from "0" with the newest address first. Higher keys already in the store
        // are left alone, so a shorter list does not replace a longer one.
        for (int key = 0; key < addresses.size(); ++key)
            settings.setValue(kHistory, QString::number(key), addresses[key]);
    }
    QStringList history()
    {
        QStringList addresses;
        // Reads up to the first empty value and no further than the entry limit, so anything
        // stored beyond either point goes unnoticed here.
        for (int key = 0; key < FrmAddLocation::kHistoryEntries; ++key) {
            const QString address = settings.value(kHistory, QString::number(key));
            if (address.isEmpty())
                break;
            addresses << address;
        }
        return addresses;
    }
    static QStringList stations(int count)
    {
        QStringList addresses;
        for (int i = 0; i < count; ++i)
            addresses << QStringLiteral("http://radio.example/%1.pls").arg(i);
        return addresses;
    }
    void addSong(const QString& title, const QString& artist = {})
    {
        // The current count goes into the path, giving /m/0.mp3, /m/1.mp3 and so on, so songs
        // added in a row have different paths.
        playlists.Active()->AddFile(QStringLiteral("/m/%1.mp3").arg(playlists.Active()->ListCount()), title, artist, {},
                                    {}, {}, 60, 1, 0, 0, 0, 0, 0);
    }

    SettingsStore settings;
};

TEST_F(LocationFixture, AddressModeShowsItsTextsAndTheHistory)
{
    remember(stations(3));
    // Key 3 is left out on purpose: the dialog should list keys 0 to 2 and never reach this one.
    settings.setValue(kHistory, QStringLiteral("4"), QStringLiteral("http://after.a.gap/"));
    FrmAddLocation* dialog = open(FrmAddLocation::kAddress);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("開啟 URL"));
    EXPECT_EQ(dialog->prompt().text(), QStringLiteral("請輸入一個您想要播放的網址"));
    EXPECT_EQ(dialog->okButton().text(), QStringLiteral("確 定"));
    EXPECT_EQ(dialog->cancelButton().text(), QStringLiteral("關 閉"));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->size(), QSize(420, 94));
    EXPECT_EQ(dialog->input().TargetPictureBox()->geometry(), QRect(10, 33, 400, 22));
    EXPECT_EQ(dialog->okButton().TargetPictureBox()->geometry(), QRect(269, 59, 70, 25));
    // The list stops at the first missing key; the field starts empty.
    EXPECT_EQ(dialog->input().ListCount(), 3);
    EXPECT_EQ(dialog->input().List(2), stations(3)[2]);
    EXPECT_EQ(dialog->input().text(), QString());
    EXPECT_TRUE(field(dialog)->hasFocus());

    // A second request while it is open brings the same dialog forward.
    room->openLocation(FrmAddLocation::kSearch);
    EXPECT_EQ(room->locationDialog(), dialog);
    // The search request did not switch the open dialog to another mode.
    EXPECT_EQ(dialog->mode(), FrmAddLocation::kAddress);
    press(dialog->cancelButton());
    EXPECT_TRUE(closed());
    EXPECT_EQ(history(), stations(3));  // nothing typed, nothing rewritten
}

// Both lists run newest first, as the store keeps them.
struct HistoryCase {
    const char* what;
    QStringList before;
    QString typed;
    bool ok;  // OK rather than Close
    QStringList after;
    int songsAdded;
};

TEST_F(LocationFixture, TheHistoryKeepsTheLastTenAddressesNewestFirst)
{
    const QStringList ten = stations(10);
    const QString fresh = QStringLiteral("http://new.example/live");
    // With ten stored, a new address pushes out the last, 9.pls. Repeating 5.pls moves it ahead of
    // 0 to 4 and 6 to 9, so the count stays ten and nothing is lost.
    const HistoryCase cases[] = {
        {"ten and a new one", ten, fresh, true, QStringList{fresh} + ten.mid(0, 9), 1},
        {"a repeat moves to the top", ten, ten[5], true, QStringList{ten[5]} + ten.mid(0, 5) + ten.mid(6), 1},
        {"closing records but adds nothing", ten.mid(0, 4), fresh, false, QStringList{fresh} + ten.mid(0, 4), 0},
        {"not a stream: remembered only", ten.mid(0, 2), QStringLiteral("ftp://files.example/a.mp3"), true,
         QStringList{QStringLiteral("ftp://files.example/a.mp3")} + ten.mid(0, 2), 0},
        {"mms in any case", {}, QStringLiteral("mMs://wm.example/radio"), true, {QStringLiteral("mMs://wm.example/radio")},
         1},
        {"an empty history", {}, fresh, true, {fresh}, 1},
    };
    for (const HistoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the four addresses of the third case would be followed by keys 4 to 9 left
        // from the second.
        settings.removeSection(kHistory);
        remember(c.before);
        // Makes the count below this case's songs alone, and puts a new song at index 0.
        playlists.Active()->ClearFile();
        FrmAddLocation* dialog = open(FrmAddLocation::kAddress);
        ASSERT_NE(dialog, nullptr);
        type(dialog, c.typed);
        press(c.ok ? dialog->okButton() : dialog->cancelButton());
        ASSERT_TRUE(closed());
        EXPECT_EQ(history(), c.after);
        // Checks the first key past the expected end, such as "10" after ten addresses, which
        // history() may not read.
        EXPECT_EQ(settings.value(kHistory, QString::number(c.after.size())), QString());
        ASSERT_EQ(playlists.Active()->ListCount(), c.songsAdded);
        if (c.songsAdded > 0) {
            const clsItem song = playlists.Active()->Songs().Item(0);
            EXPECT_EQ(song, (clsItem{c.typed, c.typed, {}, {}, {}, {}, 0, 1, 1, 0, 0, 0, 0}));
        }
    }
}

TEST_F(LocationFixture, EnterIsOkEscapeClosesAndAnEmptyFieldKeepsTheDialogOpen)
{
    remember(stations(2));
    FrmAddLocation* dialog = open(FrmAddLocation::kAddress);
    ASSERT_NE(dialog, nullptr);
    press(dialog->okButton());
    // closed() also runs pending deletions, so a dialog that was merely scheduled to go would be
    // caught here.
    EXPECT_FALSE(closed());
    EXPECT_TRUE(dialog->isVisible());

    type(dialog, QStringLiteral("https://secure.example/a.mp3"));
    QTest::keyClick(field(dialog), Qt::Key_Return);
    ASSERT_TRUE(closed());
    EXPECT_EQ(playlists.Active()->ListCount(), 1);
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // instead of stopping the test run.
    EXPECT_EQ(history().value(0), QStringLiteral("https://secure.example/a.mp3"));

    dialog = open(FrmAddLocation::kAddress);
    ASSERT_NE(dialog, nullptr);
    // Two seeded addresses plus the one just accepted: a new dialog reads the updated history.
    EXPECT_EQ(dialog->input().ListCount(), 3);
    type(dialog, QStringLiteral("http://typed.then/escaped"));
    QTest::keyClick(field(dialog), Qt::Key_Escape);
    ASSERT_TRUE(closed());
    // Escape records the typed address, but the playlist keeps its single song.
    EXPECT_EQ(playlists.Active()->ListCount(), 1);
    EXPECT_EQ(history(), QStringList({"http://typed.then/escaped", "https://secure.example/a.mp3"}) + stations(2));
}

TEST_F(LocationFixture, SearchSelectsTheNextMatchAndFindNextGoesOn)
{
    for (const char* title : {"Alpha", "Beta One", "Gamma", "beta two", "Delta"})
        addSong(QString::fromUtf8(title));
    // Row 5 has no match in its title, so only a search that looks at artists finds it.
    addSong(QStringLiteral("Epsilon"), QStringLiteral("BETA band"));
    PlaylistModel& list = *playlists.Active();

    FrmAddLocation* dialog = open(FrmAddLocation::kSearch);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("搜尋音樂"));
    EXPECT_EQ(dialog->prompt().text(), QStringLiteral("請輸入要搜尋的關鍵字"));
    EXPECT_EQ(dialog->input().ListCount(), 0);
    type(dialog, QStringLiteral("BeTa"));
    press(dialog->okButton());
    ASSERT_TRUE(closed());
    EXPECT_EQ(room->LastSearchText, QStringLiteral("BeTa"));
    // Comparing the whole vector also proves that a match replaces the selection rather than
    // adding to it.
    EXPECT_EQ(list.selectedRows(), std::vector<int>{1});
    EXPECT_EQ(list.focusedRow(), 1);

    room->findNext();
    EXPECT_EQ(list.selectedRows(), std::vector<int>{3});
    room->findNext();
    EXPECT_EQ(list.selectedRows(), std::vector<int>{5});  // by its artist
    room->findNext();
    EXPECT_EQ(list.selectedRows(), std::vector<int>{1});  // wrapped from the last row

    // Found nowhere: the selection stays, the text is still the one searched for next.
    dialog = open(FrmAddLocation::kSearch);
    ASSERT_NE(dialog, nullptr);
    type(dialog, QStringLiteral("無此歌曲"));
    press(dialog->okButton());
    ASSERT_TRUE(closed());
    EXPECT_EQ(list.selectedRows(), std::vector<int>{1});
    EXPECT_EQ(room->LastSearchText, QStringLiteral("無此歌曲"));
    EXPECT_EQ(settings.value(kHistory, QStringLiteral("0")), QString());  // searches are not addresses
}

TEST_F(LocationFixture, RenameFromTheNamesMenuKeepsTwentyTwoCharacters)
{
    playlists.Add();
    playlists.setName(1, QStringLiteral("舊名稱"));
    QCoreApplication::processEvents();
    clsListView& names = room->names().list();
    // The middle of the second row: with rows 20 pixels high, y would be 20 + 10 = 30.
    const QPoint row1(40, names.rowHeight() + names.rowHeight() / 2);
    // The menu answer is set up first, because the click that follows is what opens the menu.
    sonelle::testing::answerMenu(QStringLiteral("重新命名"));
    QTest::mouseClick(names.hwnd()->viewport(), Qt::RightButton, {}, row1);
    FrmAddLocation* dialog = room->locationDialog();
    ASSERT_NE(dialog, nullptr);
    // The right click also made the clicked playlist the active one, which is the one renamed.
    EXPECT_EQ(playlists.ActiveID(), 1);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("變更播放清單名稱"));
    EXPECT_EQ(dialog->prompt().text(), QStringLiteral("請輸入要變更音樂清單名稱 (清單名稱請勿超過 20 個字)"));
    EXPECT_EQ(dialog->input().text(), QStringLiteral("舊名稱"));

    const QString typed = QStringLiteral("一二三四五六七八九十ABCDEFGHIJKLMNO");  // 25 characters
    // The field already holds the old name, so it is selected for the typing to replace it.
    field(dialog)->selectAll();
    type(dialog, typed);
    press(dialog->okButton());
    ASSERT_TRUE(closed());
    // Ten Chinese characters and the letters A to L make 22; M, N and O are dropped.
    EXPECT_EQ(playlists.Name(1), typed.left(22));
    EXPECT_EQ(names.text(1, 0), typed.left(22));
    EXPECT_EQ(playlists.Name(0), PlaylistCollection::defaultTitle());

    // Closing leaves the name; a name cut inside a surrogate pair keeps the pair whole.
    dialog = open(FrmAddLocation::kRename);
    ASSERT_NE(dialog, nullptr);
    field(dialog)->selectAll();
    type(dialog, QStringLiteral("不要"));
    press(dialog->cancelButton());
    ASSERT_TRUE(closed());
    EXPECT_EQ(playlists.Name(1), typed.left(22));
    // The emoji takes two UTF-16 units, at indexes 21 and 22. A cut at 22 would keep just its
    // first half, so the whole pair is dropped and 21 units remain.
    EXPECT_EQ(leftWhole(QString(21, u'x') + QStringLiteral("😀yz"), 22), QString(21, u'x'));
    EXPECT_EQ(leftWhole(QStringLiteral("短"), 22), QStringLiteral("短"));
}

}  // namespace
