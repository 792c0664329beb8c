/*
 * Assembles the main window from its rooms and keeps them in step with the player, the playlists
 * and the settings. Form_Load builds the rooms, restores the stored state and sets m_loaded last;
 * showStored and Form_Unload rely on what it leaves. Form_Resize places the child widgets from one
 * computed layout, whether a resize, a splitter drag, a state change or the player asks for it.
 * Closing goes through closeEvent, which either hides the window in the tray or runs Form_Unload,
 * where settings and playlists are written and the hotkeys released.
 */
#include "ui/main/frm_main.h"

#include "core/app_title.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "engine/player.h"
#include "hotkeys/cls_hot_key.h"
#include "hotkeys/hot_key_router.h"
#include "hotkeys/hot_key_settings.h"
#include "playlist/playlist_collection.h"
#include "playlist/playlist_saver.h"
#include "ui/folder/folder_list.h"
#include "ui/folder/folder_room.h"
#include "ui/lyrics/lyrics_panel.h"
#include "ui/main/main_layout.h"
#include "ui/main/picture_box.h"
#include "ui/main/size_grip.h"
#include "ui/main/spectrum_view.h"
#include "ui/main/status_line.h"
#include "ui/main/toolbar_icons.h"
#include "ui/main/transport_bar.h"
#include "ui/options/frm_option.h"
#include "ui/playlist/playlist_room.h"
#include "ui/playlist/playlist_view.h"
#include "ui/popup/song_info_room.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QUrl>

#include <cstdio>

