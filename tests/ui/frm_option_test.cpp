// The options window as one widget on a default settings file: the six option boxes
// writing their keys at each click, the hotkey list and key editor, "儲 存" and "還 原".
// The last test registers real X key grabs and presses them with xdotool (skipped
// without an X display).

#include "core/app_settings.h"
#include "core/embedded_defaults.h"
#include "core/ini_file.h"
#include "core/settings_store.h"
#include "hotkeys/cls_hot_key.h"
#include "hotkeys/hot_key_settings.h"
#include "hotkeys/hot_key_table.h"
#include "message_box_input.h"
#include "support/recording_registrar.h"
#include "support/run_program.h"
#include "support/temp_home.h"
#include "support/x_connection.h"
#include "ui/options/frm_option.h"
#include "ui/options/hot_key_edit.h"
#include "widget_input.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <memory>

using namespace sonelle;
using sonelle::testing::MessageBoxAnswer;
using sonelle::testing::RecordingRegistrar;
using sonelle::testing::TempHome;

namespace {

// Holds a settings file, a store over it, the options in memory and a registrar that only records.
// The window works on these same objects, so a test can act on the widgets and then check the
// file, the options and the registrar separately.
class OptionsWindowTest : public ::testing::Test {
protected:
    // path is built from home, which works because home is declared before it and members are
    // initialised in that order.
    OptionsWindowTest() : path(home.file("Setting.ini"))
    {
        EXPECT_TRUE(WriteResourceFile(QLatin1String(kSettingsResource), path));
    }

    // The window over the file as it is now.
    frmOption& open(HotKeyRegistrar* hotKeys = nullptr)
    {
        // Store and options are read from the file here, so a test must write its own INI values
        // before calling open().
        store = std::make_unique<SettingsStore>(path);
        options = readAppSettings(*store);
        // Without an argument the recording registrar is used. A registrar passed in must outlive
        // the window.
        window = std::make_unique<frmOption>(*store, options, hotKeys ? *hotKeys : registrar);
        window->show();
        return *window;
    }
    // The window goes first, while the store, options and registrar it was given still exist.
    ~OptionsWindowTest() override { window.reset(); }

    // Gives an empty array if the file cannot be opened, so callers check the size or compare with
    // known content.
    QByteArray fileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reads the file itself and not the store, so a change still waiting to be written shows up as
    // a failure.
    QString onDisk(const char* section, const char* key) const { return ReadIni(section, key, path); }
    // Returns null when there is no child of that type and name.
    template <class T>
    T* part(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    // Clicks 6 px from the left edge at half height. On a check box that is at the indicator,
    // whereas the middle of a wide box can lie beyond its text, where Qt does not toggle it.
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }
    // Sends the key straight to the editor, whichever widget has the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(&window->keyEditor(), Qt::Key(key), modifiers);
    }
    QString editorText() const { return window->keyEditor().text(); }
    // Column 0 is the hotkey's name, column 1 its chord as text and column 2 its code. Rows count
    // from 0 but the INI keys from 1, so row 7 is HotKey8.
    QString row(int n, int column) { return window->hotKeyList().text(n, column); }

    TempHome home;
    QString path;
    RecordingRegistrar registrar;
    std::unique_ptr<SettingsStore> store;
    AppSettings options;
    std::unique_ptr<frmOption> window;
};

