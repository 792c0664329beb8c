#include "ui/main/frm_main.h"

#include "core/app_title.h"
#include "core/settings_store.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace sonelle {
namespace {

// The smallest size the main window can be given, in twips.
constexpr QSize kMinimumTwips(9000, 6100);

QSize pixelsFromTwips(QSize twips)
{
    return {sonelle::pixelsFromTwips(twips.width()), sonelle::pixelsFromTwips(twips.height())};
}

QSize twipsFromPixels(QSize pixels)
{
    return {sonelle::twipsFromPixels(pixels.width()), sonelle::twipsFromPixels(pixels.height())};
}

}  // namespace

frmMain::frmMain(Session& session, SettingsStore& settings, ShowRequest showRequest, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_settings(settings), m_showRequest(showRequest)
{
}

void frmMain::Form_Load()
{
    setWindowTitle(QString::fromUtf8(kAppTitle));
    setCentralWidget(new QWidget(this));
    restorePlacement();
    setMinimumSize(pixelsFromTwips(kMinimumTwips));
}

void frmMain::restorePlacement()
{
    const StoredPlacement stored = readPlacement(m_settings);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenTwips = screen ? twipsFromPixels(screen->size()) : QSize();
    const QPoint position = restoredPosition(stored.left, stored.top, screenTwips, twipsFromPixels(size()));
    move(sonelle::pixelsFromTwips(position.x()), sonelle::pixelsFromTwips(position.y()));

    QSize restored = size();
    if (stored.width > 0)
        restored.setWidth(sonelle::pixelsFromTwips(stored.width));
    if (stored.height > 0)
        restored.setHeight(sonelle::pixelsFromTwips(stored.height));
    resize(restored);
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
}

int frmMain::currentState() const
{
    if (isMinimized())
        return kStateMinimized;
    if (isMaximized())
        return kStateMaximized;
    return kStateNormal;
}

void frmMain::savePlacementNow()
{
    savePlacement(m_settings, currentState(),
                  QPoint(twipsFromPixels(pos().x()), twipsFromPixels(pos().y())), twipsFromPixels(size()));
}

void frmMain::closeEvent(QCloseEvent* event)
{
    if (!m_session.QuitRequested && hideToTray && hideToTray()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void frmMain::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    savePlacementNow();
    // What the unload saved is on disk before the window goes, whatever ends the process
    // next.
    m_settings.flush();
}

}  // namespace sonelle
