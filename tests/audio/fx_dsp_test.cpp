// The effect DSP measured on generated signals.

#include "audio/fx_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace sonelle::audio;

namespace {

// Frames per second of the generated signals, so a frame index of 2 * kRate means two seconds in.
// Buffers are interleaved stereo: frame f has its left sample at 2 * f and its right one at 2 * f
// + 1.
constexpr int kRate = kFxSampleRate;

// Both channels carry the same sine, starting at phase 0, so measuring one of them is enough. At
// the default amplitude a gain of 12 dB brings the peak to about 1.0.
std::vector<float> sine(double hz, double seconds, float amplitude = 0.25f)
{
    std::vector<float> stereo(std::size_t(seconds * kRate) * 2);
    for (std::size_t f = 0; f < stereo.size() / 2; ++f)
        stereo[2 * f] = stereo[2 * f + 1] = amplitude * float(std::sin(2 * std::numbers::pi * hz * double(f) / kRate));
    return stereo;
}

// Measures the left channel only, over the half-open range of frames. The range must not be empty,
// since its length is the divisor, and must end within the signal.
double rms(const std::vector<float>& stereo, std::size_t fromFrame, std::size_t toFrame)
{
    double sum = 0;
    for (std::size_t f = fromFrame; f < toFrame; ++f)
        sum += double(stereo[2 * f]) * stereo[2 * f];
    return std::sqrt(sum / double(toFrame - fromFrame));
}

// For amplitude ratios: 2 gives about 6 dB. A ratio of 0 gives minus infinity, which still passes
// a "less than" check.
double db(double ratio)
{
    return 20 * std::log10(ratio);
}

// Runs the chain over the signal in blocks of 1024 frames, as a stream does.
void run(FxChain& chain, std::vector<float>& stereo)
{
    const long frames = long(stereo.size() / 2);
    // The last block may be short: 44100 frames make 43 blocks of 1024 and one of 68.
    for (long at = 0; at < frames; at += 1024)
        chain.process(stereo.data() + 2 * at, std::min(1024L, frames - at));
}

PeakEqParams band(int number, float centre, float gain)
{
    PeakEqParams p;
    p.lBand = number;
    p.fBandwidth = 2.0f;
    p.fCenter = centre;
    p.fGain = gain;
    return p;
}

}  // namespace

TEST(PeakEq, TwoOctaveBandShapesTheSpectrumAsDesigned)
{
    // The centre gets the full 5 dB. One octave away (78 and 312 Hz), at the edges of the
    // two-octave band, half of the decibels remain; three octaves away (19.5 and 1248 Hz) nothing
    // should be left.
    const struct {
        double hz;
        double gainDb;
        double tolerance;
    } probes[] = {{156, 5.0, 0.1}, {312, 2.5, 0.5}, {78, 2.5, 0.5}, {1248, 0.0, 0.3}, {19.5, 0.0, 0.3}};
    for (const auto& probe : probes) {
        // A new chain for each probe, so no filter state carries over from the previous frequency.
        FxChain chain;
        const int eq = chain.add(FxType::PeakEq, 0);
        ASSERT_TRUE(chain.setParameters(eq, band(3, 156, 5.0f)));
        std::vector<float> signal = sine(probe.hz, 2.0);
        const std::vector<float> dry = signal;
        run(chain, signal);
        // Only the second second is measured, after the filter has settled. Dividing by the dry
        // level over the same frames cancels the sine's own amplitude.
        const double gain = db(rms(signal, kRate, 2 * kRate) / rms(dry, kRate, 2 * kRate));
        EXPECT_NEAR(gain, probe.gainDb, probe.tolerance) << probe.hz << " Hz";
    }
}

TEST(PeakEq, FlatBandsLeaveTheSignalUntouched)
{
    FxChain chain;
    const int eq = chain.add(FxType::PeakEq, 0);
    for (int b = 0; b < 16; ++b)
        ASSERT_TRUE(chain.setParameters(eq, band(b, 55.0f * float(b + 1), 0.0f)));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> signal(2 * kRate);
    for (float& s : signal)
        s = noise(random);
    const std::vector<float> dry = signal;
    run(chain, signal);
    // Exact equality: even a rounding difference in the last bit of a sample fails, so flat bands
    // may not recompute the signal inexactly.
    EXPECT_EQ(signal, dry);
}

TEST(PeakEq, GainChangesGlideWithoutJumps)
{
    FxChain chain;
    const int eq = chain.add(FxType::PeakEq, 0);
    ASSERT_TRUE(chain.setParameters(eq, band(0, 440, 0.0f)));
    std::vector<float> signal = sine(440, 1.0);
    // kRate samples are half a second of stereo. The second half continues the same sine, so a
    // step at the seam can only come from the chain.
    std::vector<float> first(signal.begin(), signal.begin() + kRate);
    run(chain, first);
    ASSERT_TRUE(chain.setParameters(eq, band(0, 440, 12.0f)));
    std::vector<float> second(signal.begin() + kRate, signal.end());
    run(chain, second);
    // The largest step between neighbouring samples stays that of a sine that grows
    // smoothly: 440 Hz at 0.25 x 4 (12 dB) moves at most ~0.063 a sample.
    float largest = std::abs(second[0] - first[first.size() - 2]);
    for (std::size_t f = 1; f < second.size() / 2; ++f)
        largest = std::max(largest, std::abs(second[2 * f] - second[2 * f - 2]));
    EXPECT_LT(largest, 0.07f);
    // The level is taken over the last quarter second, when the glide to the new gain has ended,
    // against the first half, which ran at 0 dB.
    EXPECT_NEAR(db(rms(second, kRate / 4, kRate / 2 - 1) / rms(first, 0, kRate / 2)), 12.0, 0.2);
}

