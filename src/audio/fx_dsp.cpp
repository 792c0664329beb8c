#include "audio/fx_dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonelle::audio {
namespace {

constexpr double kPi = std::numbers::pi;

float dbToGain(float db)
{
    return std::pow(10.0f, db / 20.0f);
}

// ---- Equalizer ------------------------------------------------------------------------

// Coefficient changes glide over this many frames, so moving a slider never clicks.
constexpr int kGlideFrames = 512;

class PeakEq final : public FxDsp {
public:
    void apply(const FxParams& params) override
    {
        const auto* p = std::get_if<PeakEqParams>(&params);
        if (!p || p->lBand < 0 || p->lBand >= kMaxEqBands)
            return;
        Band& band = m_bands[std::size_t(p->lBand)];
        band.params = *p;
        const bool first = !band.defined;
        band.defined = true;
        band.target = peakingBiquad(p->fCenter, p->fGain, p->fBandwidth, p->fQ, kFxSampleRate);
        if (first)
            band.now = band.target;
        band.glide = first ? 0 : kGlideFrames;
        m_count = std::max(m_count, p->lBand + 1);
    }

    void process(float* stereo, long frames) override
    {
        for (int i = 0; i < m_count; ++i) {
            Band& band = m_bands[std::size_t(i)];
            if (!band.defined)
                continue;
            // A flat band that has settled changes nothing: skip it, so "all at 0 dB"
            // is exactly the dry signal. Its memory restarts from silence when it comes
            // back, which a glide from flat makes inaudible.
            if (band.glide == 0 && band.params.fGain == 0.0f) {
                band.clearState();
                continue;
            }
            run(band, stereo, frames);
        }
    }

    void reset() override
    {
        for (Band& band : m_bands)
            band.clearState();
    }

private:
    struct Band {
        PeakEqParams params;
        bool defined = false;
        Biquad now, target;
        int glide = 0;
        // Transposed direct form II state, per channel.
        double s1[2] = {0, 0};
        double s2[2] = {0, 0};
        void clearState() { s1[0] = s1[1] = s2[0] = s2[1] = 0; }
    };

    static void run(Band& band, float* stereo, long frames)
    {
        const bool left = band.params.lChannel == kAllChannels || band.params.lChannel == 0;
        const bool right = band.params.lChannel == kAllChannels || band.params.lChannel == 1;
        for (long f = 0; f < frames; ++f) {
            if (band.glide > 0) {
                const double t = 1.0 / band.glide;
                band.now.b0 += (band.target.b0 - band.now.b0) * t;
                band.now.b1 += (band.target.b1 - band.now.b1) * t;
                band.now.b2 += (band.target.b2 - band.now.b2) * t;
                band.now.a1 += (band.target.a1 - band.now.a1) * t;
                band.now.a2 += (band.target.a2 - band.now.a2) * t;
                --band.glide;
            }
            const Biquad& c = band.now;
            for (int ch = 0; ch < 2; ++ch) {
                if ((ch == 0 && !left) || (ch == 1 && !right))
                    continue;
                const double x = stereo[2 * f + ch];
                const double y = c.b0 * x + band.s1[ch];
                band.s1[ch] = c.b1 * x - c.a1 * y + band.s2[ch];
                band.s2[ch] = c.b2 * x - c.a2 * y;
                stereo[2 * f + ch] = float(y);
            }
        }
    }

    std::array<Band, kMaxEqBands> m_bands;
    int m_count = 0;
};

// ---- Delay line -----------------------------------------------------------------------

class DelayLine {
public:
    explicit DelayLine(std::size_t frames) : m_buffer(frames + 4, 0.0f) {}
    void push(float x)
    {
        m_buffer[m_write] = x;
        m_write = (m_write + 1) % m_buffer.size();
    }
    // The sample `delay` frames before the last push (fractional delays interpolate).
    float at(double delay) const
    {
        double pos = double(m_write) - 1.0 - delay;
        while (pos < 0)
            pos += double(m_buffer.size());
        const std::size_t i0 = std::size_t(pos) % m_buffer.size();
        const std::size_t i1 = (i0 + 1) % m_buffer.size();
        const float frac = float(pos - std::floor(pos));
        return m_buffer[i0] + (m_buffer[i1] - m_buffer[i0]) * frac;
    }
    void clear() { std::fill(m_buffer.begin(), m_buffer.end(), 0.0f); }

private:
    std::vector<float> m_buffer;
    std::size_t m_write = 0;
};

// ---- Echo -----------------------------------------------------------------------------

class Echo final : public FxDsp {
public:
    Echo() : m_lines{DelayLine(kMaxDelay), DelayLine(kMaxDelay)} {}

    void apply(const FxParams& params) override
    {
        if (const auto* p = std::get_if<EchoParams>(&params))
            m_params = *p;
    }

