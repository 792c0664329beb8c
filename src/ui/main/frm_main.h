#pragma once

#include "core/startup.h"
#include "core/window_placement.h"

#include <QMainWindow>

#include <functional>

namespace sonelle {

class SettingsStore;

// The main window. It lays out the player's pieces and routes commands between them;
// the pieces themselves live in their own folders.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // `settings` is the one settings store; it outlives the window.
    frmMain(Session& session, SettingsStore& settings, ShowRequest showRequest, QWidget* parent = nullptr);

    // Builds the window and restores its placement; then the caller shows it with
    // showStored(), which applies the restored state.
    void Form_Load();
    void showStored();

    // Hides the window to the tray instead of quitting; returns false when there is
    // no tray icon to come back from (the window then closes for good).
    std::function<bool()> hideToTray;

    bool QuitRequested() const { return m_session.QuitRequested; }
    void setQuitRequested(bool quit) { m_session.QuitRequested = quit; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Unload();
    void restorePlacement();
    void savePlacementNow();
    int currentState() const;

    Session& m_session;
    SettingsStore& m_settings;
    ShowRequest m_showRequest;
    int m_restoredState = kStateNormal;
    bool m_unloaded = false;
};

}  // namespace sonelle