namespace sonelle {
namespace {

constexpr int kFolderSplitterLimit = 300;
constexpr int kPlaylistSplitterLimit = 450;
// Counts the characters of the name before each "&" is doubled: a name of 30 characters is cut to
// 22 first, and only then does "R&B" become "R&&B".
constexpr int kTabTitleChars = 22;
constexpr int kVisTickMs = 10;

// Converts each side with the overload for plain numbers. The qualified call is needed because an
// unqualified name inside this namespace would find only the QSize version.
QSize pixelsFromTwips(QSize twips)
{
    return {sonelle::pixelsFromTwips(twips.width()), sonelle::pixelsFromTwips(twips.height())};
}

QSize twipsFromPixels(QSize pixels)
{
    return {sonelle::twipsFromPixels(pixels.width()), sonelle::twipsFromPixels(pixels.height())};
}

QString settingKey(const char* key)
{
    return QString::fromLatin1(key);
}

const QString kSetting = QStringLiteral("Setting");

}  // namespace

// Creates only what needs no restored state. m_ePic stays null and m_transport empty until
// buildRooms; Form_Resize takes the empty m_transport as the sign that there is nothing to lay out
// yet.
frmMain::frmMain(Session& session, SettingsStore& settings, ShowRequest showRequest, engine::Player& player,
                 PlaylistCollection& playlists, QWidget* parent)
    : QMainWindow(parent),
      m_session(session),
      m_settings(settings),
      m_showRequest(showRequest),
      m_player(player),
      m_playlists(playlists),
      m_client(new QWidget(this)),
      m_commands(player),
      m_picInfo(makePictureBox(m_client, "picInfo", QStringLiteral("歌詞"))),
      m_picTab(makePictureBox(m_client, "picTab", QStringLiteral("模式"))),
      m_playlistPane(m_client, {"picPlistMode", "picList", "picL", "picPlayList"}),
      m_folderPane(m_client, {"picFolderMode", "picTreeView", "picF", "picFolder"}),
      m_picTitle(new StatusLine(m_client)),
      m_picStatusBar(new StatusLine(m_client)),
      m_ePic(nullptr),
      m_picBarSize(new SizeGrip(m_client)),
      m_tray(this, player),
      m_keys(this, player, playlists),
      m_hotKeyCommands(m_commands, player, playlists)
{
    setWindowTitle(QStringLiteral("Sonelle"));
    m_client->setAccessibleName(QStringLiteral("Sonelle"));
    setCentralWidget(m_client);
}

frmMain::~frmMain() = default;

void frmMain::Form_Load()
{
    setWindowIcon(appIcon());
    // Has to come before bindPlayer, which connects the player's stopped signal to m_ePic, and
    // that view does not exist until buildRooms has made it.
    buildRooms();
    bindPlayer();

    // The spectrum pulls on its own timer, which the player's clock switches.
    m_tmrVis.setInterval(kVisTickMs);
    m_tmrVis.setEnabled(false);
    connect(&m_tmrVis, &clsTimer::Timer, this, [this] { tmrVis_Timer(); });

    // The song popup loads hidden, with the cover lookup behind it.
    m_songInfo = std::make_unique<SongInfoRoom>(
        m_player, SongInfoSettings{m_session.settings.Picture, m_settings.value(kSetting, settingKey("ImageSearchUrl")),
                                   codePageSetting(m_settings)});
    m_songInfo->popup().Form_Load();
    m_songInfo->setTrayTip = [this](const QString& tip) { m_tray.notifyIcon().IconTip(tip); };

    m_player.SetVolume(m_session.settings.SavedVolume);
    setWindowTitle(QString::fromUtf8(kAppTitle));
    // Size first, then layout, then splitters: the panes have their restored size when
    // createSplitter receives the stored bar positions. Form_Resize is called by hand because Qt
    // holds back the resize event of a hidden window until it is shown.
    restorePlacement();
    Form_Resize();

    m_playlistPane.createSplitter(kPlaylistSplitterLimit, m_settings.number(kSetting, settingKey("LeftMainBar")));
    m_folderPane.createSplitter(kFolderSplitterLimit, m_settings.number(kSetting, settingKey("LeftFolderBar")));
    for (ModePane* pane : {&m_playlistPane, &m_folderPane})
        connect(pane, &ModePane::dragEnded, this, &frmMain::Form_Resize);

    // Restoring comes before binding. With the order reversed, a change signal during loading
    // would store the count and active number of a half-filled collection over the settings still
    // being read.
    restorePlaylists();
    bindPlaylists();
    m_playlistRoom = std::make_unique<PlaylistRoom>(m_playlistPane.left(), m_playlistPane.right(), m_playlists, m_player);
    m_playlistRoom->setSettings(&m_settings);
    m_playlistRoom->setAddOptions(m_addOptions, m_openFileFilter);
    const auto openTagEditor = [this](const QStringList& files) {
        if (showTagInfo)
            showTagInfo(files);
    };
    m_playlistRoom->view().songMenu.showTagInfo = openTagEditor;
    // Set once m_playlistRoom exists, since the hooks use it without a test.
    m_commands.openMenuChoice = [this](int item) { m_playlistRoom->openMenuChoice(item); };
    m_keys.findNext = [this] { m_playlistRoom->findNext(); };
    bindHotKeys();
    m_folderRoom = std::make_unique<FolderRoom>(m_folderPane.left(), m_folderPane.right(), m_player,
                                                m_session.SupportedPatterns);
    m_folderRoom->list().songMenu.showTagInfo = openTagEditor;
    // Only starts the listing of the stored folder; the songs and the marked row arrive later,
    // through the folder room.
    m_folderRoom->restore(m_settings.value(kSetting, settingKey("PIDL")), m_session.settings.LastSong);
    m_keys.openSearch = [this] { m_playlistRoom->openSearch(); };
    m_player.StopPlayback(false);

    const int mode = m_settings.number(kSetting, settingKey("FolderMode"));
    // Tab items count from 1 here, while TabsAdd and TabText count from 0: item 2 is the folder
    // tab added at position 1. A stored number other than the folder mode's selects the playlist
    // tab.
    m_tabStrip.setSelectedItem(mode == int(engine::ModeTab::Folder) ? 2 : 1);
    // Called directly, so the player's mode and the visible pane are set whether or not selecting
    // a tab raises a click.
    TabStrip_Click();
    // Set last: until then Form_Unload does nothing, so closing a half-loaded window cannot write
    // unfinished values over the stored ones.
    m_loaded = true;
}

void frmMain::buildRooms()
{
    m_picInfo->setAutoFillBackground(true);
    QPalette black = m_picInfo->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_picInfo->setPalette(black);
    m_picInfo->hide();
    m_lyrics = std::make_unique<LyricsPanel>(m_picInfo, m_player);

    m_transport = std::make_unique<TransportBar>(m_client, m_player, m_commands);

    m_tabStrip.setTargetPictureBox(m_picTab);
    m_tabStrip.Create();
    m_tabStrip.TabsAdd(0, QStringLiteral("音樂清單"));
    m_tabStrip.TabsAdd(1, QStringLiteral("目錄播放"));
    m_tabStrip.hwnd()->setAccessibleName(QStringLiteral("模式"));
    connect(&m_tabStrip, &clsTabStrip::Click, this, &frmMain::TabStrip_Click);

    m_playlistPane.container()->setAccessibleName(QStringLiteral("音樂清單"));
    m_playlistPane.left()->setAccessibleName(QStringLiteral("播放清單名稱"));
    m_playlistPane.right()->setAccessibleName(QStringLiteral("播放清單"));
    m_folderPane.container()->setAccessibleName(QStringLiteral("目錄播放"));
    m_folderPane.left()->setAccessibleName(QStringLiteral("資料夾"));
    m_folderPane.right()->setAccessibleName(QStringLiteral("檔案"));
    m_picTitle->setObjectName(QStringLiteral("picTitle"));
    m_picTitle->setFixedHeight(MainLayout::kTitleHeight);
    m_picTitle->setAccessibleRole(QAccessible::StaticText);
    m_picTitle->setPlacement(StatusLine::Placement::RightCentred);
    m_picTitle->setAccessibleName(QStringLiteral("清單資訊"));
    m_picStatusBar->setObjectName(QStringLiteral("picStatusBar"));
    m_picStatusBar->setAccessibleName(QStringLiteral("狀態列"));

    // The view is given a function instead of a channel number, so it can ask for the channel in
    // use at that moment rather than keep the one from start-up.
    m_ePic = new SpectrumView(SpectrumView::fromChannel(m_player.library(), [this] { return m_player.state().Channel; }),
                              m_client);
    m_ePic->setObjectName(QStringLiteral("ePic"));
    m_picBarSize->setObjectName(QStringLiteral("picBarSize"));

    // Drawn over the tab strip and the status line they sit on.
    m_playlistPane.container()->raise();
    m_folderPane.container()->raise();
    m_picTitle->raise();
    m_ePic->raise();
    m_picBarSize->raise();

    m_commands.exit = [this] { quit(); };
    m_tray.runCommand = [this](int command) { m_commands.ToolBar_ButtonClick(command); };
    m_tray.switchTray = [this] { SwitchTray(); };
    m_tray.quit = [this] { quit(); };
}

void frmMain::bindPlayer()
{
    using engine::Player;
    connect(&m_player, &Player::captionChanged, this, [this](const QString& caption) { setWindowTitle(caption); });
    connect(&m_player, &Player::statusChanged, m_picStatusBar, &StatusLine::ShowStatus);
    connect(&m_player, &Player::timersEnabledChanged, this, [this](bool on) { m_tmrVis.setEnabled(on); });
    connect(&m_player, &Player::stopped, m_ePic, &SpectrumView::clear);
    connect(&m_player, &Player::layoutRequested, this, &frmMain::Form_Resize);
    connect(&m_player, &Player::lyricsShownChanged, this, &frmMain::Form_Resize);
    // A station may take seconds to answer: say so, and say why when it does not.
    connect(&m_player, &Player::opening, this, [this](const QString& address) {
        // An address with a scheme, such as http, gets the message; a path such as /music/a.mp3
        // has no scheme and opens without one.
        if (!QUrl(address).scheme().isEmpty() && !address.startsWith(u'/'))
            m_picStatusBar->ShowStatus(QStringLiteral("連線中… %1").arg(address));
    });
    connect(&m_player, &Player::openFailed, this, [this](const QString& address, const QString& reason) {
        // A cancelled opening is not reported as a failure: the player's own status text replaces
        // the connecting message. The comparison is by exact text, so this literal must match the
        // reason the player gives.
        if (reason == QStringLiteral("已取消"))
            m_picStatusBar->ShowStatus(m_player.statusText());
        else
            m_picStatusBar->ShowStatus(QStringLiteral("%1：%2").arg(reason, address));
    });
}

void frmMain::bindHotKeys()
{
    m_hotKeyCommands.showFolderMode = [this] {
        m_tabStrip.setSelectedItem(2);
        TabStrip_Click();
    };
    // Looks up m_keys.openSearch at the time of the call, because Form_Load sets that hook only
    // after bindHotKeys has returned.
    m_hotKeyCommands.openSearch = [this] {
        if (m_keys.openSearch)
            m_keys.openSearch();
    };
    m_hotKeyCommands.findNext = [this] { m_playlistRoom->findNext(); };
    m_commands.showOptions = [this] { showOptions(); };

    m_hotKeys = std::make_unique<clsHotKey>();
    // Built on *m_hotKeys, so it must be destroyed before that object; Form_Unload resets the two
    // in this order.
    m_hotKeyRouter = std::make_unique<HotKeyRouter>(*m_hotKeys, m_keys);
    // Hotkeys from m_hotKeys and from the window's own keys both end in the same call by name, so
    // a command behaves alike whichever of them triggered it.
    const auto run = [this](const QString& name) { m_hotKeyCommands.HotKey(name); };
    connect(m_hotKeys.get(), &clsHotKey::HotKey, &m_hotKeyCommands, run);
    connect(&m_keys, &WindowKeys::hotKey, &m_hotKeyCommands, run);
    if (m_session.settings.HotKey == 1)
        RegisterAllHotKeys(*m_hotKeyRouter, m_settings);
}

void frmMain::showOptions()
{
    // An open dialog is only brought to the front. It deletes itself when closed, and m_options
    // has to read null after that for the next call to build a new one. Once Form_Unload has reset
    // the router, no dialog is created, since it needs a reference to it.
    if (!m_options && m_hotKeyRouter) {
        m_options = new frmOption(m_settings, m_session.settings, *m_hotKeyRouter, this);
        m_options->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_options, &frmOption::optionChanged, this, &frmMain::applyOption);
    }
    if (m_options) {
        m_options->show();
        m_options->raise();
        m_options->activateWindow();
    }
}

