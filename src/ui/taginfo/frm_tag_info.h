#pragma once

#include "tags/tag_fields.h"
#include "tags/tag_writer.h"
#include "ui/controls/cls_control.h"
#include "ui/controls/cls_tab_strip.h"
#include "ui/controls/fixed_dialog.h"

#include <QStringList>

#include <functional>

namespace sonelle {

class SettingsStore;

// The tag editor: the tags of one or more audio files, one file at a time, stepped
// through with "上一首" and "下一首". Reading and saving a file run on a worker; the
// window shows the fields when they have been read (loaded()) and reports a save when it
// has ended (saveEnded()). The chosen write type is kept in TagWriteType. A window is
// made for one opening and deletes itself when closed. UI thread only.
class FrmTagInfo : public FixedDialog {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 8190;
    static constexpr int kHeightTwips = 7275;

    // `settings` outlives the window; `filesInPlay` gives the files the player holds
    // open now (they cannot be saved).
    FrmTagInfo(SettingsStore& settings, std::function<QStringList()> filesInPlay, QWidget* owner = nullptr);
    ~FrmTagInfo() override;

    // The opening from a song menu: lists the files (existing whole files, as the menu
    // chose them), selects the first, loads it and shows the window modally. False, and
    // nothing shown, for an empty list.
    bool open(const QStringList& files);
    // Loads the current file (the selected row of ListTagInfo) into the boxes.
    void LoadMe();

    // The fields as the boxes hold them now.
    TagFields fieldsFromBoxes() const;
    QString currentFile() const;

    clsControl& ListTagInfo() { return m_list; }
    clsControl& cmdPrev() { return m_cmdPrev; }
    clsControl& cmdNext() { return m_cmdNext; }
    clsControl& cmdSave() { return m_cmdSave; }
    clsControl& cmdClose() { return m_cmdClose; }
    clsControl& cmdFolder() { return m_cmdFolder; }
    clsControl& writeType() { return m_cboWriteType; }
    clsControl& lblWriteType() { return m_lblWriteType; }
    clsControl& genre() { return m_cboGenre; }
    clsControl& fileBox() { return m_txtFile; }
    clsTabStrip& tabs() { return m_tabs; }
    QWidget* PicID3() const { return m_picID3; }
    QWidget* lyricsPanel() const { return m_picLyrics; }
    // The edit box of a field: Title, Artist, Album, AlbumArtist, Year, Comment, Track,
    // Lyrics (the genre has its own box).
    clsControl& box(QString TagFields::*field);

    // The message of a failed save; a message box captioned with the title unless a
    // test sets another.
    std::function<void(const QString& text)> inform;
    // "瀏 覽": shows a file in its folder; the desktop's file manager unless set.
    std::function<void(const QString& file)> showInFolder;

signals:
    // The fields of the current file are in the boxes.
    void loaded();
    // A save has ended (its message, if any, has been shown).
    void saveEnded(const TagSaveResult& result);
    // The window was closed: the write type is stored, the window goes.
    void closed();

protected:
    void reject() override;

private:
    void Form_Load();
    void buildTagPanel();
    void showFields(const TagFields& fields);
    void enableByExtension(const QString& file);
    void cmdNext_Click();
    void cmdPrev_Click();
    void cmdSave_Click();
    void cmdFolder_Click();
    void TabStrip_Click();
    void Form_Unload();

    SettingsStore& m_settings;
    std::function<QStringList()> m_filesInPlay;
    bool m_unloaded = false;
    int m_loadGeneration = 0;  // the read whose answer is still wanted
    bool m_saving = false;

    QWidget* m_picTab = nullptr;
    QWidget* m_picID3 = nullptr;
    QWidget* m_picLyrics = nullptr;
    clsTabStrip m_tabs;
    clsControl m_lblFile;
    clsControl m_txtFile;
    clsControl m_cmdFolder;
    clsControl m_txtTitle;
    clsControl m_txtArtist;
    clsControl m_txtAlbum;
    clsControl m_txtAlbumArtist;
    clsControl m_txtComment;
    clsControl m_txtTrack;
    clsControl m_cboGenre;
    clsControl m_txtYear;
    clsControl m_txtLyrics;
    clsControl m_cmdPrev;
    clsControl m_cmdNext;
    clsControl m_lblWriteType;
    clsControl m_cboWriteType;
    clsControl m_cmdSave;
    clsControl m_cmdClose;
    clsControl m_list;
};

}  // namespace sonelle
