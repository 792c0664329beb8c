#include "ui/main/tray_room.h"

#include "core/app_title.h"
#include "engine/player.h"
#include "ui/controls/cls_popup_menu.h"
#include "ui/main/toolbar_icons.h"

#include <QSystemTrayIcon>
#include <QWidget>

#include <array>

namespace sonelle {

namespace {

// Toolbar command numbers of the menu ids kStopItem .. kRandomItem, in order: stop,
// pause, play, previous, next, random.
constexpr std::array<engine::Command, 6> kTransportCommands = {
    engine::Command::Stop, engine::Command::Pause, engine::Command::Play,
    engine::Command::Previous, engine::Command::Next, engine::Command::Random};

constexpr int kVolumePerItem = 10;  // percent between neighbouring volume items

}  // namespace

TrayRoom::TrayRoom(QWidget* window, engine::Player& player, QObject* parent)
    : QObject(parent), m_window(window), m_player(player)
{
    // The icon is the window's; a window without one gets ours, so the tray never
    // shows an empty place.
    if (window && window->windowIcon().isNull())
        window->setWindowIcon(appIcon());
    m_icon.IconTip(QString::fromUtf8(kAppTitle));
    m_icon.IconInit(window);
    connect(&player, &engine::Player::trayTipChanged, &m_icon, &clsNotifyIcon::IconTip);
    connect(&m_icon, &clsNotifyIcon::LButtonDown, this, [this] {
        if (switchTray)
            switchTray();
    });
    connect(&m_icon, &clsNotifyIcon::RButtonDown, this, &TrayRoom::trackMenu);
}

TrayRoom::~TrayRoom() = default;

void TrayRoom::show()
{
    m_icon.IconAdd();
}

void TrayRoom::hide()
{
    m_icon.IconDelete();
}

bool TrayRoom::shown() const
{
    return m_icon.isShown();
}

bool TrayRoom::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString TrayRoom::tip() const
{
    return m_icon.tip();
}

void TrayRoom::buildMenu(clsPopupMenu& menu) const
{
    menu.CreateSubmenu(QStringLiteral("設定音量"));
    for (int id = kVolumeFirst; id <= kVolumeLast; ++id)
        menu.AddSubmenuItem(QStringLiteral("%1 %").arg((id - kVolumeFirst) * kVolumePerItem), clsPopupMenu::kString, id);
    menu.AddSubmenuItem({}, clsPopupMenu::kSeparator, 0);
    if (m_player.Muted())
        menu.AddSubmenuItem(QStringLiteral("解除靜音"), clsPopupMenu::kChecked, kMuteItem);
    else
        menu.AddSubmenuItem(QStringLiteral("靜音"), clsPopupMenu::kString, kMuteItem);
    const int step = m_player.VolumeStep();
    const int marked = step >= 1 && step <= kVolumeLast ? step - 1 : -1;
    menu.CheckRadioItem(0, kVolumeLast - kVolumeFirst, marked);

    menu.AddMenuItem(QStringLiteral("停止"), clsPopupMenu::kString, kStopItem);
    menu.AddMenuItem(QStringLiteral("暫停"), clsPopupMenu::kString, kStopItem + 1);
    menu.AddMenuItem(QStringLiteral("播放"), clsPopupMenu::kString, kStopItem + 2);
    menu.AddMenuItem(QStringLiteral("上一首"), clsPopupMenu::kString, kStopItem + 3);
    menu.AddMenuItem(QStringLiteral("下一首"), clsPopupMenu::kString, kStopItem + 4);
    menu.AddMenuItem(QStringLiteral("隨機"), clsPopupMenu::kString, kRandomItem);
    menu.AddMenuItem({}, clsPopupMenu::kSeparator, 0);
    menu.AddMenuItem(QStringLiteral("顯示視窗"), clsPopupMenu::kString, kShowWindowItem);
    menu.AddMenuItem(QStringLiteral("結束"), clsPopupMenu::kString, kQuitItem);
}

void TrayRoom::runChoice(int id)
{
    if (id >= kVolumeFirst && id <= kVolumeLast) {
        m_player.SetVolume((id - kVolumeFirst) * kVolumePerItem);
    } else if (id == kMuteItem) {
        m_player.SetMute(m_player.Muted() ? engine::MuteButton::Unmute : engine::MuteButton::Mute);
    } else if (id >= kStopItem && id <= kRandomItem) {
        if (runCommand)
            runCommand(int(kTransportCommands[size_t(id - kStopItem)]));
    } else if (id == kShowWindowItem) {
        if (switchTray)
            switchTray();
    } else if (id == kQuitItem) {
        if (quit)
            quit();
    }
}

void TrayRoom::trackMenu()
{
    if (m_tracking)
        return;
    // Forward first, so that a click elsewhere closes the menu. A window hidden to the
    // tray stays hidden.
    QWidget* owner = m_window && m_window->isVisible() ? m_window.data() : nullptr;
    if (owner)
        owner->raise();
    clsPopupMenu menu;
    buildMenu(menu);
    m_tracking = true;
    const QPointer<TrayRoom> alive(this);
    const int id = menu.TrackMenu(owner);
    if (!alive)
        return;  // the room ended while its menu was open (the program quit meanwhile)
    m_tracking = false;
    runChoice(id);
}

}  // namespace sonelle
