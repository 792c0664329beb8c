// The main window as one widget: its layout numbers, modes, splitters and what its
// unload saves, on a real player core (silent output, manual clock).

#include "audio/library.h"
#include "core/app_folders.h"
#include "core/settings_store.h"
#include "core/startup.h"
#include "engine/player.h"
#include "playlist/playlist_collection.h"
#include "support/temp_home.h"
#include "ui/main/frm_main.h"
#include "ui/main/main_layout.h"
#include "ui/main/status_line.h"
#include "main_window_rig.h"
#include "menu_input.h"
#include "ui/playlist/frm_add_location.h"
#include "ui/popup/song_info_room.h"
#include "widget_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace sonelle;
using sonelle::testing::TempHome;

namespace {

// One input for computeMainLayout. The expected rectangles are worked out from it in the test, so
// another window size needs only one more entry in the list.
struct LayoutCase {
    QSize inner;
    bool lyrics;
};

// Checks the layout arithmetic alone, without a window. The window tests below then expect the
// same numbers from the real widgets.
TEST(MainLayout, PlacesTheRoomsToThePixel)
{
    for (const LayoutCase& c : {LayoutCase{{800, 600}, false}, LayoutCase{{1000, 700}, false},
                                LayoutCase{{800, 600}, true}, LayoutCase{{611, 420}, true}}) {
        const int W = c.inner.width();
        const int H = c.inner.height();
        // 66 is also the height of picInfo. With lyrics shown, picTitle, picTab and the mode
        // container start 66 px lower, and the last two lose 66 px of height.
        const int lyrics = c.lyrics ? 66 : 0;
        const MainLayout l = computeMainLayout(c.inner, c.lyrics);
        SCOPED_TRACE(::testing::Message() << W << 'x' << H << (c.lyrics ? " with lyrics" : ""));
        EXPECT_EQ(l.picToolbar, QRect(0, 0, 314, 28));
        // The slider takes what the fixed pieces leave. At a width of 800 it is 403 px wide and
        // ends at 717, exactly where the mute bar starts (800 - 83).
        EXPECT_EQ(l.picSliderH, QRect(314, 0, W - 314 - 29 - 54, 28));
        EXPECT_EQ(l.picToolMutebar, QRect(W - 83, 0, 29, 28));
        EXPECT_EQ(l.picSliderVolH, QRect(W - 54, 0, 54, 28));
        // ePic lies over the lower 16 px of the 18 px status bar. At a width of 800 it covers x
        // 537 to 786, so its last column is also the first one of picBarSize.
        EXPECT_EQ(l.ePic, QRect(W - 263, H - 16, 250, 16));
        EXPECT_EQ(l.picBarSize, QRect(W - 14, H - 16, 14, 16));
        EXPECT_EQ(l.picStatusBar, QRect(0, H - 18, W, 18));
        // The same rectangle is expected with and without lyrics, since only the rooms below it
        // move. It is 500 px wider than the area, so its right end lies outside.
        EXPECT_EQ(l.picInfo, QRect(0, 29, W + 500, 66));
        EXPECT_EQ(l.picTitle, QRect(W - 230, 29 + lyrics, 230, 20));
        // At 800x600 this is 552 px from y 29 and ends at 581, one pixel above the status bar at
        // 582. With lyrics it is 486 px from y 95 and ends at 581 as well.
        EXPECT_EQ(l.picTab, QRect(0, 29 + lyrics, W, H - 2 - 28 - 18 - lyrics));
        // The 21 px of tab header come off the top and the bottom edge stays put: at 800x600 the
        // container starts at 50 and is 531 px high.
        EXPECT_EQ(l.modeContainer, QRect(0, 29 + lyrics + 21, W, H - 2 - 28 - 18 - lyrics - 21));
        // Tabs whose font needs taller headers push the mode panels down; never up.
        EXPECT_EQ(computeMainLayout(c.inner, c.lyrics, 26).modeContainer,
                  QRect(0, 29 + lyrics + 26, W, H - 2 - 28 - 18 - lyrics - 26));
        // 12 is less than the 21 px used when no header height is passed, so the result must equal
        // the default layout.
        EXPECT_EQ(computeMainLayout(c.inner, c.lyrics, 12).modeContainer, l.modeContainer);
    }
}

// A window on a fresh home with the default settings.
class MainWindowTest : public ::testing::Test, protected sonelle::testing::MainWindowRig {
protected:
    // Reads one number of the "Setting" section back from disk. The flush comes first so that
    // pending changes are in the file, and a second SettingsStore does the reading, so a value
    // held only in the window's own store would not pass.
    int stored(const char* key)
    {
        store->flush();
        return SettingsStore(folders.SettingsFile).number(QStringLiteral("Setting"), QLatin1String(key));
    }
};

TEST_F(MainWindowTest, RoomsFollowTheWindowSizeAndNeverGetSmallerThanTheMinimum)
{
    for (const QSize size : {QSize(800, 600), QSize(1000, 700)}) {
        window->resize(size);
        // The expectations use the central widget's size, read back after the resize, because the
        // rooms are placed inside that widget.
        const int W = window->centralWidget()->width();
        const int H = window->centralWidget()->height();
        EXPECT_EQ(part("picToolbar")->geometry(), QRect(0, 0, 314, 28));
        // 83 is the 29 px mute bar plus the 54 px volume slider.
        EXPECT_EQ(part("picSliderH")->width(), W - 314 - 83);
        EXPECT_EQ(part("picSliderVolH")->geometry(), QRect(W - 54, 0, 54, 28));
        EXPECT_EQ(part("ePic")->geometry(), QRect(W - 263, H - 16, 250, 16));
        EXPECT_EQ(part("picBarSize")->geometry(), QRect(W - 14, H - 16, 14, 16));
        // 48 is the 2 + 28 + 18 of the layout test, with no lyrics row here.
        EXPECT_EQ(part("picTab")->geometry(), QRect(0, 29, W, H - 48));
        // Below the whole tab headers, 21 px or what their font needs.
        auto* tabs = part("picTab")->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        const int header = std::max(21, tabs->sizeHint().height());
        // QRect::bottom() is the last row inside the rectangle, so the height needed is one more:
        // a bottom of 20 needs 21 px.
        EXPECT_GE(header, tabs->tabRect(0).bottom() + 1);
        EXPECT_EQ(part("picPlistMode")->geometry(), QRect(0, 29 + header, W, H - 48 - header));
    }
    // Asks for far less than the minimum. The checks are lower bounds, so a larger window passes
    // too.
    window->resize(200, 100);
    EXPECT_GE(window->width(), 600);
    EXPECT_GE(window->height(), 407);
}

TEST_F(MainWindowTest, ModeTabsSwitchTheContainersAndTheUnloadSavesWhatChanged)
{
    EXPECT_TRUE(part("picPlistMode")->isVisible());
    EXPECT_FALSE(part("picFolderMode")->isVisible());
    EXPECT_EQ(part("picL")->x(), 95);  // LeftMainBar of the defaults
    EXPECT_EQ(part("picF")->x(), 164);
    // The bar is kept as a share of the window width. At a width of 800 the share is 0.11875, and
    // 200 px more would put the bar at 118.75, rounded to 119.
    const double share = 95.0 / window->width();
    window->resize(window->width() + 200, window->height());
    EXPECT_EQ(part("picL")->x(), int(std::lround(share * window->width())));  // keeps its share

    auto* tabs = part("picTab")->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    // Tab 1 is folder mode and tab 0 is playlist mode. A real click is sent so that the path from
    // the tab bar to the containers and the player is covered.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_FALSE(part("picPlistMode")->isVisible());
    EXPECT_TRUE(part("picFolderMode")->isVisible());
    EXPECT_FALSE(part("picTitle")->isVisible());
    EXPECT_EQ(player->modeTab(), engine::ModeTab::Folder);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(player->modeTab(), engine::ModeTab::Playlist);

    // Dragged as the window system reports it: positions relative to the bar.
    QWidget* bar = part("picL");
    // Read again here because the resize above has already moved the bar away from 95.
    const int before = bar->x();
    using sonelle::testing::sendMouse;
    // The bar moves by the 62 of the move position and not by the 60 between press and move: the
    // offset of the press is not subtracted. The release at the same point adds nothing.
    sendMouse(bar, QEvent::MouseButtonPress, {2, 10}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(bar, QEvent::MouseMove, {62, 10}, Qt::NoButton, Qt::LeftButton);
    sendMouse(bar, QEvent::MouseButtonRelease, {62, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(bar->x(), before + 62);
    // The playlist starts 4 px to the right of the bar's left edge, so it has to follow the drag.
    EXPECT_EQ(part("picPlayList")->x(), before + 62 + 4);
    // The stored values are read after this call, because quitting is what writes the window's
    // state.
    window->quit();
    EXPECT_EQ(stored("LeftMainBar"), before + 62);
    EXPECT_EQ(stored("FolderMode"), 1);
    EXPECT_EQ(stored("PlayListCount"), 1);
    // The folder and the file name are joined without a separator, so PlaylistFolder has to end
    // with one.
    EXPECT_TRUE(QFile::exists(folders.PlaylistFolder + QStringLiteral("PlayList0.snl")));
}

TEST_F(MainWindowTest, WindowKeysActOnTheActivePlaylistInPlaylistModeOnly)
{
    PlaylistModel* list = playlists.Active();
    for (int row = 0; row < 3; ++row)
        list->AddFile(QStringLiteral("/m/%1.mp3").arg(row), QStringLiteral("t%1").arg(row), {}, {}, {}, {}, 60, 1,
                      0, 0, 0, 0, 0);
    int searches = 0;
    int findNexts = 0;
    // Replaces the search hooks by counters, so Ctrl+F and F3 can be counted without a dialog
    // opening and taking the focus.
    window->keys().openSearch = [&] { ++searches; };
    window->keys().findNext = [&] { ++findNexts; };
    window->activateWindow();
    // activateWindow() is only a request to the window system. This call makes Qt treat the window
    // as active at once, before the keys are sent.
    QApplication::setActiveWindow(window.get());

    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->SelCount(), 3);
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(list->SelCount(), 0);
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_F3);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(findNexts, 1);

    // Folder mode: the playlist keys do nothing.
    player->setModeTab(engine::ModeTab::Folder);
    // Ctrl+N left nothing selected, so a count that is still 0 shows that Ctrl+A did not reach the
    // list.
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->SelCount(), 0);
}

TEST_F(MainWindowTest, OptionsOpenModalAndTheCloseBoxOptionTakesEffectAtOnce)
{
    window->commands().ToolBar_ButtonClick(CommandDispatcher::kOptions);
    frmOption* options = window->options();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(options->windowModality(), Qt::ApplicationModal);
    window->commands().ToolBar_ButtonClick(CommandDispatcher::kOptions);  // the same window again
    // Comparing pointers shows that the second click reuses the open window and does not build
    // another.
    EXPECT_EQ(window->options(), options);

    auto* xCancel = options->findChild<QCheckBox*>(QStringLiteral("chkXCancel"));
    ASSERT_NE(xCancel, nullptr);
    EXPECT_FALSE(window->QuitRequested());
    xCancel->click();
    // No save or close step lies between the click and this check, so the option has to work while
    // the options window is still open.
    EXPECT_TRUE(window->QuitRequested());
    EXPECT_EQ(stored("XCancel"), 1);
    xCancel->click();
    EXPECT_FALSE(window->QuitRequested());

    // The now-playing and picture options reach the player and the popup at once.
    const std::pair<const char*, std::function<bool()>> liveOptions[] = {
        {"chkMsn", [&] { return player->SetMSN() == 1; }},
        {"chkPicture", [&] { return window->songInfo().titles().picture(); }},
    };
    // Each state is compared with the one before the click, so the loop does not depend on the
    // defaults. The second click puts the option back.
    for (const auto& [box, on] : liveOptions) {
        auto* check = options->findChild<QCheckBox*>(QLatin1String(box));
        ASSERT_NE(check, nullptr) << box;
        const bool before = on();
        check->click();
        EXPECT_NE(on(), before) << box;
        check->click();
        EXPECT_EQ(on(), before) << box;
    }

    // The folder-mode hotkey selects the tab as a click would.
    window->hotKeyCommands().HotKey(QStringLiteral("14"));
    EXPECT_FALSE(part("picPlistMode")->isVisible());
    EXPECT_TRUE(part("picFolderMode")->isVisible());
    EXPECT_EQ(player->modeTab(), engine::ModeTab::Folder);
}

// The location dialog as the window opens it: a rename shows in the names and on the
// first tab, Ctrl+F searches, F3 finds the next match, the open menu asks for an address.
TEST_F(MainWindowTest, TheLocationDialogRenamesSearchesAndAdds)
{
    PlaylistModel* list = playlists.Active();
    // The current count numbers the paths, giving /m/0.mp3 to /m/2.mp3. Rows 0 and 2 contain the
    // search word used below and row 1 does not.
    for (const char* title : {"晴天", "夜曲", "晴天 (Live)"})
        list->AddFile(QStringLiteral("/m/%1.mp3").arg(list->ListCount()), QString::fromUtf8(title), {}, {}, {}, {}, 60,
                      1, 0, 0, 0, 0, 0);
    // Finds the dialog that is open now, or null. Deferred deletions are carried out first, since
    // a closed dialog waiting for its deletion would still be a child of the window and could be
    // found in place of the new one.
    const auto dialog = [this] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window->findChild<FrmAddLocation*>();
    };
    // Replaces the text and confirms with Return. The input's widget must be a combo box, because
    // the cast is not checked. The dialog may close on Return, so callers fetch it again with
    // dialog().
    const auto typeInto = [](FrmAddLocation* d, const QString& text) {
        QLineEdit* field = static_cast<QComboBox*>(d->input().hwnd())->lineEdit();
        field->selectAll();
        sonelle::testing::typeText(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };

    auto* names = window->playlistPane().left()->findChild<QTableView*>();
    ASSERT_NE(names, nullptr);
    // Set up before the right click, since the answer has to be waiting when the menu appears.
    sonelle::testing::answerMenu(QStringLiteral("重新命名"));
    QTest::mouseClick(names->viewport(), Qt::RightButton, {}, QPoint(20, names->rowViewportPosition(0) + 5));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->mode(), FrmAddLocation::kRename);
    EXPECT_EQ(dialog()->parentWidget(), window.get());
    typeInto(dialog(), QStringLiteral("我的最愛我的最愛我的最愛我的最愛我的最愛我的最愛我的最愛"));  // 28
    const QString name = QStringLiteral("我的最愛我的最愛我的最愛我的最愛我的最愛我的");
    // A name keeps its first 22 characters: of the 28 typed, five groups of four and two more
    // remain. The collection, the name list and the first tab must agree on it.
    EXPECT_EQ(playlists.Name(0), name);
    EXPECT_EQ(names->model()->index(0, 0).data().toString(), name);
    EXPECT_EQ(window->findChild<QTabBar*>()->tabText(0), name);

