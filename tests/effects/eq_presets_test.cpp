/*
 * Runs the preset list against a real ini file in a temporary home. Each fixture test starts with
 * the embedded defaults written to disk and loaded, then changes sliders, names or the file itself
 * and checks the list, the bands or the stored bytes. Bands travel from the file through the
 * selected preset into the engine's slider values, and back again on a save. Questions to the user
 * go to a callback that records them and answers from a flag. A test that changes the file
 * directly has to call LoadEQ before it uses the list. The last test needs no fixture and checks
 * only how names are decoded from raw bytes.
 */
#include "core/embedded_defaults.h"
#include "core/ini_file.h"
#include "core/utf16_text.h"
#include "effects/eq_presets.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace sonelle;
using sonelle::testing::readBytes;
using sonelle::testing::TempHome;
using sonelle::testing::writeBytes;

namespace {

// Refuses every call with a 0 handle or false, so the engine can be built without any audio
// output. The tests therefore rely on slider positions changing even when no effect can be
// created.
class NullBackend : public FxBackend {
public:
    FxHandle channelSetFx(audio::FxType, int) override { return 0; }
    bool channelRemoveFx(FxHandle) override { return false; }
    bool fxSetParameters(FxHandle, const audio::FxParams&) override { return false; }
    bool fxGetParameters(FxHandle, audio::FxParams&) override { return false; }
    bool setPan(float) override { return false; }
    bool setTempo(float) override { return false; }
    bool setPitch(float) override { return false; }
};

// The members are built in the order they are declared, and the order matters: m_file needs
// m_home, m_presets needs m_file, and m_engine needs m_backend. The question callback reads
// m_questions and m_answer, so both stand before m_presets.
class Presets : public ::testing::Test {
protected:
    TempHome m_home;
    QString m_file = m_home.file("EQPresets.ini");
    QStringList m_questions;
    // What the callback answers to each question. Tests start with a Yes and set this to false to
    // decline.
    bool m_answer = true;
    EqPresets m_presets{m_file, "CP950", [this](const QString& q) { m_questions.append(q); return m_answer; }};
    NullBackend m_backend;
    EffectsEngine m_engine{m_backend, [] { return false; }, nullptr};

    void SetUp() override
    {
        // A fatal failure here leaves SetUp before LoadEQ, and googletest then skips the test body
        // instead of running it on an empty list.
        ASSERT_TRUE(WriteResourceFile(QLatin1String(kPresetsResource), m_file));
        m_presets.LoadEQ();
    }
};

// The names in file order. Tests select by index into this list: 0 is 聲樂, 2 is 古典 and 12 is 搖滾.
const QStringList kDefaultNames = QString::fromUtf8(
    "聲樂 布魯斯 古典 鄉村 舞曲 民俗 爵士 新世紀 老歌 歌劇 饒舌 雷鬼 搖滾").split(' ');

}  // namespace

TEST_F(Presets, FirstStartListsTheThirteenAndSelectsTheFirst)
{
    EXPECT_EQ(m_presets.names(), kDefaultNames);
    EXPECT_EQ(m_presets.selected(), 0);
    EXPECT_EQ(m_presets.nameBox(), QString::fromUtf8("聲樂"));
}

TEST_F(Presets, ApplyingSetsTheBandsAndKeepsTheGain)
{
    // A gain other than zero, so that a gain left alone can be told from one reset to 0.
    m_engine.values().setPosition(EffectSlider::Gain, 4);
    // Row 12 is 搖滾, the last default, whose first band is -4 and last band is -5.
    m_presets.select(12);
    m_presets.applySelected(m_engine);
    EXPECT_EQ(m_engine.values().position(bandSlider(0)), -4);
    EXPECT_EQ(m_engine.values().position(bandSlider(15)), -5);
    EXPECT_EQ(m_engine.values().position(EffectSlider::Gain), 4);
}

TEST_F(Presets, OddValuesAreRoundedClampedOrZero)
{
    // Writing to a section that is not there yet creates the preset. The value 2.5 has to come out
    // as 2, so a half does not go up here.
    ASSERT_TRUE(WriteIni("odd", "EQPresets0", "2.5", m_file));
    // -30 lies below the slider's range and must stop at -10.
    ASSERT_TRUE(WriteIni("odd", "EQPresets1", "-30", m_file));
    ASSERT_TRUE(WriteIni("odd", "EQPresets2", "x", m_file));
    // Band 3 has no key in the section. Starting it at 7 makes the 0 expected below prove that a
    // missing key resets the slider rather than leaving it as it was.
    m_engine.values().setPosition(bandSlider(3), 7);
    m_presets.LoadEQ();
    m_presets.select(m_presets.names().indexOf("odd"));
    m_presets.applySelected(m_engine);
    EXPECT_EQ(m_engine.values().position(bandSlider(0)), 2);
    EXPECT_EQ(m_engine.values().position(bandSlider(1)), -10);
    EXPECT_EQ(m_engine.values().position(bandSlider(2)), 0);
    EXPECT_EQ(m_engine.values().position(bandSlider(3)), 0);  // missing key
}

