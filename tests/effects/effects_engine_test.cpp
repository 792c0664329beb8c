/*
 * Runs the effects engine against a backend that only records, so the numbers it sends and their
 * order can be checked without any sound. The tests move sliders in the engine's values, apply
 * them through SetFX(), scrolled(), setEnabled() or a reset, and then read the backend's maps and
 * its list of calls. The on/off switch and the slider positions also pass through a settings store
 * over an ini file in a temporary home, which has to be flushed before the file is read back.
 */
#include "core/embedded_defaults.h"
#include "core/ini_file.h"
#include "core/settings_store.h"
#include "effects/effects_engine.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace sonelle;
using audio::FxParams;
using audio::FxType;
using audio::PeakEqParams;
using sonelle::testing::TempHome;

namespace {

// Holds effects and attributes the way the audio library does (records kept per effect,
// equalizer bands per band number) and remembers the order of the calls.
class RecordingBackend : public FxBackend {
public:
    struct Effect {
        FxType type;
        FxParams params;                      // room effects
        std::map<int, PeakEqParams> bands;    // equalizer
    };
    std::map<FxHandle, Effect> effects;
    std::vector<std::string> calls;
    float pan = 0, tempo = 0, pitch = 0;
    // Handles count up from 1 and are not reused, which lets a test name them in advance, as in
    // "remove 1" to "remove 4".
    FxHandle next = 1;

    FxHandle channelSetFx(FxType type, int priority) override
    {
        EXPECT_EQ(priority, 0);
        const FxHandle fx = next++;
        Effect effect{type, {}, {}};
        // Room effects start with the default values of their parameter type, so a caller can read
        // them, change one field and write them back. The equalizer starts without bands, and
        // reading one fails until it has been set.
        switch (type) {
        case FxType::Reverb: effect.params = audio::ReverbParams{}; break;
        case FxType::Echo: effect.params = audio::EchoParams{}; break;
        case FxType::Chorus: effect.params = audio::ChorusParams{}; break;
        case FxType::PeakEq: break;
        }
        effects[fx] = effect;
        calls.push_back("set " + std::to_string(int(type)));
        return fx;
    }
    bool channelRemoveFx(FxHandle fx) override
    {
        calls.push_back("remove " + std::to_string(fx));
        return effects.erase(fx) == 1;
    }
    bool fxSetParameters(FxHandle fx, const FxParams& params) override
    {
        auto it = effects.find(fx);
        if (it == effects.end())
            return false;
        // The type held in `params` decides the path, not the type of the effect. Setting the same
        // band number again replaces the earlier record.
        if (const auto* eq = std::get_if<PeakEqParams>(&params)) {
            it->second.bands[eq->lBand] = *eq;
            calls.push_back("band " + std::to_string(eq->lBand));
        } else {
            it->second.params = params;
            calls.push_back("room");
        }
        return true;
    }
    bool fxGetParameters(FxHandle fx, FxParams& params) override
    {
        auto it = effects.find(fx);
        if (it == effects.end())
            return false;
        // For the equalizer `params` is input as well as output: the caller puts in a PeakEqParams
        // whose lBand says which band to read. If the effect or band is unknown, `params` stays as
        // it was.
        if (auto* eq = std::get_if<PeakEqParams>(&params)) {
            auto band = it->second.bands.find(eq->lBand);
            if (band == it->second.bands.end())
                return false;
            *eq = band->second;
        } else {
            params = it->second.params;
        }
        return true;
    }
    bool setPan(float v) override { pan = v; calls.push_back("pan"); return true; }
    bool setTempo(float v) override { tempo = v; calls.push_back("tempo"); return true; }
    bool setPitch(float v) override { pitch = v; calls.push_back("pitch"); return true; }

    // at() throws for a missing effect or band, so a test cannot mistake one that was never set
    // for a gain of 0.
    float bandGain(FxHandle eq, int band) { return effects.at(eq).bands.at(band).fGain; }
};

class Effects : public ::testing::Test {
protected:
    // The order of these members matters, as they are initialised from top to bottom. The settings
    // file must be written before the store is opened on it, and the backend and the store must
    // exist before the engine that is given them. An initialiser cannot assert, so the result of
    // writing is kept and checked in SetUp().
    TempHome m_home;
    QString m_settings = m_home.file("Setting.ini");
    bool m_written = WriteResourceFile(QLatin1String(kSettingsResource), m_settings);
    SettingsStore m_store{m_settings};
    RecordingBackend m_backend;
    bool m_stream = false;
    // The engine gets a function and not a value, so a test can change m_stream after the engine
    // has been built.
    EffectsEngine m_engine{m_backend, [this] { return m_stream; }, &m_store};

    void SetUp() override { ASSERT_TRUE(m_written); }
};

}  // namespace

