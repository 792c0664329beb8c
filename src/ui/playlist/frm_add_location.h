#pragma once

#include "ui/controls/cls_control.h"

#include <QDialog>
#include <QString>

namespace sonelle {

class PlaylistCollection;
class SettingsStore;

// The one-line input dialog on the active playlist, in three modes: 1 adds a stream
// address (with the history of the last ten addresses kept in [URLHistory] of the
// settings), 2 searches the playlist, 3 renames it. Modal to its owner's window without a
// loop of its own: LoadMe shows it and returns; it deletes itself once closed. UI thread
// only.
class FrmAddLocation : public QDialog {
    Q_OBJECT
public:
    enum Mode { kAddress = 1, kSearch = 2, kRename = 3 };
    // Addresses kept in the history, keys "0" .. "9".
    static constexpr int kHistoryEntries = 10;
    // A new playlist name keeps this many characters.
    static constexpr int kNameChars = 22;

    // `playlists` and `settings` outlive the dialog; `settings` may be null (no history).
    FrmAddLocation(PlaylistCollection& playlists, SettingsStore* settings, QWidget* owner);
    ~FrmAddLocation() override;

    // Builds the controls for mode `lEdit` (1..3), fills them and shows the dialog modal
    // to the owner's window.
    void LoadMe(int lEdit);
    int mode() const { return m_mode; }

    // The controls, for the window's users and its tests.
    clsControl& input() { return m_input; }
    clsControl& prompt() { return m_prompt; }
    clsControl& okButton() { return m_ok; }
    clsControl& cancelButton() { return m_cancel; }

    // The two buttons: OK does the mode's work and closes (an empty input does nothing);
    // Close only closes.
    void cmdOK_Click();
    void cmdCancel_Click();

signals:
    // Mode 2: the text to search the active playlist for.
    void searched(const QString& text);

protected:
    // Every way of closing ends here: Form_Unload.
    void done(int result) override;

private:
    void Form_Unload();
    QWidget* makeHost(const char* name, int x, int y, int width, int height);
    void readHistory();
    void writeHistory(const QString& typed);

    PlaylistCollection& m_playlists;
    SettingsStore* m_settings;
    int m_mode = 0;
    bool m_unloaded = false;
    clsControl m_prompt;
    clsControl m_input;
    clsControl m_ok;
    clsControl m_cancel;
};

// The first `count` characters of a text, one less when the cut would split a surrogate
// pair.
QString leftWhole(const QString& text, int count);

}  // namespace sonelle