void frmMain::applyOption(const QString& key, int value)
{
    // With the value 1, closing the window quits instead of going to the tray, because closeEvent
    // tests this same flag. Keys not listed here change nothing in the running program.
    if (key == QLatin1String("XCancel"))
        m_session.QuitRequested = value == 1;
    else if (key == QLatin1String("Lyric"))
        m_player.setLyric(value);
    else if (key == QLatin1String("SetMSN"))
        m_player.setMSN(value);
    else if (key == QLatin1String("Picture"))
        m_songInfo->setPicture(value == 1);
}

void frmMain::restorePlaylists()
{
    // PlayListCount only keeps the place of playlists never saved yet: the store files
    // present decide, so a settings file reset or lost loses no playlist.
    const int count = m_settings.number(kSetting, settingKey("PlayListCount"));
    // The key is spelled this way in storePlaylistSettings too; changing it in one place would
    // lose the active playlist at the next start.
    const int active = m_settings.number(kSetting, settingKey("PlatListItem"));
    const QString& folder = m_session.folders.PlaylistFolder;
    const RestoredPlaylists restored = sonelle::restorePlaylists(m_playlists, folder, count, active);
    for (const RestoredPlaylists::Unreadable& file : restored.unreadable) {
        if (file.keptAs.isEmpty())
            std::fprintf(stderr, "sonelle: the playlist file %s could not be read; it is left as it is and not saved over\n",
                         qPrintable(file.file));
        else if (file.partly)
            std::fprintf(stderr, "sonelle: the playlist file %s could be read only in part; the whole file is kept as %s\n",
                         qPrintable(file.file), qPrintable(file.keptAs));
        else
            std::fprintf(stderr, "sonelle: the playlist file %s could not be read; it is kept as %s\n",
                         qPrintable(file.file), qPrintable(file.keptAs));
    }
    m_playlistSaver = std::make_unique<PlaylistSaver>(m_playlists, folder);
    // Told right after the saver is created, before a playlist can change, so that no save
    // replaces a file that could not be read.
    m_playlistSaver->neverTouch(restored.untouchable());
    connect(m_playlistSaver.get(), &PlaylistSaver::saveFailed, this, [](const QString& path) {
        std::fprintf(stderr, "sonelle: could not save the playlist file %s\n", qPrintable(path));
    });
}