TEST_F(Effects, SetFxAttachesInOrderAndAppliesEverything)
{
    m_engine.values().setEnabled(true);
    // Band and gain sliders run upside down: a negative position means louder. A band at -10 is
    // +10 dB, and the gain slider counts half a decibel per step for all bands, so 10 lowers them
    // by 5 dB.
    m_engine.values().setPosition(bandSlider(3), -10);
    m_engine.values().setPosition(EffectSlider::Gain, 10);
    m_engine.values().setPosition(EffectSlider::Reverb, 48);
    m_engine.values().setPosition(EffectSlider::Echo, 30);
    m_engine.values().setPosition(EffectSlider::Balance, -5);
    m_engine.values().setPosition(EffectSlider::Tempo, 25);
    m_engine.values().setPosition(EffectSlider::Pitch, -6);
    m_engine.SetFX();

    std::vector<std::string> sets;
    // rfind with start position 0 can only match at the very beginning, which makes it a test for
    // the prefix.
    for (const auto& call : m_backend.calls)
        if (call.rfind("set ", 0) == 0)
            sets.push_back(call);
    EXPECT_EQ(sets, (std::vector<std::string>{"set 65540", "set 8", "set 3", "set 0"}));
    // Bands are defined flat 0..15, then the gain handler applies them from band 15 down.
    EXPECT_EQ(m_backend.calls[1], "band 0");
    // Call 0 attaches the equalizer, so its 16 flat bands take calls 1 to 16 and the pass of the
    // gain handler takes 17 to 32.
    EXPECT_EQ(m_backend.calls[16], "band 15");
    EXPECT_EQ(m_backend.calls[17], "band 15");
    EXPECT_EQ(m_backend.calls[32], "band 0");
    EXPECT_EQ(std::vector<std::string>(m_backend.calls.end() - 3, m_backend.calls.end()),
              (std::vector<std::string>{"pan", "tempo", "pitch"}));

    const FxHandle eq = m_engine.EqFxHandle;
    EXPECT_FLOAT_EQ(m_backend.bandGain(eq, 3), 5.0f);   // +10 dB band, -5 dB gain share
    EXPECT_FLOAT_EQ(m_backend.bandGain(eq, 0), -5.0f);
    const auto band3 = m_backend.effects.at(eq).bands.at(3);
    EXPECT_FLOAT_EQ(band3.fCenter, 156.0f);
    EXPECT_FLOAT_EQ(band3.fBandwidth, 2.0f);
    EXPECT_EQ(band3.lChannel, -1);
    // The mix is the slider position minus 96: 48 gives -48, and position 0 gives -96, as the
    // reset test expects.
    EXPECT_FLOAT_EQ(std::get<audio::ReverbParams>(m_backend.effects.at(m_engine.ReverbFxHandle).params).fReverbMix, -48.0f);
    const auto echo = std::get<audio::EchoParams>(m_backend.effects.at(m_engine.EchoFxHandle).params);
    EXPECT_FLOAT_EQ(echo.fWetDryMix, 30.0f);
    EXPECT_FLOAT_EQ(echo.fFeedback, 50.0f);  // the other fields keep the effect's own values
    // Balance counts in tenths, so -5 becomes -0.5, while tempo and pitch are passed on one to
    // one.
    EXPECT_FLOAT_EQ(m_backend.pan, -0.5f);
    EXPECT_FLOAT_EQ(m_backend.tempo, 25.0f);
    EXPECT_FLOAT_EQ(m_backend.pitch, -6.0f);
}

// The largest boost adds both shares: 10 dB from the band slider and 5 dB from the gain slider.
TEST_F(Effects, FullBoostReachesFifteenDecibels)
{
    m_engine.values().setEnabled(true);
    m_engine.values().setPosition(EffectSlider::Gain, -10);
    for (int band = 0; band < kBandCount; ++band)
        m_engine.values().setPosition(bandSlider(band), -10);
    m_engine.SetFX();
    for (int band = 0; band < kBandCount; ++band)
        EXPECT_FLOAT_EQ(m_backend.bandGain(m_engine.EqFxHandle, band), 15.0f) << band;
}

// The switch is off in the default settings. SetFX() then makes no call at all, not even for the
// tempo slider that has been moved.
TEST_F(Effects, OffMeansNothingAttached)
{
    m_engine.values().setPosition(EffectSlider::Tempo, 25);
    m_engine.SetFX();
    EXPECT_TRUE(m_backend.calls.empty());
}