TEST_F(OptionsWindowTest, FixedSizeSixBoxesAndTheTwentyTwoHotkeys)
{
    frmOption& w = open();
    EXPECT_EQ(w.size(), QSize(467, 340));
    w.resize(700, 500);
    // The second size check shows that a resize to 700x500 has no effect.
    EXPECT_EQ(w.size(), QSize(467, 340));
    EXPECT_TRUE(w.windowTitle().isEmpty());
    EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint));

    const struct {
        const char* name;
        const char* text;
        bool ticked;
    } boxes[] = {
        {"chkXCancel", "按右上角 X 直接關閉程式", false}, {"chkMsn", "播放時在 MSN 上顯示音樂名稱", false},
        {"chkLyric", "播放時自動檢查歌詞檔案並顯示", true}, {"chkAutoPlayer", "程式啟動後自動播放音樂", false},
        {"chkPicture", "播放時自動檢查專輯圖片並顯示", false}, {"chkHotKeys", "開啟快速鍵", false},
    };
    for (const auto& b : boxes) {
        auto* box = part<QCheckBox>(b.name);
        ASSERT_TRUE(box) << b.name;
        EXPECT_EQ(box->text(), QString::fromUtf8(b.text));
        EXPECT_EQ(box->isChecked(), b.ticked) << b.name;
    }
    clsListView& list = w.hotKeyList();
    ASSERT_EQ(list.ListCount(), kHotKeyCount);
    EXPECT_EQ(list.ColumnWidth(0), 136);
    EXPECT_EQ(list.ColumnWidth(1), 260);
    // The code column has no width: the user does not see it, but its text can still be read from
    // the list.
    EXPECT_EQ(list.ColumnWidth(2), 0);
    EXPECT_EQ(row(7, 0), "靜音");
    EXPECT_EQ(row(7, 1), "F10");
    // Function keys count up from 112 for F1, so F10 is 112 + 9 = 121. Without modifiers nothing
    // is added.
    EXPECT_EQ(row(7, 2), "121");
    EXPECT_EQ(row(21, 1), "Ctrl+N");
    // Row 0 is selected, and the editor holds its chord.
    EXPECT_TRUE(list.Selected(0));
    EXPECT_EQ(editorText(), "Alt+F1");
    EXPECT_EQ(w.keyEditor().virtualKey(), 112);
    EXPECT_EQ(w.keyEditor().editorFlags(), HotKeyEdit::kAlt);
}