void frmMain::storePlaylistSettings()
{
    m_settings.setValue(kSetting, settingKey("PlayListCount"), m_playlists.Count());
    m_settings.setValue(kSetting, settingKey("PlatListItem"), m_playlists.ActiveID());
}

void frmMain::savePlaylistsNow()
{
    // No saver means that the playlists were never restored; storing the count and active number
    // now would overwrite the settings with those of an unloaded collection.
    if (!m_playlistSaver)
        return;
    // No event loop may run after this to report a failure: say it here.
    if (!m_playlistSaver->flush(PlaylistSaver::kQuitWaitMs))
        std::fprintf(stderr, "sonelle: not every playlist could be saved in %s\n",
                     qPrintable(m_session.folders.PlaylistFolder));
    // Stored even when the flush reported a failure, so the count and the active playlist still
    // match the collection as it is now.
    storePlaylistSettings();
}

void frmMain::bindPlaylists()
{
    connect(&m_playlists, &PlaylistCollection::activeChanged, this, &frmMain::showActivePlaylist);
    connect(&m_playlists, &PlaylistCollection::namesChanged, this, &frmMain::showActivePlaylist);
    // The settings store writes these within a second, like the store files.
    connect(&m_playlists, &PlaylistCollection::activeChanged, this, &frmMain::storePlaylistSettings);
    connect(&m_playlists, &PlaylistCollection::namesChanged, this, &frmMain::storePlaylistSettings);
    // The collection was filled before these connections existed, so both slots' work is done once
    // by hand for the restored state.
    storePlaylistSettings();
    showActivePlaylist();
}