    void process(float* stereo, long frames) override
    {
        const float wet = std::clamp(m_params.fWetDryMix, 0.0f, 100.0f) / 100.0f;
        const float feedback = std::clamp(m_params.fFeedback, 0.0f, 100.0f) / 100.0f;
        const double delays[2] = {delayFrames(m_params.fLeftDelay), delayFrames(m_params.fRightDelay)};
        for (long f = 0; f < frames; ++f) {
            float echoed[2];
            for (int ch = 0; ch < 2; ++ch)
                echoed[ch] = m_lines[ch].at(delays[ch] - 1);
            for (int ch = 0; ch < 2; ++ch) {
                const float x = stereo[2 * f + ch];
                // With pan delay the echo crosses to the other side each time round.
                const float back = m_params.lPanDelay ? echoed[1 - ch] : echoed[ch];
                m_lines[ch].push(x + feedback * back);
                stereo[2 * f + ch] = (1.0f - wet) * x + wet * echoed[ch];
            }
        }
    }

    void reset() override
    {
        for (DelayLine& line : m_lines)
            line.clear();
    }

private:
    static constexpr std::size_t kMaxDelay = 2000 * kFxSampleRate / 1000 + 1;
    static double delayFrames(float ms) { return std::clamp(double(ms), 1.0, 2000.0) * kFxSampleRate / 1000.0; }

    EchoParams m_params;
    DelayLine m_lines[2];
};

// ---- Chorus ---------------------------------------------------------------------------

class Chorus final : public FxDsp {
public:
    Chorus() : m_lines{DelayLine(kMaxDelay), DelayLine(kMaxDelay)} {}

    void apply(const FxParams& params) override
    {
        if (const auto* p = std::get_if<ChorusParams>(&params))
            m_params = *p;
    }

    void process(float* stereo, long frames) override
    {
        const float wet = std::clamp(m_params.fWetDryMix, 0.0f, 100.0f) / 100.0f;
        const float feedback = std::clamp(m_params.fFeedback, -99.0f, 99.0f) / 100.0f;
        const double baseDelay = std::clamp(double(m_params.fDelay), 0.0, 20.0) * kFxSampleRate / 1000.0;
        // The delay swings by `depth` percent of the base delay around it.
        const double swing = baseDelay * std::clamp(double(m_params.fDepth), 0.0, 100.0) / 100.0;
        const double step = 2.0 * kPi * std::clamp(double(m_params.fFrequency), 0.0, 10.0) / kFxSampleRate;
        const double phase = double(m_params.lPhase) * kPi / 180.0;
        for (long f = 0; f < frames; ++f) {
            for (int ch = 0; ch < 2; ++ch) {
                const double angle = m_lfo + (ch == 1 ? phase : 0.0);
                const double shape = m_params.lWaveform == ChorusWaveform::Sine ? std::sin(angle) : triangle(angle);
                const double delay = std::max(1.0, baseDelay + swing * shape);
                const float delayed = m_lines[ch].at(delay - 1);
                const float x = stereo[2 * f + ch];
                m_lines[ch].push(x + feedback * delayed);
                stereo[2 * f + ch] = (1.0f - wet) * x + wet * delayed;
            }
            m_lfo = std::fmod(m_lfo + step, 2.0 * kPi);
        }
    }

    void reset() override
    {
        for (DelayLine& line : m_lines)
            line.clear();
    }

private:
    static constexpr std::size_t kMaxDelay = 45 * kFxSampleRate / 1000;
    static double triangle(double angle)
    {
        const double t = std::fmod(angle / (2.0 * kPi) + 0.25, 1.0);
        return 4.0 * std::abs(t - 0.5) - 1.0;
    }

    ChorusParams m_params;
    DelayLine m_lines[2];
    double m_lfo = 0.0;
};

// ---- Reverb ---------------------------------------------------------------------------

// A network of parallel damped comb filters followed by all-pass diffusers. The combs'
// feedback gives the reverb time (the level falls 60 dB in fReverbTime ms); the damping
// makes the high frequencies die out fHighFreqRTRatio times as fast. The dry signal
// passes unchanged; the reverberation is added at fReverbMix dB.
class Reverb final : public FxDsp {
public:
    Reverb()
    {
        for (int ch = 0; ch < 2; ++ch) {
            for (std::size_t i = 0; i < kCombs; ++i)
                m_combs[ch][i].line.assign(kCombFrames[i] + std::size_t(ch) * kStereoSpread, 0.0f);
            for (std::size_t i = 0; i < kAllpasses; ++i)
                m_allpasses[ch][i].line.assign(kAllpassFrames[i] + std::size_t(ch) * kStereoSpread, 0.0f);
        }
        configure();
    }

