// The lyrics lines of the main window's info panel on real songs played through the
// player (silent output, manual clock): what each line shows at a position, the
// half-second offset menu, and the panel coming and going with the songs' lyrics.

#include "audio/library.h"
#include "core/app_folders.h"
#include "core/settings_store.h"
#include "core/startup.h"
#include "engine/manual_render.h"
#include "engine/player.h"
#include "playlist/playlist_collection.h"
#include "support/audio_fixtures.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "ui/lyrics/lyrics_panel.h"
#include "ui/main/frm_main.h"
#include "main_window_rig.h"
#include "widget_input.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QMenu>
#include <QSignalSpy>

#include <memory>

using namespace sonelle;
using namespace sonelle::testing;

namespace {

// A main window on a fresh home (lyrics on, as the default settings have them), with
// its songs in the home's music folder.
class InfoPanelTest : public ::testing::Test, protected MainWindowRig {
protected:
    InfoPanelTest() { window->resize(800, 600); }

    // A 16-second tone, with `lyrics` beside it (UTF-8 with a byte-order mark) unless empty.
    QString song(const QString& name, const QString& lyrics = {})
    {
        const QString path = home.file(name + QStringLiteral(".wav"));
        EXPECT_TRUE(makeAudio(path, QStringLiteral("sine=frequency=440:duration=16"),
                              {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}));
        if (!lyrics.isEmpty()) {
            EXPECT_TRUE(writeBytes(home.file(name + QStringLiteral(".lrc")), "\xEF\xBB\xBF" + lyrics.toUtf8()));
        }
        return path;
    }

    // Plays a file from the active playlist and waits until it is open.
    void play(const QString& file)
    {
        PlaylistModel& list = *playlists.Active();
        list.AddFile(file, QFileInfo(file).completeBaseName(), {}, {}, {}, {}, 16, 1, 0, 0, 0, 0, 0);
        list.setPlaying(list.ListCount() - 1);
        QSignalSpy opened(player.get(), &engine::Player::opened);
        player->nPlaySoung(list);
        ASSERT_TRUE(opened.wait(30000));
        playedMs = 0;
    }

    // Plays on to `ms` into the song, then the song clock ticks.
    void tickAt(int ms)
    {
        engine::renderManual(*library, timeline, ms - playedMs, nullptr);
        playedMs = ms;
        player->tick();
    }

    // The three lines as assistive technologies read them.
    QStringList lines() const
    {
        QStringList texts;
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* line = QAccessible::queryAccessibleInterface(window->lyrics().line(i));
            texts << (line && line->textInterface() ? line->textInterface()->text(0, -1) : QStringLiteral("?"));
        }
        return texts;
    }

    void chooseOffset(const QString& item)
    {
        LyricLine* current = window->lyrics().line(1);
        sendMouse(current, QEvent::MouseButtonPress, current->rect().center(), Qt::RightButton, Qt::RightButton);
        QMenu* menu = window->lyrics().offsetMenu();
        ASSERT_TRUE(menu);
        QStringList items;
        for (QAction* action : menu->actions())
            items << action->text();
        ASSERT_EQ(items, (QStringList{QStringLiteral("延遲半秒"), QStringLiteral("提前半秒")}));
        for (QAction* action : menu->actions()) {
            if (action->text() == item) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        }
        EXPECT_FALSE(window->lyrics().offsetMenu());
    }

    int playedMs = 0;
};