void frmMain::showActivePlaylist()
{
    // Expects the collection to have an active playlist: the pointer is used below without a test.
    PlaylistModel* active = m_playlists.Active();
    m_player.setActivePlaylist(active);
    // The summary follows the active playlist only, whichever it is now.
    for (const QMetaObject::Connection& connection : m_summaryConnections)
        disconnect(connection);
    // Keeps the playlist it was made for. A connection left from the previous playlist would
    // therefore write that list's totals into the title whenever it changed.
    const auto summary = [this, active] { m_picTitle->ShowStatus(active->GetListTimes()); };
    m_summaryConnections = {connect(active, &PlaylistModel::rowsChanged, this, summary),
                            connect(active, &PlaylistModel::songChanged, this, summary)};
    // The name as typed: an "&" in it is a character, not a keyboard mnemonic.
    m_tabStrip.TabText(0, active->Title().left(kTabTitleChars).replace(u'&', QStringLiteral("&&")));
    m_picTitle->ShowStatus(active->GetListTimes());
}

void frmMain::TabStrip_Click()
{
    // Only item 2 means folder mode; other values count as the playlist tab. The title line
    // belongs to the playlists, so it disappears with their pane.
    const bool playlistMode = m_tabStrip.SelectedItem() != 2;
    m_player.setModeTab(playlistMode ? engine::ModeTab::Playlist : engine::ModeTab::Folder);
    m_playlistPane.container()->setVisible(playlistMode);
    m_picTitle->setVisible(playlistMode);
    m_folderPane.container()->setVisible(!playlistMode);
}