    // The search starts after the selected row. From row 1 it finds row 2, whose title only
    // contains the word, and F3 then wraps round to row 0.
    list->selectOnly(1);
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->mode(), FrmAddLocation::kSearch);
    typeInto(dialog(), QStringLiteral("晴天"));
    EXPECT_EQ(list->selectedRows(), std::vector<int>{2});
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_F3);
    EXPECT_EQ(list->selectedRows(), std::vector<int>{0});

    // Straight after the last one closed: a new dialog, not the closed one.
    window->commands().openMenuChoice(3);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->mode(), FrmAddLocation::kAddress);
    typeInto(dialog(), QStringLiteral("http://radio.example/live"));
    EXPECT_EQ(list->ListCount(), 4);
    window->quit();
    // The fallback "0" differs from the address, so a key that was never written fails the test.
    EXPECT_EQ(SettingsStore(folders.SettingsFile).value(QStringLiteral("URLHistory"), QStringLiteral("0")),
              QStringLiteral("http://radio.example/live"));
}

TEST_F(MainWindowTest, TheSummaryFollowsWhicheverPlaylistIsActive)
{
    auto* title = window->findChild<StatusLine*>(QStringLiteral("picTitle"));
    ASSERT_NE(title, nullptr);
    // The new list has index 1 and becomes active without a call to Activate. Its changes must
    // reach the line although it did not exist when the window was built.
    ASSERT_TRUE(playlists.Create());  // made after start-up, then active
    playlists.Active()->AddFile(QStringLiteral("/m/a.mp3"), QStringLiteral("a"), {}, {}, {}, {}, 61, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(title->text(), playlists.Active()->GetListTimes());
    EXPECT_FALSE(title->text().isEmpty());
    playlists.Activate(0);
    // List 0 has no files yet, and an empty list gives an empty summary.
    EXPECT_TRUE(title->text().isEmpty());
    playlists.GetOne(1)->ClearFile();  // not the active one: the line stays
    playlists.Active()->AddFile(QStringLiteral("/m/b.mp3"), QStringLiteral("b"), {}, {}, {}, {}, 5, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(title->text(), playlists.Active()->GetListTimes());
}

TEST_F(MainWindowTest, AStoredBarBeyondItsLimitStartsAtTheLimit)
{
    // The first window goes before the settings are changed, so that the second one starts from
    // the new values.
    window.reset();
    store->setValue(QStringLiteral("Setting"), QStringLiteral("LeftMainBar"), 600);
    // Width is stored at 15 units to the pixel, 12000 / 15 = 800, whereas LeftMainBar is in
    // pixels, as the default 95 shows.
    store->setValue(QStringLiteral("Windows"), QStringLiteral("Width"), 12000);  // 800 px
    window = std::make_unique<frmMain>(session, *store, ShowRequest::Normal, *player, playlists);
    window->Form_Load();
    window->show();
    EXPECT_EQ(window->width(), 800);
    // The stored 600 is cut to 450, the limit at this width.
    EXPECT_EQ(part("picL")->x(), 450);
}

}  // namespace