TEST_F(Presets, SavingOverwritesInPlaceOrAppends)
{
    // An empty name ends the save before anything is asked.
    m_presets.setNameBox("");
    m_presets.save(m_engine.values());
    EXPECT_TRUE(m_questions.isEmpty());

    // Only band 0 is moved and no preset was applied, so the other sliders are still at 0. That is
    // why the overwritten preset holds 9 in its first key and 0 in its second.
    m_engine.values().setPosition(bandSlider(0), 9);
    m_presets.setNameBox(QString::fromUtf8("古典"));
    m_presets.save(m_engine.values());
    // Comparing the whole list also proves that exactly one question has been asked so far.
    EXPECT_EQ(m_questions, QStringList{QString::fromUtf8("您確定要儲存「古典」音場設定嗎？")});
    EXPECT_EQ(m_presets.names(), kDefaultNames);
    EXPECT_EQ(ReadIni(QString::fromUtf8("古典"), "EQPresets0", m_file), "9");
    EXPECT_EQ(ReadIni(QString::fromUtf8("古典"), "EQPresets1", m_file), "0");
    EXPECT_EQ(m_presets.nameBox(), QString::fromUtf8("聲樂"));  // the list starts over at its first entry

    // An unknown name is added at the end, which takes the list from 13 to 14 entries.
    m_presets.setNameBox("Mine");
    m_presets.save(m_engine.values());
    EXPECT_EQ(m_presets.names().last(), "Mine");
    EXPECT_EQ(m_presets.names().size(), 14);

    // With a No, the new name must not reach the list.
    m_answer = false;
    m_presets.setNameBox("Declined");
    m_presets.save(m_engine.values());
    EXPECT_FALSE(m_presets.names().contains("Declined"));
}

TEST_F(Presets, DeletingAndRestoring)
{
    // Row 2 is 古典. Once it is gone, 12 of the 13 defaults remain.
    m_presets.select(2);
    m_presets.remove();
    EXPECT_EQ(m_questions.last(), QString::fromUtf8("您確定要刪除「古典」音場設定嗎？"));
    EXPECT_EQ(m_presets.names().size(), 12);
    EXPECT_FALSE(m_presets.names().contains(QString::fromUtf8("古典")));

    // Nothing selected: the question names nothing and a Yes changes nothing.
    ASSERT_TRUE(writeBytes(m_file, toUtf16LeWithBom("[]\r\n[A]\r\nEQPresets0=1")));
    // The file was replaced behind the object's back, so the list is stale until it is loaded
    // again.
    m_presets.LoadEQ();
    EXPECT_EQ(m_presets.names(), QStringList{"A"});  // "[]" is not a preset
    const QByteArray before = readBytes(m_file);
    // This object points at a file that does not exist, so its list has no entry to select. Its
    // callback says Yes regardless of m_answer, so a refusal cannot be the reason that nothing
    // happens. The delete must not create the file either.
    EqPresets none(m_home.file("missing.ini"), "CP950", [this](const QString& q) { m_questions.append(q); return true; });
    none.LoadEQ();
    none.remove();
    EXPECT_EQ(m_questions.last(), QString::fromUtf8("您確定要刪除「」音場設定嗎？"));
    EXPECT_FALSE(QFile::exists(m_home.file("missing.ini")));

    // Starts from the one-entry file written above, so the thirteen names can only come from the
    // embedded defaults. The byte count checks the file as a whole, not just its names.
    m_presets.restore();
    EXPECT_EQ(m_questions.last(), QString::fromUtf8("您確定要還原軟體預設音場設定嗎？"));
    EXPECT_EQ(readBytes(m_file).size(), 6248);
    EXPECT_EQ(m_presets.names(), kDefaultNames);
}