void frmMain::Form_Resize()
{
    // A minimized window has no useful size to lay out, and before buildRooms the widgets placed
    // below do not all exist.
    if (isMinimized() || !m_transport)
        return;
    // The window never gets smaller than its minimum, also where nothing enforces the
    // size hints (no window manager).
    // The client area is the whole window (no menu or status bar of Qt's own); it is
    // placed here too, since before the first show Qt has not laid it out yet.
    const QSize inner = size();
    const QSize bounded = inner.expandedTo(minimumSize());
    // Growing the window raises another resize event, which comes back here with the larger size
    // and does the layout then, so this pass stops. With a minimum of 300 by 400, a window of 200
    // by 500 becomes 300 by 500. A maximized or full-screen window keeps the size it was given.
    if (bounded != inner && !isMaximized() && !isFullScreen()) {
        resize(bounded);
        return;
    }
    m_client->setGeometry(rect());
    const bool lyrics = m_player.LyricsShown();
    const MainLayout layout = computeMainLayout(inner, lyrics, m_tabStrip.headerHeight());
    m_transport->place(layout);
    m_picInfo->setGeometry(layout.picInfo);
    m_picInfo->setVisible(lyrics);
    m_lyrics->setLineWidth(layout.eLyric.width());
    m_picTitle->setGeometry(layout.picTitle);
    m_picTab->setGeometry(layout.picTab);
    // Both panes take the same rectangle, the hidden one too, so switching tabs needs no new
    // layout.
    m_playlistPane.container()->setGeometry(layout.modeContainer);
    m_folderPane.container()->setGeometry(layout.modeContainer);
    m_picStatusBar->setGeometry(layout.picStatusBar);
    m_ePic->setGeometry(layout.ePic);
    m_picBarSize->setGeometry(layout.picBarSize);
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmMain::tmrVis_Timer()
{
    // The timer follows playback and not the window, so the drawing is skipped here while nobody
    // can see it.
    if (!isVisible() || isMinimized())
        return;
    m_ePic->tick();
}

void frmMain::SwitchTray()
{
    // Qt counts a minimized window as visible, so it too goes to the tray. The way back uses
    // showNormal, which also ends a minimized or maximized state.
    if (isVisible()) {
        hide();
        m_tray.show();
    } else {
        m_tray.hide();
        showNormal();
        raise();
        activateWindow();
    }
}

void frmMain::restorePlacement()
{
    // Set first, because it can enlarge the size() that serves as the default below, and it is
    // also the lower bound given to fittedPlacement.
    setMinimumSize(pixelsFromTwips(MainLayout::kMinimumTwips));
    const StoredPlacement stored = readPlacement(m_settings);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The stored position is in twips, so the screen and window sizes are converted before they
    // are compared with it. Without a screen an empty size is passed.
    const QSize screenTwips = screen ? twipsFromPixels(screen->size()) : QSize();
    const QPoint position = restoredPosition(stored.left, stored.top, screenTwips, twipsFromPixels(size()));

    QSize restored = size();
    // Zero or a negative number counts as not stored: with a stored width of 0, a window 800 px
    // wide stays 800 px wide. Width and height are decided separately.
    if (stored.width > 0)
        restored.setWidth(sonelle::pixelsFromTwips(stored.width));
    if (stored.height > 0)
        restored.setHeight(sonelle::pixelsFromTwips(stored.height));
    // A stored size larger than the screen (or a damaged one) would make a window of
    // the largest size X allows, and be saved again at quit: it is fitted to the screen.
    const QRect placed = fittedPlacement(
        QPoint(sonelle::pixelsFromTwips(position.x()), sonelle::pixelsFromTwips(position.y())), restored,
        screen ? screen->availableGeometry() : QRect(), minimumSize());
    move(placed.topLeft());
    resize(placed.size());
    // Only remembered here and applied by showStored, so the move and resize above set the
    // geometry of the normal window.
    m_restoredState = restoredState(m_showRequest, stored.state);
}

void frmMain::showStored()
{
    switch (m_restoredState) {
    case kStateMaximized:
        showMaximized();
        break;
    case kStateMinimized:
        showMinimized();
        break;
    default:
        show();
        break;
    }
    // Starts after the window is shown and through the dispatcher, so it does exactly what the
    // play button does.
    if (m_session.settings.AutoPlayer == 1)
        m_commands.ToolBar_ButtonClick(CommandDispatcher::kPlay);
}

int frmMain::currentState() const
{
    // Tested first, because a window minimized from the maximized state carries both flags in Qt
    // and is stored as minimized.
    if (isMinimized())
        return kStateMinimized;
    if (isMaximized())
        return kStateMaximized;
    return kStateNormal;
}

void frmMain::savePlacementNow()
{
    // What is saved is never more than the desktop can show, so the next start cannot
    // inherit a window no screen holds.
    const QScreen* screen = this->screen();
    const QRect desktop = screen ? screen->availableVirtualGeometry() : QRect();
    // Each side is limited by itself: 5000 by 900 on a desktop of 1920 by 1080 is saved as 1920 by
    // 900. Without a known desktop the size is saved unchanged.
    const QSize saved = desktop.isEmpty() ? size() : size().boundedTo(desktop.size());
    savePlacement(m_settings, currentState(),
                  QPoint(twipsFromPixels(pos().x()), twipsFromPixels(pos().y())), twipsFromPixels(saved));
}

void frmMain::updateWindowVisible()
{
    // A minimized window still counts as visible for Qt, so both conditions are needed before the
    // player is told that it can be seen.
    m_player.setWindowVisible(isVisible() && !isMinimized());
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Form_Resize skips minimized windows, so leaving that state needs a fresh layout even if the
    // size is the same as before.
    if (event->type() == QEvent::WindowStateChange) {
        updateWindowVisible();
        Form_Resize();
    }
}

void frmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    updateWindowVisible();
}