TEST_F(InfoPanelTest, TheLinesFollowTheClockOfThePlayingSong)
{
    play(song(QStringLiteral("a"), QStringLiteral("[00:05.00]五秒的歌詞\r\n[00:09.50]九秒半的歌詞\r\n[00:14.00]十四秒的歌詞\r\n")));
    ASSERT_TRUE(part("picInfo")->isVisible());
    EXPECT_EQ(part("picTab")->y(), 29 + 66);  // the tab strip moved down by the panel
    EXPECT_EQ(window->lyrics().line(1)->width(), window->width());
    // The display title of the song reaches the tray tip.
    EXPECT_EQ(window->tray().tip(), QStringLiteral("Sonelle Ver 1.31.0.4 Beta\r\na"));

    tickAt(4200);
    EXPECT_EQ(lines(), QStringList({{}, {}, {}}));  // before the first line: nothing
    tickAt(9900);
    EXPECT_EQ(lines(), (QStringList{QStringLiteral(" 五秒的歌詞"), QStringLiteral(" 九秒半的歌詞"), QStringLiteral(" 十四秒的歌詞")}));
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(window->lyrics().line(1));
    EXPECT_EQ(current->text(QAccessible::Name), QStringLiteral(" 九秒半的歌詞"));
    EXPECT_EQ(current->role(), QAccessible::StaticText);

    // What is drawn: the current line near white on black, its neighbours in their greys.
    const auto brightest = [this](int index) {
        const QImage box = window->lyrics().line(index)->grab().toImage();
        int best = 0;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x)
                best = std::max(best, qGray(box.pixel(x, y)));
        return best;
    };
    EXPECT_EQ(brightest(0), 0x40);
    EXPECT_GE(brightest(1), 0xC0);
    EXPECT_EQ(brightest(2), 0x80);

    // Paused, the same lines stay; a stop hides the panel and the tab strip moves back up.
    player->PausePlayback();
    engine::renderManual(*library, timeline, 600, nullptr);
    EXPECT_EQ(lines()[1], QStringLiteral(" 九秒半的歌詞"));
    player->StopPlayback(false);
    EXPECT_FALSE(part("picInfo")->isVisible());
    EXPECT_EQ(part("picTab")->y(), 29);
}

TEST_F(InfoPanelTest, HalfASecondLaterTwiceShowsTheTenSecondLineAtEleven)
{
    // With and without a fraction in the time tag.
    for (const QString& tag : {QStringLiteral("[00:10.00]"), QStringLiteral("[00:10]")}) {
        SCOPED_TRACE(tag.toStdString());
        play(song(QStringLiteral("offset%1").arg(tag.size()), QStringLiteral("[00:05.00]前一句\n") + tag + QStringLiteral("十秒\n")));
        EXPECT_EQ(player->LyricOffset(), 0);
        chooseOffset(QStringLiteral("延遲半秒"));
        chooseOffset(QStringLiteral("延遲半秒"));
        EXPECT_EQ(player->LyricOffset(), -1000);
        tickAt(10900);
        EXPECT_EQ(lines()[1], QStringLiteral(" 前一句"));
        tickAt(11100);
        EXPECT_EQ(lines()[1], QStringLiteral(" 十秒"));
        chooseOffset(QStringLiteral("提前半秒"));
        EXPECT_EQ(player->LyricOffset(), -500);
    }
}

TEST_F(InfoPanelTest, ASongWithoutLyricsHidesThePanel)
{
    play(song(QStringLiteral("with"), QStringLiteral("[00:01.00]第一句\n[00:02.00]第二句\n")));
    tickAt(1500);
    EXPECT_EQ(lines()[1], QStringLiteral(" 第一句"));
    ASSERT_TRUE(part("picInfo")->isVisible());

    play(song(QStringLiteral("without")));
    EXPECT_FALSE(part("picInfo")->isVisible());
    EXPECT_EQ(part("picTab")->y(), 29);
    EXPECT_EQ(lines(), QStringList({{}, {}, {}}));

    // Lyrics files that are no lyrics: binary, huge lines, an unknown encoding. The song
    // plays and nothing but the lines' texts is at stake.
    QByteArray binary;
    for (int i = 0; i < 100000; ++i)
        binary += char((i * 131) % 256);
    const QString noise = song(QStringLiteral("noise"));
    ASSERT_TRUE(writeBytes(home.file(QStringLiteral("noise.lrc")), binary + "]" + QByteArray(200000, ']')));
    play(noise);
    tickAt(3000);
    EXPECT_TRUE(player->LyricsShown());
    EXPECT_NE(library->channelIsActive(player->state().Channel), audio::Activity::Stopped);
}

}  // namespace