// A presets file without a byte-order mark, as written on a Traditional-Chinese system:
// Big5 names, CR LF lines. The list, the bands and the saves all read the same names.
TEST_F(Presets, ALegacyBig5FileGivesItsNamesBandsAndKeepsThemOnSave)
{
    // Each pair of bytes is one Big5 character. The second byte can fall in the ASCII range, as
    // 0x6E does here, so the name cannot be read byte by byte as ASCII.
    const QByteArray rock = "\xB7\x6E" "\xBA\x75";  // 搖滾
    const QByteArray bass = "\xA7\x43" "\xAD\xB5";  // 低音
    const QByteArray voice = "\xA4\x48" "\xC1\x6E";  // 人聲
    ASSERT_TRUE(writeBytes(m_file, "[" + rock + "]\r\nEQPresets0=-4\r\nEQPresets15=-5\r\n[" + bass +
                                       "]\r\nEQPresets3=-7\r\n[" + voice + "]\r\nEQPresets8=3\r\n"));
    m_presets.LoadEQ();
    const QStringList names = {QString::fromUtf8("搖滾"), QString::fromUtf8("低音"), QString::fromUtf8("人聲")};
    ASSERT_EQ(m_presets.names(), names);

    // Row 1 is 低音, whose section has a single key, for band 3.
    m_presets.select(1);
    m_presets.applySelected(m_engine);
    EXPECT_EQ(m_engine.values().position(bandSlider(3)), -7);
    EXPECT_EQ(m_presets.presetBands(names[0])[15], -5);

    // A save writes the file back whole as UTF-16LE: every name survives, none as U+FFFD.
    m_engine.values().setPosition(bandSlider(5), 6);
    // The sliders still hold the bands of 低音 with band 5 now at 6, and that mix is what gets
    // stored under the new name.
    m_presets.setNameBox(QString::fromUtf8("新的"));
    m_presets.save(m_engine.values());
    EXPECT_EQ(m_presets.names(), names + QStringList{QString::fromUtf8("新的")});
    const QByteArray saved = readBytes(m_file);
    ASSERT_TRUE(saved.startsWith("\xFF\xFE"));
    EXPECT_FALSE(IniFile::decodeText(saved).contains(QChar(0xFFFD)));
    EXPECT_EQ(m_presets.presetBands(names[0])[0], -4);
    EXPECT_EQ(m_presets.presetBands(names[1])[3], -7);
    EXPECT_EQ(m_presets.presetBands(QString::fromUtf8("新的"))[5], 6);

    // Deleting from a legacy file finds the section by the same name and keeps the rest.
    ASSERT_TRUE(writeBytes(m_file, "[" + rock + "]\r\nEQPresets0=-4\r\n[" + bass + "]\r\nEQPresets3=-7\r\n"));
    // The save above turned the file into UTF-16, so the Big5 bytes were written afresh and must
    // be loaded again for the delete to start from a legacy file.
    m_presets.LoadEQ();
    m_presets.select(0);
    m_presets.remove();
    EXPECT_EQ(m_presets.names(), QStringList{names[1]});
    EXPECT_EQ(m_presets.presetBands(names[1])[3], -7);
}

// The code page comes from the setting; valid UTF-8 stays UTF-8 whatever it says, and a
// file with a UTF-16 mark of either order is read by its mark.
TEST(PresetNames, DecodingFollowsTheMarkThenUtf8ThenTheCodePage)
{
    const QString rock = QString::fromUtf8("搖滾");
    // Built by hand with the high byte of each character first: '[' is U+005B and becomes 00 5B.
    QByteArray bigEndian("\xFE\xFF");
    for (const QChar c : QString("[" + rock + "]\r\n"))
        bigEndian.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    struct Case {
        QByteArray bytes;
        QString codePage;
        QStringList names;
    };
    // The single byte E9 is not valid UTF-8, so only the code page can turn it into é. The Big5
    // rows fail as UTF-8 in the same way, while the UTF-8 rows must not be read as CP950 although
    // the setting says so.
    const Case cases[] = {
        {"[\xB7\x6E" "\xBA\x75]\r\n", "CP950", {rock}},
        {"[\xB7\x6E" "\xBA\x75]\r\n", "", {rock}},  // no setting: the default code page
        {"[" + rock.toUtf8() + "]\r\n", "CP950", {rock}},
        {"\xEF\xBB\xBF[" + rock.toUtf8() + "]\r\n", "CP950", {rock}},
        {toUtf16LeWithBom("[" + rock + "]\r\n"), "CP950", {rock}},
        {bigEndian, "CP950", {rock}},
        {"[\xE9]\r\n", "ISO-8859-1", {QString::fromUtf8("é")}},
    };
    // The cases have no names, so the input bytes in hex tell which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(presetNames(c.bytes, c.codePage), c.names) << c.bytes.toHex().toStdString();
}