void frmMain::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    updateWindowVisible();
}

void frmMain::quit()
{
    // Has to precede close(): closeEvent reads the request, and without it the window would only
    // move to the tray.
    setQuitRequested(true);
    close();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Without a tray to come back from, closing quits.
    if (!m_session.QuitRequested && TrayRoom::available()) {
        // SwitchTray toggles, so calling it for a window already hidden would bring that window
        // back. The event is ignored in both cases, which keeps the window alive.
        if (isVisible())
            SwitchTray();
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

bool frmMain::Form_Unload()
{
    // Lets the saving run once, and only for a fully loaded window. m_unloaded is set before any
    // work, so a close arriving during the steps below returns here at once.
    if (m_unloaded || !m_loaded)
        return false;
    m_unloaded = true;
    // Without a chosen folder the stored one stays (it may be on a medium not inserted).
    if (const QString folder = m_folderRoom->pathToStore(); !folder.isEmpty())
        m_settings.setValue(kSetting, settingKey("PIDL"), folder);
    m_settings.setValue(kSetting, settingKey("LeftFolderBar"), m_folderPane.barLeft());
    m_settings.setValue(kSetting, settingKey("LeftMainBar"), m_playlistPane.barLeft());
    // Stored as the tab's item number, while Form_Load compares it with ModeTab::Folder; folder
    // mode comes back only as long as the two numbers agree.
    m_settings.setValue(kSetting, settingKey("FolderMode"), m_tabStrip.SelectedItem());

    // Most of it is on disk already; what changed in the last second is written now.
    savePlaylistsNow();

    m_player.StopPlayback(false);
    m_tray.hide();
    // The dialog holds a reference to the hotkey router, so it is closed before the router goes.
    if (m_options)
        m_options->close();
    m_hotKeyRouter.reset();
    m_hotKeys.reset();  // every hotkey released
    // Done while the window still exists with its last position and state, and before the flush,
    // which is what brings these values to disk.
    savePlacementNow();
    // What the unload saved is on disk before the window goes, whatever ends the process
    // next.
    m_settings.flush();
    // Sent after the flush, so a receiver that ends the program finds the settings already
    // written.
    emit unloaded();
    return true;
}

}  // namespace sonelle