TEST_F(Effects, SwitchingOffRemovesEverythingAndIsWrittenAtOnce)
{
    m_engine.setEnabled(true);
    EXPECT_EQ(m_store.value("EQSetting", "EQEnabled"), "1");
    m_engine.values().setPosition(EffectSlider::Tempo, 25);
    m_engine.scrolled(EffectSlider::Tempo);
    // Dropping the calls made while switching on leaves only those of switching off for the
    // comparison below.
    m_backend.calls.clear();

    m_engine.setEnabled(false);
    EXPECT_EQ(m_backend.calls, (std::vector<std::string>{"remove 1", "remove 2", "remove 3", "remove 4",
                                                          "pan", "tempo", "pitch"}));
    EXPECT_FLOAT_EQ(m_backend.tempo, 0.0f);
    // Only the backend goes back to neutral. The slider keeps its position, so the setting is not
    // lost while effects are off.
    EXPECT_EQ(m_engine.values().position(EffectSlider::Tempo), 25);
    EXPECT_EQ(m_store.value("EQSetting", "EQEnabled"), "0");
    // The store already answers with the new value, but the file is only certain to hold it after
    // the flush.
    ASSERT_TRUE(m_store.flush());
    EXPECT_EQ(ReadIni("EQSetting", "EQEnabled", m_settings), "0");
}

// While a network stream plays, the tempo slider has no effect, whether through switching on or
// through scrolling. Pitch is applied as usual.
TEST_F(Effects, TempoStaysWhileANetworkStreamPlays)
{
    m_stream = true;
    m_engine.values().setPosition(EffectSlider::Tempo, 20);
    m_engine.setEnabled(true);
    m_engine.scrolled(EffectSlider::Tempo);
    EXPECT_FLOAT_EQ(m_backend.tempo, 0.0f);
    m_engine.values().setPosition(EffectSlider::Pitch, 3);
    m_engine.scrolled(EffectSlider::Pitch);
    EXPECT_FLOAT_EQ(m_backend.pitch, 3.0f);
}

TEST_F(Effects, RightClickAndResetGoBackToZero)
{
    m_engine.values().setEnabled(true);
    m_engine.values().setPosition(EffectSlider::Echo, 100);
    m_engine.values().setPosition(bandSlider(7), 4);
    m_engine.values().setPosition(EffectSlider::Gain, 6);
    m_engine.SetFX();

    // A right click sets one slider to 0 and sends that to the backend at once, without another
    // SetFX().
    m_engine.rightClicked(EffectSlider::Echo);
    EXPECT_EQ(m_engine.values().position(EffectSlider::Echo), 0);
    EXPECT_FLOAT_EQ(std::get<audio::EchoParams>(m_backend.effects.at(m_engine.EchoFxHandle).params).fWetDryMix, 0.0f);

    m_engine.reset();
    for (int i = 0; i < kSliderCount; ++i)
        EXPECT_EQ(m_engine.values().position(EffectSlider(i)), 0) << i;
    for (int band = 0; band < kBandCount; ++band)
        EXPECT_FLOAT_EQ(m_backend.bandGain(m_engine.EqFxHandle, band), 0.0f);
    EXPECT_FLOAT_EQ(std::get<audio::ReverbParams>(m_backend.effects.at(m_engine.ReverbFxHandle).params).fReverbMix, -96.0f);
    // A reset concerns the sliders only; the effects stay switched on.
    EXPECT_TRUE(m_engine.values().enabled());
}

TEST_F(Effects, StoredValuesAreReadLenientlyAndHeldToRange)
{
    // These texts cover what a user may have left in the file. 25 is cut to the band limit of 10,
    // "abc" counts as 0, and -3 is raised to 0 because reverb has no negative range. The fractions
    // -40.5 and 2.5 become -40 and 2.
    for (const auto& [key, value] : {std::pair{"EQEnabled", "1"}, {"EQ5", "25"}, {"EQ6", "abc"}, {"Tempo", "-40.5"},
                                     {"Reverb", "-3"}, {"Pitch", "2.5"}})
        m_store.setValue("EQSetting", key, QString::fromLatin1(value));
    const EffectValues values = EffectValues::load(m_store);
    EXPECT_TRUE(values.enabled());
    EXPECT_EQ(values.position(bandSlider(5)), 10);
    EXPECT_EQ(values.position(bandSlider(6)), 0);
    EXPECT_EQ(values.position(EffectSlider::Tempo), -40);
    EXPECT_EQ(values.position(EffectSlider::Reverb), 0);
    EXPECT_EQ(values.position(EffectSlider::Pitch), 2);

    EffectValues changed = values;
    changed.setPosition(EffectSlider::Chorus, 70);
    changed.save(m_store);
    ASSERT_TRUE(m_store.flush());
    EXPECT_EQ(ReadIni("EQSetting", "Chorus", m_settings), "70");
    // Saving writes the values as they are held after loading, so the 25 set for this band above
    // ends up in the file as 10.
    EXPECT_EQ(ReadIni("EQSetting", "EQ5", m_settings), "10");
    // A new store on the same file shows that the value comes from disk and not from the memory of
    // the first store.
    EXPECT_EQ(EffectValues::load(SettingsStore(m_settings)).position(EffectSlider::Chorus), 70);
}
