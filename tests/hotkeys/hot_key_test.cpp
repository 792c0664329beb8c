// The hotkey table, the text of a code, the key editor's flags, and registering the
// stored hotkeys through a registrar.

#include "core/embedded_defaults.h"
#include "core/ini_file.h"
#include "core/settings_store.h"
#include "hotkeys/hot_key_registrar.h"
#include "hotkeys/hot_key_router.h"
#include "hotkeys/hot_key_settings.h"
#include "hotkeys/hot_key_table.h"
#include "support/recording_registrar.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

#include <tuple>
#include <vector>

using namespace sonelle;
using sonelle::testing::RecordingRegistrar;
using sonelle::testing::TempHome;

namespace {

// Hotkey codes are followed here from stored text to registered key. A code is a sum of modifiers
// (Alt 1, Ctrl 2, Shift 4, Win 8) times 1000, plus a key code. The registration tests write a
// temporary settings file, open a SettingsStore on it and run RegisterAllHotKeys against a
// RecordingRegistrar, directly or behind a HotKeyRouter; what the recorders then hold is compared.
// Changes made through the store stay pending until flush(), so the tests flush before they read
// the file back.
QString settingsWith(const TempHome& home, const QList<std::pair<QString, QString>>& keys)
{
    const QString path = home.file("Setting.ini");
    // EXPECT, not ASSERT: an ASSERT returns without a value and so compiles only in a void
    // function. A failed write is reported, but the path is still returned.
    for (const auto& [key, value] : keys)
        EXPECT_TRUE(WriteIni("HotKey", key, value, path));
    return path;
}

}  // namespace

TEST(HotKeyText, ModifiersThenKey)
{
    // Modifiers come out in the fixed order Alt, Ctrl, Shift, Win. A function key's number is its
    // key code minus 111, so 117 gives F6, and 106, a key code below F1, gives "F-5". 2000 has a
    // modifier but key 0, which leaves a bare "Ctrl+".
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {1112, "Alt+F1"},   {2117, "Ctrl+F6"},    {117, "F6"},          {1069, "Alt+E"},
        {3065, "Alt+Ctrl+A"}, {4121, "Shift+F10"}, {3080, "Alt+Ctrl+P"}, {106, "F-5"},
        {8048, "Win+0"},    {15123, "Alt+Ctrl+Shift+Win+F12"}, {135, "F24"},
        {2000, "Ctrl+"},    {0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HotKeyText(c.code), c.text) << c.code;
}

TEST(HotKeyTable, NumbersNamesAndDefaultsMatchTheDefaultSettingsFile)
{
    const IniFile defaults = IniFile::fromBytes(defaultResource(QLatin1String(kSettingsResource)));
    EXPECT_EQ(defaults.value("HotKey", "Count").toInt(), kHotKeyCount);
    QSet<int> codes;
    // Commands are numbered from 1 but stored from index 0, so entry 7 is command 8. The default
    // codes exist both in this table and in the settings resource; changing one copy alone fails
    // here.
    for (int i = 0; i < kHotKeyCount; ++i) {
        const HotKeyCommand& command = kHotKeyCommands[size_t(i)];
        EXPECT_EQ(command.number, i + 1);
        EXPECT_EQ(hotKeyName(command.number), QString::number(i + 1));
        EXPECT_EQ(defaults.value("HotKey", QStringLiteral("HotKey%1").arg(i + 1)).toInt(), command.defaultCode);
        codes.insert(command.defaultCode);
    }
    EXPECT_EQ(codes.size(), kHotKeyCount);  // no two commands share a key
    EXPECT_EQ(QString::fromUtf16(kHotKeyCommands[7].name), "靜音");
    EXPECT_EQ(HotKeyText(kHotKeyCommands[7].defaultCode), "F10");
    EXPECT_EQ(QString::fromUtf16(kHotKeyCommands[21].name), "反向選取");
}

TEST(HotKeyEditorFlags, ConversionBothWays)
{
    // Indexed by modifier sum. Alt (1) and Shift (4) swap places in the editor's flags while Ctrl
    // keeps 2: Alt+Ctrl is 3 here and 4 + 2 = 6 there.
    const int editorOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int modifiers = 0; modifiers < 8; ++modifiers) {
        EXPECT_EQ(editorFlagsFromModifiers(modifiers), editorOf[modifiers]) << modifiers;
        EXPECT_EQ(modifiersFromEditorFlags(editorOf[modifiers]), modifiers) << modifiers;
    }
    // Win has no editor flag, and its presence clears the whole result: Win with Alt gives 0, not
    // Alt's 4.
    EXPECT_EQ(editorFlagsFromModifiers(kHotKeyWin), 0);
    EXPECT_EQ(editorFlagsFromModifiers(kHotKeyWin | kHotKeyAlt), 0);
    // The extended-key flag of the cursor block never becomes Win.
    EXPECT_EQ(modifiersFromEditorFlags(8), 0);
    EXPECT_EQ(modifiersFromEditorFlags(8 | 4), kHotKeyAlt);
    // Shift+F10 in the editor is stored as 4121.
    EXPECT_EQ(modifiersFromEditorFlags(1) * 1000 + 121, 4121);
}