    void apply(const FxParams& params) override
    {
        if (const auto* p = std::get_if<ReverbParams>(&params)) {
            m_params = *p;
            configure();
        }
    }

    void process(float* stereo, long frames) override
    {
        if (m_mix <= 0.0f)
            return;
        for (long f = 0; f < frames; ++f) {
            for (int ch = 0; ch < 2; ++ch) {
                const float x = stereo[2 * f + ch];
                const float in = x * m_inGain * kInputScale;
                float sum = 0.0f;
                for (std::size_t i = 0; i < kCombs; ++i)
                    sum += m_combs[ch][i].run(in, m_feedback[i], m_damp);
                for (std::size_t i = 0; i < kAllpasses; ++i)
                    sum = m_allpasses[ch][i].run(sum);
                stereo[2 * f + ch] = x + m_mix * sum;
            }
        }
    }

    void reset() override
    {
        for (auto& side : m_combs)
            for (Comb& comb : side)
                comb.clear();
        for (auto& side : m_allpasses)
            for (Allpass& allpass : side)
                allpass.clear();
    }

private:
    static constexpr std::size_t kCombs = 8;
    static constexpr std::size_t kAllpasses = 4;
    static constexpr std::size_t kStereoSpread = 23;
    static constexpr std::size_t kCombFrames[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::size_t kAllpassFrames[kAllpasses] = {556, 441, 341, 225};
    static constexpr float kInputScale = 0.015f;

    struct Comb {
        std::vector<float> line;
        std::size_t pos = 0;
        float low = 0.0f;
        float run(float in, float feedback, float damp)
        {
            const float out = line[pos];
            low = out * (1.0f - damp) + low * damp;
            line[pos] = in + low * feedback;
            pos = (pos + 1) % line.size();
            return out;
        }
        void clear()
        {
            std::fill(line.begin(), line.end(), 0.0f);
            low = 0.0f;
        }
    };
    struct Allpass {
        std::vector<float> line;
        std::size_t pos = 0;
        float run(float in)
        {
            const float delayed = line[pos];
            line[pos] = in + delayed * 0.5f;
            pos = (pos + 1) % line.size();
            return delayed - in;
        }
        void clear() { std::fill(line.begin(), line.end(), 0.0f); }
    };

    void configure()
    {
        const double rt = std::clamp(double(m_params.fReverbTime), 1.0, 3000.0) / 1000.0;
        for (std::size_t i = 0; i < kCombs; ++i) {
            const double seconds = double(kCombFrames[i]) / kFxSampleRate;
            m_feedback[i] = float(std::pow(10.0, -3.0 * seconds / rt));
        }
        // A ratio near 0 damps the highs hard; near 1 hardly at all.
        const double ratio = std::clamp(double(m_params.fHighFreqRTRatio), 0.001, 0.999);
        m_damp = float(0.2 + 0.6 * (1.0 - ratio));
        m_inGain = dbToGain(std::clamp(m_params.fInGain, -96.0f, 0.0f));
        const float mixDb = std::clamp(m_params.fReverbMix, -96.0f, 0.0f);
        m_mix = dbToGain(mixDb);
    }

    ReverbParams m_params;
    Comb m_combs[2][kCombs];
    Allpass m_allpasses[2][kAllpasses];
    float m_feedback[kCombs] = {};
    float m_damp = 0.5f;
    float m_inGain = 1.0f;
    float m_mix = 1.0f;
};

}  // namespace

Biquad peakingBiquad(double centerHz, double gainDb, double bandwidthOctaves, double q, double sampleRate)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * kPi * std::clamp(centerHz, 1.0, sampleRate * 0.49) / sampleRate;
    const double sinW0 = std::sin(w0);
    const double cosW0 = std::cos(w0);
    const double alpha = q > 0 ? sinW0 / (2.0 * q)
                               : sinW0 * std::sinh(std::numbers::ln2 / 2.0 * bandwidthOctaves * w0 / sinW0);
    const double a0 = 1.0 + alpha / a;
    Biquad c;
    c.b0 = (1.0 + alpha * a) / a0;
    c.b1 = (-2.0 * cosW0) / a0;
    c.b2 = (1.0 - alpha * a) / a0;
    c.a1 = (-2.0 * cosW0) / a0;
    c.a2 = (1.0 - alpha / a) / a0;
    return c;
}

std::unique_ptr<FxDsp> makeFxDsp(FxType type)
{
    switch (type) {
    case FxType::PeakEq:
        return std::make_unique<PeakEq>();
    case FxType::Reverb:
        return std::make_unique<Reverb>();
    case FxType::Echo:
        return std::make_unique<Echo>();
    case FxType::Chorus:
        return std::make_unique<Chorus>();
    }
    return nullptr;
}

}  // namespace sonelle::audio