TEST_F(OptionsWindowTest, EveryBoxWritesItsKeyAtTheClickAndTheFileStaysValid)
{
    // A value other than 1 counts as off and becomes 1.
    WriteIni("Setting", "Picture", "2", path);
    frmOption& w = open();
    // Collects each optionChanged signal with its key and new value.
    QSignalSpy changed(&w, &frmOption::optionChanged);
    const struct {
        const char* box;
        const char* section;
        const char* key;
        // A pointer to the member, so that one loop can check a different field of the options for
        // each box.
        int AppSettings::*field;
        const char* first;  // the value after one click
    } cases[] = {
        {"chkXCancel", "Setting", "XCancel", &AppSettings::XCancel, "1"},
        {"chkMsn", "Setting", "SetMSN", &AppSettings::SetMSN, "1"},
        {"chkLyric", "Setting", "Lyric", &AppSettings::Lyric, "0"},
        {"chkAutoPlayer", "Setting", "AutoPlayer", &AppSettings::AutoPlayer, "1"},
        {"chkPicture", "Setting", "Picture", &AppSettings::Picture, "1"},
        {"chkHotKeys", "HotKey", "HotKey", &AppSettings::HotKey, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        auto* box = part<QCheckBox>(c.box);
        // Taken anew for each box, because the boxes before it have already changed their own
        // keys.
        const IniFile before = IniFile::fromBytes(fileBytes());
        click(box);
        // On disk at once, not a second later.
        EXPECT_EQ(onDisk(c.section, c.key), c.first);
        EXPECT_EQ(options.*c.field, QString(c.first).toInt());
        EXPECT_EQ(box->isChecked(), QString(c.first) == "1");
        ASSERT_FALSE(changed.isEmpty());
        // The newest signal is taken, because the second click on the previous box has left its
        // own in the spy.
        EXPECT_EQ(changed.takeLast(), QVariantList({QString(c.key), QString(c.first).toInt()}));
        click(box);
        // The second click goes the other way. Picture, for instance, starts at 2, becomes 1 at
        // the first click and 0 at this one.
        const QString second = QString(c.first) == "1" ? "0" : "1";
        EXPECT_EQ(onDisk(c.section, c.key), second);
        EXPECT_EQ(box->isChecked(), second == "1");

        // UTF-16LE with its mark, and nothing else changed.
        const QByteArray bytes = fileBytes();
        ASSERT_GE(bytes.size(), 2);
        EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
        const IniFile after = IniFile::fromBytes(bytes);
        for (const char* other : {"XCancel", "SetMSN", "Lyric", "AutoPlayer", "Picture", "SavedVolume", "LoopIndex"}) {
            // The box's own key may differ from before and is left out. For chkHotKeys the key is
            // in another section, so the seven "Setting" keys are compared without exception.
            if (QLatin1String(other) != QLatin1String(c.key)) {
                EXPECT_EQ(after.value("Setting", other), before.value("Setting", other)) << other;
            }
        }
        // The switch "HotKey" and the code "HotKey8" share a section, so this shows that writing
        // the first leaves the second alone.
        EXPECT_EQ(after.value("HotKey", "HotKey8"), "121");
    }
}

TEST_F(OptionsWindowTest, EveryBoxTakesTheMouseAtItsPlaceAndAnswersKeysAndItsAccessibleAction)
{
    frmOption& w = open();
    for (const char* name : {"chkXCancel", "chkMsn", "chkLyric", "chkAutoPlayer", "chkPicture", "chkHotKeys"}) {
        SCOPED_TRACE(name);
        auto* box = part<QCheckBox>(name);
        // What a click on the box's middle reaches: the box, not a frame lying over it.
        const QPoint middle = box->mapTo(&w, box->rect().center());
        // childAt gives the topmost child at the point, so a frame lying above the box would be
        // returned in its place.
        EXPECT_EQ(w.childAt(middle), box);
    }

    auto* hotKeys = part<QCheckBox>("chkHotKeys");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(hotKeys);
    ASSERT_NE(accessible, nullptr);
    // Toggles the box as assistive software would, without mouse or key. It must have the same
    // effects as a click: the file, the tick and the registrations.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(onDisk("HotKey", "HotKey"), "1");
    EXPECT_TRUE(hotKeys->isChecked());
    EXPECT_EQ(registrar.heldCount(), kHotKeyCount);
    hotKeys->setFocus();
    QTest::keyClick(hotKeys, Qt::Key_Space);
    EXPECT_EQ(onDisk("HotKey", "HotKey"), "0");
    EXPECT_FALSE(hotKeys->isChecked());
    EXPECT_EQ(registrar.heldCount(), 0);

    // No button is pressed by Enter unless it has the focus and is clicked.
    for (QPushButton* button : w.findChildren<QPushButton*>()) {
        // Qt makes push buttons in a QDialog auto-default unless told otherwise, so a button added
        // later must have this switched off or it fails here.
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
    }
}

TEST_F(OptionsWindowTest, TheHotkeyBoxRegistersAndUnregistersEveryHotkey)
{
    frmOption& w = open();
    click(part<QCheckBox>("chkHotKeys"));
    EXPECT_EQ(registrar.heldCount(), kHotKeyCount);
    // Hotkeys are registered under the number in their INI key, so "8" is HotKey8 with the default
    // code 121.
    EXPECT_EQ(registrar.heldCode("8"), 121);
    click(part<QCheckBox>("chkHotKeys"));
    EXPECT_EQ(registrar.heldCount(), 0);
    (void)w;
}

TEST_F(OptionsWindowTest, SavingAChordStoresItsCodeAndSwitchesTheHotkeysOff)
{
    WriteIni("HotKey", "HotKey", "1", path);
    frmOption& w = open();
    ASSERT_TRUE(part<QCheckBox>("chkHotKeys")->isChecked());
    // Registers the hotkeys before the save, so that the count of 0 further down is a real change
    // and not the starting state.
    RegisterAllHotKeys(registrar, *store);
    ASSERT_EQ(registrar.heldCount(), kHotKeyCount);

    // Selecting a row loads its chord into the editor, and the save then applies to that row.
    w.hotKeyList().SelectOnly(7);  // "靜音"
    EXPECT_EQ(editorText(), "F10");
    press(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(editorText(), "Shift+F10");
    click(part<QPushButton>("cmdSave"));
    // The code is the key's number plus 1000 for Alt, 2000 for Ctrl and 4000 for Shift, so
    // Shift+F10 is 4000 + 121 = 4121.
    EXPECT_EQ(onDisk("HotKey", "HotKey8"), "4121");
    EXPECT_EQ(onDisk("HotKey", "Count"), "22");
    EXPECT_EQ(row(7, 1), "Shift+F10");
    EXPECT_EQ(row(7, 2), "4121");
    // A save moves the selection back to row 0, so a row has to be selected again before each
    // further save.
    EXPECT_TRUE(w.hotKeyList().Selected(0));
    // Off until ticked again; the switch in the file is left as it was.
    EXPECT_EQ(registrar.heldCount(), 0);
    // The option in memory goes to 0 while the file keeps its 1, so the two differ until the box
    // is clicked again.
    EXPECT_EQ(options.HotKey, 0);
    EXPECT_FALSE(part<QCheckBox>("chkHotKeys")->isChecked());
    EXPECT_EQ(onDisk("HotKey", "HotKey"), "1");
    click(part<QCheckBox>("chkHotKeys"));
    EXPECT_EQ(registrar.heldCode("8"), 4121);

    // Alt+Ctrl+P is 1000 + 2000 + 80 = 3080. Key 37, the left arrow, shows as the character with
    // that code, "%". Shift with the 1 key arrives as an exclamation mark but is stored as the
    // digit's 49. Function keys are named by their code minus 111, so F12 is 123 and keypad 106
    // comes out as "F-5".
    const struct {
        int row;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* code;
        const char* text;
    } chords[] = {
        {15, Qt::Key_P, Qt::AltModifier | Qt::ControlModifier, "3080", "Alt+Ctrl+P"},
        {2, Qt::Key_Left, Qt::ControlModifier, "2037", "Ctrl+%"},  // the cursor block's flag is dropped
        {3, Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier, "6049", "Ctrl+Shift+1"},
        {4, Qt::Key_Asterisk, Qt::KeypadModifier, "106", "F-5"},
        {5, Qt::Key_F12, Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier, "7123", "Alt+Ctrl+Shift+F12"},
    };
    for (const auto& c : chords) {
        // Needed in each round, because the save before has put the selection back on row 0.
        w.hotKeyList().SelectOnly(c.row);
        press(c.key, c.modifiers);
        click(part<QPushButton>("cmdSave"));
        // The row counts from 0 and the key from 1: row 15 is stored as HotKey16.
        EXPECT_EQ(onDisk("HotKey", qPrintable(QStringLiteral("HotKey%1").arg(c.row + 1))), c.code) << c.text;
        EXPECT_EQ(row(c.row, 1), c.text);
    }
}

TEST_F(OptionsWindowTest, SavingWithAnEmptyEditorOrNoKeyChangesNothing)
{
    WriteIni("HotKey", "HotKey", "1", path);
    frmOption& w = open();
    RegisterAllHotKeys(registrar, *store);
    // Taken after the window is open, so that only what the key presses and the two saves do is
    // compared.
    const QByteArray before = fileBytes();
    w.hotKeyList().SelectOnly(7);
    press(Qt::Key_Backspace);
    EXPECT_FALSE(w.keyEditor().hasKey());
    click(part<QPushButton>("cmdSave"));
    // Modifiers alone and keys without a number leave the editor empty too.
    press(Qt::Key_Control, Qt::ControlModifier);
    press(Qt::Key_Meta, Qt::MetaModifier);
    press(Qt::Key_Menu);
    EXPECT_FALSE(w.keyEditor().hasKey());
    click(part<QPushButton>("cmdSave"));

    EXPECT_EQ(fileBytes(), before);
    // The count of held hotkeys alone would not show a round of unregistering and registering
    // again. No delete call shows that they were never touched.
    EXPECT_EQ(registrar.deleteCalls, 0);
    EXPECT_EQ(registrar.heldCount(), kHotKeyCount);
    EXPECT_TRUE(part<QCheckBox>("chkHotKeys")->isChecked());
    EXPECT_EQ(row(7, 2), "121");
}

TEST_F(OptionsWindowTest, RestoringWritesTheDefaultsRegistersThemAndSaysSo)
{
    WriteIni("HotKey", "HotKey8", "4121", path);
    WriteIni("HotKey", "Count", "3", path);
    frmOption& w = open();
    // Count is 3 in the file and row 7 is still filled, so the list does not stop at that number.
    EXPECT_EQ(row(7, 1), "Shift+F10");
    // Must exist before the click, since it has to answer the message box that the click opens.
    MessageBoxAnswer answer(QMessageBox::Ok);
    click(part<QPushButton>("cmdDefault"));
    ASSERT_TRUE(answer.seen);
    EXPECT_EQ(answer.text, "快速鍵設定已經還原為程式預設設定");
    EXPECT_EQ(answer.title, "Sonelle Ver 1.31.0.4 Beta");
    EXPECT_EQ(answer.icon, QMessageBox::Information);
    EXPECT_EQ(onDisk("HotKey", "HotKey8"), "121");
    EXPECT_EQ(onDisk("HotKey", "Count"), "22");
    EXPECT_EQ(row(7, 1), "F10");
    // Registered at once, although the option is off.
    EXPECT_EQ(registrar.heldCount(), kHotKeyCount);
    // Restoring registers the hotkeys but leaves the switch off, in the file and in the box.
    EXPECT_EQ(onDisk("HotKey", "HotKey"), "0");
    EXPECT_FALSE(part<QCheckBox>("chkHotKeys")->isChecked());
    (void)w;
}

TEST_F(OptionsWindowTest, CodesThatDoNotFitShowAsNoKey)
{
    // Three codes that cannot be used: one too large, one that is not a number and one that is
    // negative. Each must give an empty chord and code 0.
    WriteIni("HotKey", "HotKey1", "40000", path);
    WriteIni("HotKey", "HotKey2", "abc", path);
    WriteIni("HotKey", "HotKey3", "-2070", path);
    frmOption& w = open();
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(row(n, 1), "") << n;
        EXPECT_EQ(row(n, 2), "0") << n;
    }
    // Row 0 is selected on opening, so the editor was loaded from the 40000 of HotKey1 and has no
    // key. The save below therefore leaves the file's value as it is.
    EXPECT_FALSE(w.keyEditor().hasKey());
    click(part<QPushButton>("cmdSave"));
    EXPECT_EQ(onDisk("HotKey", "HotKey1"), "40000");  // nothing saved from an empty editor
}

// Real grabs: after "儲 存" no hotkey works until the box is ticked again; after
// "還 原" the defaults work at once.
TEST_F(OptionsWindowTest, SavedAndRestoredHotkeysUnderX)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display";
    const sonelle::testing::XConnection held = sonelle::testing::connectToX();
    ASSERT_TRUE(held);
    xcb_connection_t* connection = held.get();
    {
        // Lives in an inner block so that it is destroyed before the X connection it uses is
        // closed.
        clsHotKey hotKeys(connection);
        QStringList pressed;
        QObject::connect(&hotKeys, &clsHotKey::HotKey, [&pressed](const QString& name) { pressed << name; });
        // Presses the keys with xdotool and returns the names of the hotkeys that fired, in order.
        // The list is cleared first, so the result belongs to this call alone.
        const auto send = [&](const QStringList& keys) {
            pressed.clear();
            const auto run = sonelle::testing::runProgram("xdotool", QStringList{"key"} + keys, 20000);
            EXPECT_EQ(run.status, 0);
            QElapsedTimer clock;
            clock.start();
            // Waits the full half second even after a hotkey has arrived. An extra one would be
            // noticed, and an empty result means that none came in that time.
            while (clock.elapsed() < 500) {
                while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                    hotKeys.handleEvent(event);
                    // xcb hands over events allocated with malloc, and the caller has to free
                    // them.
                    std::free(event);
                }
                QThread::msleep(10);
            }
            return pressed;
        };

        frmOption& w = open(&hotKeys);
        click(part<QCheckBox>("chkHotKeys"));
        EXPECT_EQ(send({"alt+F2", "F10"}), QStringList({"2", "8"}));

        w.hotKeyList().SelectOnly(7);
        press(Qt::Key_F10, Qt::ShiftModifier);
        click(part<QPushButton>("cmdSave"));
        // Saving released the grabs, so neither the old chord, the new one nor the untouched
        // Alt+F2 does anything.
        EXPECT_EQ(send({"alt+F2", "F10", "shift+F10"}), QStringList());
        click(part<QCheckBox>("chkHotKeys"));
        // The "8" now comes from Shift+F10. Plain F10 is also pressed but is no longer grabbed,
        // otherwise "8" would appear twice.
        EXPECT_EQ(send({"alt+F2", "F10", "shift+F10"}), QStringList({"2", "8"}));

        click(part<QPushButton>("cmdSave"));  // the editor holds row 0's chord now
        // The chord saved was the same as before, and the hotkeys are still switched off by it.
        EXPECT_EQ(send({"alt+F1"}), QStringList());
        MessageBoxAnswer answer(QMessageBox::Ok);
        click(part<QPushButton>("cmdDefault"));
        EXPECT_TRUE(answer.seen);
        // After the restore "8" is plain F10 again, and Shift+F10 gives nothing.
        EXPECT_EQ(send({"alt+F1", "F10", "shift+F10"}), QStringList({"1", "8"}));
        // The window was given hotKeys, which ends with this block, so it must go now and not wait
        // for the fixture's destructor.
        window.reset();
    }
}

}  // namespace
