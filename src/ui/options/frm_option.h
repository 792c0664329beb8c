#pragma once

#include "ui/controls/cls_list_view.h"

#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace sonelle {

class HotKeyEdit;
class HotKeyRegistrar;
class SettingsStore;
struct AppSettings;

// The options window: the six on/off options, each written to its settings key the
// moment it is clicked, and the editor of the 22 hotkeys, whose codes are written by
// "儲 存" and put back to the defaults by "還 原". Fixed size, without caption text or
// window buttons; shown modal to the main window without a loop of its own. UI thread
// only.
class frmOption : public QDialog {
    Q_OBJECT
public:
    // Everything handed in outlives the window; `options` is the record the player
    // reads its options from, kept in step with the file.
    frmOption(SettingsStore& settings, AppSettings& options, HotKeyRegistrar& hotKeys, QWidget* owner = nullptr);
    ~frmOption() override;

    // Empties the list and fills it from HotKey1 .. HotKey22 (missing or out of range: 0,
    // no key), then selects row 0.
    void FillHotKeyList();

    clsListView& hotKeyList() { return m_list; }
    HotKeyEdit& keyEditor() { return *m_editor; }

signals:
    // An option was clicked: its settings key and its new value (1 or 0), already stored
    // and written. The main window passes on the ones that change what runs.
    void optionChanged(const QString& key, int value);

private:
    struct Option {
        const char* box;      // object name
        const char16_t* text;
        const char* section;
        const char* key;
        int AppSettings::*field;
    };
    static const std::array<Option, 6> kOptions;

    void buildOptions(QWidget* panel);
    void buildHotKeys(QWidget* panel);
    void Option_Click(int index);
    // Ticks box `index` as its value in the record stands, raising no click.
    void showOption(int index);
    void List_ItemChanged(int row);
    void cmdSave_Click();
    void cmdDefault_Click();
    void writeNow();

    SettingsStore& m_settings;
    AppSettings& m_options;
    HotKeyRegistrar& m_hotKeys;
    QTabWidget* m_tab;
    std::array<QCheckBox*, 6> m_boxes{};
    bool m_showingOption = false;  // set while showOption puts a box's tick right
    clsListView m_list;
    HotKeyEdit* m_editor;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdDefault;
    QPushButton* m_cmdCancel;
};

}  // namespace sonelle