TEST(HotKeyCode, SixteenBitReading)
{
    // Surrounding blanks are accepted. 32767 is the largest value read; 32768 gives 0 instead of
    // wrapping to a negative number. Text that is no number also gives 0, which registration
    // treats as no hotkey.
    EXPECT_EQ(hotKeyCodeOf("2070"), 2070);
    EXPECT_EQ(hotKeyCodeOf(" 117 "), 117);
    EXPECT_EQ(hotKeyCodeOf("32767"), 32767);
    EXPECT_EQ(hotKeyCodeOf("32768"), 0);
    EXPECT_EQ(hotKeyCodeOf("-1112"), 0);
    EXPECT_EQ(hotKeyCodeOf("F6"), 0);
    EXPECT_EQ(hotKeyCodeOf(""), 0);
}

TEST(RegisterAllHotKeys, RegistersTheDefaultsUnderTheirNumbers)
{
    TempHome home;
    const QString settings = home.file("Setting.ini");
    ASSERT_TRUE(WriteResourceFile(QLatin1String(kSettingsResource), settings));
    SettingsStore store(settings);
    RecordingRegistrar registrar;
    // 1115 is the default of command 4, so that one is refused and the loop goes on: 21 of 22
    // succeed, and added[3] is command "5".
    registrar.taken.insert(1115);  // Alt+F4 held by another program
    EXPECT_EQ(RegisterAllHotKeys(registrar, store), 21);
    ASSERT_EQ(registrar.added.size(), 21u);
    // The registrar gets key and modifiers apart: 1112 arrives as key 112 with Alt.
    EXPECT_EQ(registrar.added.front(), std::make_tuple(QString("1"), 112, kHotKeyAlt));
    EXPECT_EQ(registrar.added[3], std::make_tuple(QString("5"), 116, kHotKeyAlt));
    EXPECT_EQ(registrar.added.back(), std::make_tuple(QString("22"), 78, kHotKeyCtrl));

    // A second call finds every name taken; unregistering frees them all.
    EXPECT_EQ(RegisterAllHotKeys(registrar, store), 0);
    UnregisterAllHotKeys(registrar);
    EXPECT_EQ(registrar.heldCount(), 0);
}

TEST(RegisterAllHotKeys, CountRules)
{
    // With Count 5, the zero HotKey3 and the absent HotKey4 are passed over, and HotKey6 lies
    // beyond the count. 40000 exceeds 16 bits, and 2000 has no key part. A Count of 30 is cut to
    // 22, so HotKey23 is ignored.
    const struct {
        const char* name;
        QList<std::pair<QString, QString>> keys;
        QStringList registered;
    } cases[] = {
        {"Count 5", {{"Count", "5"}, {"HotKey1", "1112"}, {"HotKey2", "1113"}, {"HotKey3", "0"},
                     {"HotKey5", "2070"}, {"HotKey6", "2071"}}, {"1", "2", "5"}},
        {"codes that do not fit", {{"Count", "3"}, {"HotKey1", "40000"}, {"HotKey2", "2000"}, {"HotKey3", "x"}}, {}},
        {"Count above 22", {{"Count", "30"}, {"HotKey22", "2078"}, {"HotKey23", "2079"}}, {"22"}},
    };
    for (const auto& c : cases) {
        TempHome home;
        RecordingRegistrar registrar;
        SettingsStore store(settingsWith(home, c.keys));
        EXPECT_EQ(RegisterAllHotKeys(registrar, store), c.registered.size()) << c.name;
        QStringList names;
        for (const auto& added : registrar.added)
            names.append(std::get<0>(added));
        EXPECT_EQ(names, c.registered) << c.name;
    }
}

TEST(RegisterAllHotKeys, CountBelowOneWritesTheDefaultsAndRegistersNothingThisTime)
{
    for (const char* count : {"0", "-3", "none", ""}) {
        TempHome home;
        // 4117 differs from the default 117, so the reset of HotKey6 can be seen in the file.
        const QString settings = settingsWith(home, {{"HotKey", "1"}, {"HotKey6", "4117"}});
        // The empty string stands for a missing Count: the key is not written at all.
        if (*count)
            WriteIni("HotKey", "Count", count, settings);
        WriteIni("Setting", "Lyric", "1", settings);

        RecordingRegistrar registrar;
        SettingsStore store(settings);
        EXPECT_EQ(RegisterAllHotKeys(registrar, store), 0) << count;
        EXPECT_TRUE(registrar.added.empty()) << count;
        ASSERT_TRUE(store.flush()) << count;
        EXPECT_EQ(ReadIni("HotKey", "Count", settings), "22") << count;
        EXPECT_EQ(ReadIni("HotKey", "HotKey6", settings), "117") << count;
        EXPECT_EQ(ReadIni("HotKey", "HotKey22", settings), "2078") << count;
        EXPECT_EQ(ReadIni("HotKey", "HotKey", settings), "1") << count;  // the switch stays
        EXPECT_EQ(ReadIni("Setting", "Lyric", settings), "1") << count;

        // The first call left Count at 22 in the store, so the same store now registers the full
        // set.
        EXPECT_EQ(RegisterAllHotKeys(registrar, store), kHotKeyCount) << count;
    }
}

