// The song popup: its place, its fades and its timer on the manual clock, and the room
// that shows it (with its cover) for the songs the player starts.

#include "cover/cover_lookup.h"
#include "engine/manual_render.h"
#include "support/audio_fixtures.h"
#include "support/files.h"
#include "ui/popup/frm_song_info.h"
#include "ui/popup/song_info_room.h"
#include "ui_player.h"
#include "widget_input.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>

using namespace sonelle;
using namespace sonelle::testing;

namespace {

using Popup = frmSongInfo;

// The alpha the popup has at each of `times` (ms after now), stepping the clock there.
std::vector<int> alphasAt(engine::ManualTimeline& timeline, const Popup& popup, const std::vector<int>& times)
{
    std::vector<int> alphas;
    const std::int64_t start = timeline.nowMs();
    for (int at : times) {
        timeline.advance(start + at - timeline.nowMs());
        alphas.push_back(popup.alpha());
    }
    return alphas;
}

TEST(SongPopup, SitsInTheCornerOfTheAvailableAreaWithoutTakingTheFocus)
{
    engine::ManualTimeline timeline;
    Popup popup(timeline);
    popup.Form_Load();
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(popup.alpha(), 0);
    // 305 x 215, taller by what three lines of Han text need beyond the 40 px under the
    // picture.
    const int block = popup.textBlockHeight();
    EXPECT_GE(block, 40);
    EXPECT_GE(block, QFontMetrics(popup.font())
                         .boundingRect(QRect(0, 0, 305, 1000), Qt::AlignHCenter, QStringLiteral("歌名\n歌手\n專輯"))
                         .height() + 2);  // clear of the one-pixel border
    EXPECT_EQ(popup.size(), QSize(305, 215 - 40 + block));

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // 10 twips from the right edge and from the bottom of the area left by the taskbar.
    EXPECT_EQ(popup.pos(), QPoint(available.right() + 1 - 1 - 305, available.bottom() + 1 - 1 - popup.height()));
    EXPECT_EQ(Popup::cornerOf(QRect(0, 0, 1280, 984)), QPoint(1280 - 1 - 305, 984 - 1 - 215));

    QWidget owner;
    owner.show();
    owner.activateWindow();
    QApplication::setActiveWindow(&owner);
    popup.FormTime(QStringLiteral("歌名\r\n歌手\r\n專輯"));
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(popup.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // A tool-tip window: no taskbar entry, no frame to move it by.
    EXPECT_EQ(popup.windowType(), Qt::ToolTip);
    EXPECT_EQ(QApplication::activeWindow(), &owner);
    EXPECT_EQ(popup.findChild<QWidget*>(QStringLiteral("picMain"))->geometry(), QRect(65, 4, 170, 170));
}

TEST(SongPopup, FadesInAndOutInThirtyMillisecondSteps)
{
    engine::ManualTimeline timeline;
    Popup popup(timeline);
    popup.Form_Load();
    QSignalSpy fadedOut(&popup, &Popup::fadedOut);
    popup.setPicture(QImage(10, 10, QImage::Format_RGB32));
    popup.FormTime(QStringLiteral("歌名\r\n歌手\r\n專輯"));
    EXPECT_EQ(popup.text(), QStringLiteral("歌名\r\n歌手\r\n專輯"));
    EXPECT_EQ(popup.countdown(), 2);
    EXPECT_TRUE(popup.timerEnabled());

    // In: 0, 40 … 240 a step each 30 ms, then 255.
    EXPECT_EQ(alphasAt(timeline, popup, {0, 29, 30, 60, 90, 120, 150, 180, 209, 210, 1999}),
              (std::vector<int>{0, 0, 40, 80, 120, 160, 200, 240, 240, 255, 255}));
    // The first tick of the 2-second timer only counts down.
    timeline.advance(1);
    EXPECT_EQ(popup.countdown(), 1);
    EXPECT_TRUE(popup.isVisible());
    // The second starts the fade out: 200 … 0, then hidden, the picture cleared.
    EXPECT_EQ(alphasAt(timeline, popup, {1999, 2000, 2030, 2060, 2090, 2120, 2150, 2179}),
              (std::vector<int>{255, 200, 160, 120, 80, 40, 0, 0}));
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(fadedOut.isEmpty());
    timeline.advance(1);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(fadedOut.size(), 1);
    EXPECT_TRUE(popup.picture().isNull());
    EXPECT_FALSE(popup.timerEnabled());
    EXPECT_EQ(timeline.nextDueMs(), -1);  // nothing left running
}

TEST(SongPopup, ANewSongRestartsItWithItsText)
{
    engine::ManualTimeline timeline;
    Popup popup(timeline);
    popup.Form_Load();
    popup.FormTime(QStringLiteral("第一首"));
    timeline.advance(900);
    EXPECT_EQ(popup.alpha(), 255);
    popup.FormTime(QStringLiteral("第二首"));
    EXPECT_EQ(popup.text(), QStringLiteral("第二首"));
    EXPECT_EQ(popup.alpha(), 0);  // faded in again from the start
    timeline.advance(210);
    EXPECT_EQ(popup.alpha(), 255);
    // Still there when the first song's fade would have ended, gone two ticks after the second.
    timeline.advance(4180 - 210 - 900 + 10);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.alpha(), 255);
    timeline.advance(900 + 4180 - timeline.nowMs() - 1);
    EXPECT_TRUE(popup.isVisible());
    timeline.advance(1);
    EXPECT_FALSE(popup.isVisible());
}

QByteArray redJpeg()
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

struct PopupRoom {
    explicit PopupRoom(int picture) : rig(settings())
    {
        room = std::make_unique<SongInfoRoom>(*rig.player, SongInfoSettings{picture, {}, {}}, &rig.timeline);
        room->popup().Form_Load();
        rig.player->setActivePlaylist(&list);
    }
    static engine::PlayerSettings settings()
    {
        engine::PlayerSettings s;
        s.SavedVolume = 100;
        return s;
    }
    void play(const QString& file, const QString& title)
    {
        list.AddFile(file, title, QStringLiteral("歌手"), QStringLiteral("專輯"), {}, {}, 4, 1, 0, 0, 0, 0, 0);
        list.setPlaying(list.ListCount() - 1);
        QSignalSpy opened(rig.player.get(), &engine::Player::opened);
        rig.player->nPlaySoung(list);
        ASSERT_TRUE(opened.wait(30000));
    }
    UiPlayer rig;
    PlaylistModel list;
    std::unique_ptr<SongInfoRoom> room;
};

TEST(SongPopupRoom, ShowsEachSongWithItsCoverAndNeverWithPictureOff)
{
    TempHome music;
    const QString first = music.file(QStringLiteral("a.wav"));
    ASSERT_TRUE(makeAudio(first, QStringLiteral("sine=frequency=440:duration=4"), {QStringLiteral("-ac"), QStringLiteral("2")}));
    ASSERT_TRUE(writeBytes(music.file(QStringLiteral("cover.jpg")), redJpeg()));

    {
        PopupRoom off(0);
        off.play(first, QStringLiteral("第一首"));
        EXPECT_FALSE(off.room->popup().isVisible());
        EXPECT_FALSE(off.room->covers().busy());
        EXPECT_EQ(off.room->covers().ticket(), 0u);
    }

    PopupRoom on(1);
    QSignalSpy found(&on.room->covers(), &CoverLookup::finished);
    on.play(first, QStringLiteral("第一首"));
    Popup& popup = on.room->popup();
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.text(), QStringLiteral("第一首\r\n歌手\r\n專輯"));
    if (found.isEmpty()) {
        ASSERT_TRUE(found.wait(30000));
    }
    EXPECT_EQ(on.room->covers().current().file, music.file(QStringLiteral("cover.jpg")));
    ASSERT_FALSE(popup.picture().isNull());
    EXPECT_EQ(popup.picture().size(), QSize(170, 170));

    // A second song within a second: its text, and the popup stays two ticks after it.
    on.rig.timeline.advance(500);
    on.play(first, QStringLiteral("第二首"));
    EXPECT_EQ(popup.text(), QStringLiteral("第二首\r\n歌手\r\n專輯"));
    EXPECT_EQ(popup.alpha(), 0);
    const std::int64_t second = on.rig.timeline.nowMs();
    on.rig.timeline.advance(4179);
    EXPECT_TRUE(popup.isVisible());
    on.rig.timeline.advance(second + 4180 - on.rig.timeline.nowMs());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_TRUE(popup.picture().isNull());
}

}  // namespace