TEST(Echo, RepeatsEveryDelayDecayingByTheFeedback)
{
    FxChain chain;
    const int echo = chain.add(FxType::Echo, 0);
    EchoParams params;
    params.fWetDryMix = 100;
    ASSERT_TRUE(chain.setParameters(echo, params));
    std::vector<float> signal(std::size_t(2 * kRate) * 2, 0.0f);
    signal[0] = signal[1] = 1.0f;
    run(chain, signal);
    // Half a second, the default delay of a fresh echo (500 ms). The two-second signal therefore
    // has room for the repeats at 0.5, 1.0 and 1.5 s.
    const std::size_t delay = kRate / 2;
    EXPECT_FLOAT_EQ(signal[0], 0.0f);  // fully wet: the click itself is gone
    // The first repeat comes at full level; the feedback only acts on later rounds, giving 1, 0.5,
    // 0.25.
    EXPECT_NEAR(signal[2 * delay], 1.0f, 1e-6);
    EXPECT_NEAR(signal[4 * delay], 0.5f, 1e-6);
    EXPECT_NEAR(signal[6 * delay], 0.25f, 1e-6);
    EXPECT_NEAR(rms(signal, 1, delay - 1), 0.0, 1e-9);
}

TEST(RoomEffects, DryAtZeroMix)
{
    std::vector<float> dry = sine(330, 1.0);
    for (FxType type : {FxType::Echo, FxType::Chorus, FxType::Reverb}) {
        FxChain chain;
        const int fx = chain.add(type, 0);
        // The reverb's mix is a level in decibels, so it is turned down to -96; 0 there is the
        // loud setting used by the tail test.
        switch (type) {
        case FxType::Echo: { EchoParams p; p.fWetDryMix = 0; chain.setParameters(fx, p); break; }
        case FxType::Chorus: { ChorusParams p; p.fWetDryMix = 0; chain.setParameters(fx, p); break; }
        default: { ReverbParams p; p.fReverbMix = -96; chain.setParameters(fx, p); break; }
        }
        std::vector<float> signal = dry;
        run(chain, signal);
        double error = 0;
        for (std::size_t i = 0; i < signal.size(); ++i)
            error = std::max(error, double(std::abs(signal[i] - dry[i])));
        // The worst sample error relative to the sine's peak: -90 dB allows about 0.000008. An
        // exact copy gives minus infinity and passes.
        EXPECT_LT(db(error / 0.25), -90.0) << int(type);
    }
}

TEST(Chorus, DelaySwingsAtTheModulationRate)
{
    FxChain chain;
    const int chorus = chain.add(FxType::Chorus, 0);
    ChorusParams params;
    params.fWetDryMix = 100;
    // Without feedback each click comes back once, so the search below finds a single answer.
    params.fFeedback = 0;
    ASSERT_TRUE(chain.setParameters(chorus, params));
    // Clicks every 20 ms; the wet output shows each click after the chorus delay of
    // that moment, 16 ms +- 10 %.
    const std::size_t spacing = kRate / 50;
    std::vector<float> signal(std::size_t(3 * kRate) * 2, 0.0f);
    for (std::size_t f = 0; f < signal.size() / 2; f += spacing)
        signal[2 * f] = 1.0f;
    run(chain, signal);
    std::vector<double> delaysMs;
    // The last click is left out, because its window would end exactly at the end of the signal.
    for (std::size_t click = 0; click + spacing < signal.size() / 2; click += spacing) {
        // The 20 ms window is longer than the largest delay of 17.6 ms, so a click's answer falls
        // before the next click. If a fractional delay spreads it over two frames, the louder one
        // counts.
        std::size_t best = click;
        for (std::size_t f = click; f < click + spacing; ++f)
            if (signal[2 * f] > signal[2 * best])
                best = f;
        delaysMs.push_back(double(best - click) * 1000.0 / kRate);
    }
    const auto [low, high] = std::minmax_element(delaysMs.begin(), delaysMs.end());
    EXPECT_NEAR(*low, 14.4, 0.3);
    EXPECT_NEAR(*high, 17.6, 0.3);
    // The delay peaks once a modulation period: 1 / 1.1 Hz = 909 ms = 45.5 clicks apart.
    std::vector<std::size_t> peaks;
    // Several neighbouring clicks can lie within 0.1 ms of the maximum. Requiring more than 10
    // clicks since the last peak counts each swing once.
    for (std::size_t i = 1; i + 1 < delaysMs.size(); ++i)
        if (delaysMs[i] >= *high - 0.1 && (peaks.empty() || i - peaks.back() > 10))
            peaks.push_back(i);
    ASSERT_GE(peaks.size(), 2u);
    EXPECT_NEAR(double(peaks[1] - peaks[0]) * 20.0, 909.0, 40.0);
}

