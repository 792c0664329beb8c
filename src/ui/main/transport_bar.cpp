/*
 * Connects the toolbar, mute bar and two sliders to the player in both directions. Clicks on the
 * toolbar go to the command dispatcher, while the mute buttons and sliders call the player
 * directly. The player's signals come back through bindPlayer() and set which buttons show and
 * where the sliders stand, so the controls display what the player reports. Each control lives in
 * a box of the window, and place() positions those boxes.
 */
#include "ui/main/transport_bar.h"

#include "engine/player.h"
#include "ui/main/command_dispatcher.h"
#include "ui/main/main_layout.h"
#include "ui/main/picture_box.h"
#include "ui/main/toolbar_icons.h"

#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace sonelle {
namespace {

// The image selects a cell of the strip: 8 for the first button is the cell starting at 8 × 22 =
// 176 px.
struct ButtonSpec {
    const char* text;  // UTF-8
    int image;         // in the toolbar strip; -1 for a separator
};

// The toolbar's buttons in order; a button's number is its position counted from 1.
constexpr ButtonSpec kToolbarButtons[] = {
    {"開啟", 8},  {nullptr, -1},  {"播放", 0},       {"暫停", 1},       {"停止", 2},
    {"上一首", 3}, {"下一首", 4},   {"亂數播放", 5},   {nullptr, -1},    {"播放模式", 12},
    {"音場均衡器", 7}, {"選項", 10}, {nullptr, -1},    {"離開", 11},
};

// Qt's overflow button of a toolbar, named for assistive technologies.
void nameOverflowButton(QToolBar* toolbar)
{
    // The lookup uses Qt's internal object name; when no such child is found, the name is simply
    // not set.
    if (auto* more = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("更多"));
}

}  // namespace

TransportBar::TransportBar(QWidget* window, engine::Player& player, CommandDispatcher& commands, QObject* parent)
    : QObject(parent),
      m_player(player),
      m_commands(commands),
      m_picToolbar(makePictureBox(window, "picToolbar", QStringLiteral("工具列"))),
      m_picSliderH(makePictureBox(window, "picSliderH", QStringLiteral("播放位置"))),
      m_picToolMutebar(makePictureBox(window, "picToolMutebar", QStringLiteral("靜音"))),
      m_picSliderVolH(makePictureBox(window, "picSliderVolH", QStringLiteral("音量")))
{
    // The controls are built before the player is bound, because the signal handlers use them. A
    // signal emitted before bindPlayer() has no effect here.
    buildToolbar();
    buildMuteBar();
    buildSliders();
    bindPlayer();
}

TransportBar::~TransportBar() = default;

void TransportBar::buildToolbar()
{
    m_toolBar.setTargetPictureBox(m_picToolbar);
    m_toolBar.Create(kToolbarImageSize);
    m_toolBar.AddBitmap(toolbarStrip(), Qt::white);
    for (const ButtonSpec& button : kToolbarButtons) {
        // The null text marks a separator; its image of -1 is never passed on.
        if (button.text)
            m_toolBar.AddButton(QString::fromUtf8(button.text), button.image);
        else
            m_toolBar.AddButton(QString(), 0, clsToolbar::kSeparator);
    }
    m_toolBar.hwnd()->setAccessibleName(QStringLiteral("工具列"));
    nameOverflowButton(m_toolBar.hwnd());
    // Play and pause take turns: play shows first, and playShownChanged swaps them.
    m_toolBar.setVisible(CommandDispatcher::kPause, false);
    connect(&m_toolBar, &clsToolbar::ButtonClick, &m_commands, &CommandDispatcher::ToolBar_ButtonClick);
    // The stored function captures this bar, so it may be called only while the bar exists.
    m_commands.buttonWidget = [this](int button) { return m_toolBar.buttonWidget(button); };
}

void TransportBar::buildMuteBar()
{
    m_muteBar.setTargetPictureBox(m_picToolMutebar);
    m_muteBar.Create(kToolbarImageSize);
    m_muteBar.AddBitmap(muteStrip(), Qt::white);
    m_muteBar.AddButton(QStringLiteral("靜音"), 0);
    m_muteBar.AddButton(QStringLiteral("解除靜音"), 1);
    m_muteBar.setVisible(int(engine::MuteButton::Unmute), false);
    m_muteBar.hwnd()->setAccessibleName(QStringLiteral("靜音"));
    nameOverflowButton(m_muteBar.hwnd());
    // The button number is cast straight to MuteButton, so the enum's values must match the order
    // in which the two buttons were added.
    connect(&m_muteBar, &clsToolbar::ButtonClick, this,
            [this](int button) { m_player.SetMute(engine::MuteButton(button)); });
}

void TransportBar::buildSliders()
{
    m_position.setTargetPictureBox(m_picSliderH);
    m_position.Create();
    m_position.setMin(0);
    // A stand-by range of 0 to 1 on a disabled slider, until the player sends the real range and
    // enables it.
    m_position.setMax(1);
    m_position.setPageSize(10);
    m_position.setEnabled(false);
    m_position.hwnd()->setAccessibleName(QStringLiteral("播放位置"));
    connect(&m_position, &clsTrackBar::HScroll, this, [this] { m_player.SeekTo(m_position.Value()); });

    // No starting value is set here; volumeChanged supplies it.
    m_volume.setTargetPictureBox(m_picSliderVolH);
    m_volume.Create();
    m_volume.setMin(0);
    m_volume.setMax(100);
    m_volume.setPageSize(5);
    m_volume.hwnd()->setAccessibleName(QStringLiteral("音量"));
    connect(&m_volume, &clsTrackBar::HScroll, this, [this] { m_player.SetVolume(m_volume.Value()); });
}

void TransportBar::bindPlayer()
{
    using engine::Player;
    // With this bar as the context object, Qt drops these connections when the bar is destroyed,
    // so no handler runs on a dead one.
    connect(&m_player, &Player::playShownChanged, this, [this](bool playShown) {
        m_toolBar.setVisible(CommandDispatcher::kPlay, playShown);
        m_toolBar.setVisible(CommandDispatcher::kPause, !playShown);
    });
    connect(&m_player, &Player::positionRangeChanged, this, [this](int minimum, int maximum) {
        m_position.setMin(minimum);
        m_position.setMax(maximum);
    });
    connect(&m_player, &Player::positionChanged, this, [this](int seconds) { m_position.setValue(seconds); });
    connect(&m_player, &Player::positionEnabledChanged, this,
            [this](bool enabled) { m_position.setEnabled(enabled); });
    connect(&m_player, &Player::volumeChanged, this, [this](int volume) { m_volume.setValue(volume); });
    connect(&m_player, &Player::mutedChanged, this, [this](bool muted) {
        // Exactly one of the two buttons is left visible: muted hides the mute button and shows
        // the unmute one.
        m_muteBar.setVisible(int(engine::MuteButton::Mute), !muted);
        m_muteBar.setVisible(int(engine::MuteButton::Unmute), muted);
    });
}

void TransportBar::place(const MainLayout& layout)
{
    // The rectangles are in the coordinates of the window, the boxes' parent.
    m_picToolbar->setGeometry(layout.picToolbar);
    m_picSliderH->setGeometry(layout.picSliderH);
    m_picToolMutebar->setGeometry(layout.picToolMutebar);
    m_picSliderVolH->setGeometry(layout.picSliderVolH);
}

}  // namespace sonelle