TEST(WriteDefaultHotKeys, TheTwentyThreeKeysReachTheFileInOneWrite)
{
    TempHome home;
    const QString settings = settingsWith(home, {{"Count", "3"}, {"HotKey1", "4117"}});
    SettingsStore store(settings);
    WriteDefaultHotKeys(store);
    // The defaults, Count plus 22 codes, are only pending here; flush() then saves them together.
    EXPECT_EQ(store.writeCount(), 0);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.writeCount(), 1);
    EXPECT_EQ(ReadIni("HotKey", "Count", settings), "22");
    EXPECT_EQ(ReadIni("HotKey", "HotKey1", settings), "1112");
}

TEST(WindowHotKeys, TheListCommandsAndCtrlLetterChordsStayWithTheWindow)
{
    // The defaults: 15-17 (Ctrl+F, Ctrl+O, Ctrl+H) by their chords, 18-22 by their number.
    QList<int> window;
    for (const HotKeyCommand& command : kHotKeyCommands)
        if (isWindowHotKey(command.number, command.defaultCode))
            window.append(command.number);
    EXPECT_EQ(window, QList<int>({15, 16, 17, 18, 19, 20, 21, 22}));

    // Numbers 18 to 22 belong to the window whatever their code, even 0. Other numbers do so only
    // for Ctrl plus a letter, with Shift allowed but not Alt or Win: 6090 is Ctrl+Shift (6) and Z
    // (90).
    const struct {
        int number;
        int code;
        bool window;
    } cases[] = {
        {1, 2065, true},    // Ctrl+A on play
        {1, 6090, true},    // Ctrl+Shift+Z
        {1, 3065, false},   // Alt+Ctrl+A
        {1, 10065, false},  // Ctrl+Win+A
        {1, 2048, false},   // Ctrl+0
        {1, 2112, false},   // Ctrl+F1
        {1, 65, false},     // A alone
        {1, 4065, false},   // Shift+A
        {20, 1112, true},   // search next on Alt+F1
        {18, 0, true},      {17, 1069, false}, {23, 114, false}, {0, 114, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWindowHotKey(c.number, c.code), c.window) << c.number << " " << c.code;
}

TEST(HotKeyRouter, EachHotKeyGoesToOneSideAndIsReleasedThere)
{
    RecordingRegistrar desktop;
    RecordingRegistrar window;
    HotKeyRouter router(desktop, window);
    const TempHome home;
    SettingsStore store(settingsWith(home, {{"Count", "22"}}));
    // No flush is needed before registering, because RegisterAllHotKeys reads through the store
    // and sees pending values.
    WriteDefaultHotKeys(store);
    EXPECT_EQ(RegisterAllHotKeys(router, store), 22);
    EXPECT_EQ(desktop.heldCount(), 14);
    EXPECT_EQ(window.heldCount(), 8);
    EXPECT_EQ(desktop.heldCode("1"), 1112);
    EXPECT_EQ(desktop.heldCode("14"), 2112);
    EXPECT_EQ(window.heldCode("15"), 2070);
    EXPECT_EQ(window.heldCode("20"), 114);
    // heldCode gives -1 for a name that side does not hold.
    EXPECT_EQ(window.heldCode("1"), -1);

    // A name held on either side is refused; a side's refusal leaves nothing held.
    EXPECT_FALSE(router.mAddHotKey("1", 65, 2));
    EXPECT_FALSE(router.mAddHotKey("21", 112, 1));
    // 1090 is Alt+Z, which has no Ctrl and so goes to the desktop side, where it is refused.
    desktop.taken.insert(1090);
    EXPECT_FALSE(router.mAddHotKey("x", 90, 1));
    EXPECT_FALSE(router.mDeleteHotKey("x"));

    // Deleting goes to the side holding the name, and a name moves sides with its chord.
    EXPECT_TRUE(router.mDeleteHotKey("15"));
    EXPECT_EQ(window.heldCode("15"), -1);
    EXPECT_TRUE(router.mAddHotKey("15", 70, 3));  // Alt+Ctrl+F: the desktop's
    EXPECT_EQ(desktop.heldCode("15"), 3070);
    // Command 15 is now held by the desktop side, and unregistering through the router must still
    // find it there.
    UnregisterAllHotKeys(router);
    EXPECT_EQ(desktop.heldCount(), 0);
    EXPECT_EQ(window.heldCount(), 0);
    EXPECT_FALSE(router.mDeleteHotKey("1"));
}