// With no swing the chorus is a plain delay: fully wet and without feedback, each
// channel comes out exactly `delay` frames late (a half frame is the mean of two
// neighbours), through many turns of the line and across the edges of blocks.
TEST(Chorus, StillDelayIsExactAcrossTheLinesEnds)
{
    struct Case {
        float ms;
        double frames;
    };
    // 5 ms is 220.5 frames and 20 ms is 882; a delay of 0 ms still comes out one frame late.
    for (const Case c : {Case{0.0f, 1.0}, Case{5.0f, 220.5}, Case{20.0f, 882.0}}) {
        SCOPED_TRACE(c.ms);
        FxChain chain;
        const int chorus = chain.add(FxType::Chorus, 0);
        ChorusParams params;
        params.fWetDryMix = 100;
        params.fFeedback = 0;
        params.fDepth = 0;
        params.fDelay = c.ms;
        ASSERT_TRUE(chain.setParameters(chorus, params));
        std::vector<float> input(std::size_t(kRate) * 2);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        for (float& sample : input)
            sample = noise(random);
        std::vector<float> output = input;
        const long frames = long(output.size() / 2);
        // Uneven block sizes (1, 334, 667, 1000, 633 and so on) make block edges fall at changing
        // places in the delay line.
        for (long at = 0, block = 1; at < frames; at += block, block = block % 700 + 333)
            chain.process(output.data() + 2 * at, std::min(block, frames - at));
        // For 220.5 frames, whole is 220 and share 0.5, so the expected output is the mean of the
        // inputs 220 and 221 frames back. With a share of 0 the older one has no weight.
        const long whole = long(c.frames);
        const float share = float(c.frames - double(whole));
        // Starts at whole + 1 so that the older of the two input frames is never before the start.
        for (long f = whole + 1; f < frames; ++f) {
            for (int ch = 0; ch < 2; ++ch) {
                const float a = input[std::size_t(2 * (f - whole) + ch)];
                const float b = input[std::size_t(2 * (f - whole - 1) + ch)];
                ASSERT_NEAR(output[std::size_t(2 * f + ch)], a + (b - a) * share, 1e-6f) << "frame " << f;
            }
        }
    }
}

TEST(Reverb, TailFallsBySixtyDecibelsInTheReverbTime)
{
    FxChain chain;
    const int reverb = chain.add(FxType::Reverb, 0);
    ReverbParams params;
    params.fReverbMix = 0;
    params.fHighFreqRTRatio = 0.5f;
    ASSERT_TRUE(chain.setParameters(reverb, params));
    std::vector<float> signal(std::size_t(2 * kRate) * 2, 0.0f);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    // A noise burst of 100 ms, then silence: what is measured later is the tail alone.
    for (std::size_t i = 0; i < std::size_t(kRate / 10) * 2; ++i)
        signal[i] = noise(random);
    run(chain, signal);
    const double early = rms(signal, kRate * 3 / 10, kRate * 4 / 10);
    const double late = rms(signal, kRate * 8 / 10, kRate * 9 / 10);
    // Makes sure there is a tail at all, since a silent output would make the ratio below
    // meaningless.
    EXPECT_GT(early, 1e-3);
    EXPECT_NEAR(db(late / early), -30.0, 8.0);  // 500 ms of a 1000 ms reverb time
}

TEST(FxChain, KeepsRecordsOrderAndKinds)
{
    FxChain chain;
    const int eq = chain.add(FxType::PeakEq, 0);
    const int echo = chain.add(FxType::Echo, 0);
    EXPECT_NE(eq, echo);

    FxParams read = EchoParams{};
    ASSERT_TRUE(chain.getParameters(echo, read));
    EXPECT_FLOAT_EQ(std::get<EchoParams>(read).fLeftDelay, 500.0f);  // the defaults of a fresh echo

    // A record of another kind than the effect is refused.
    EXPECT_FALSE(chain.setParameters(echo, ReverbParams{}));
    PeakEqParams probe;
    // For an equaliser the record passed in also says which band is asked for, so lBand is set
    // before the call.
    probe.lBand = 4;
    read = probe;
    EXPECT_FALSE(chain.getParameters(eq, read));  // band never defined
    ASSERT_TRUE(chain.setParameters(eq, band(4, 220, 3.0f)));
    ASSERT_TRUE(chain.getParameters(eq, read));
    EXPECT_FLOAT_EQ(std::get<PeakEqParams>(read).fCenter, 220.0f);

    EXPECT_TRUE(chain.remove(eq));
    EXPECT_FALSE(chain.remove(eq));
    // After removal the handle is dead for setting parameters too, not only for a second removal.
    EXPECT_FALSE(chain.setParameters(eq, band(4, 220, 3.0f)));
    // An unknown effect type adds nothing and returns 0 in place of a handle.
    EXPECT_EQ(chain.add(FxType(99), 0), 0);
}
