#include "audio/fx_dsp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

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
        // Bands that hold still on both channels run in staggered groups (see
        // runStaggered); a gliding or one-channel band runs alone, in its place.
        std::array<Band*, kStagger> group{};
        int grouped = 0;
        auto runGroup = [&] {
            switch (grouped) {
            case 1: runStaggered<1>(group.data(), stereo, frames); break;
            case 2: runStaggered<2>(group.data(), stereo, frames); break;
            case 3: runStaggered<3>(group.data(), stereo, frames); break;
            case 4: runStaggered<4>(group.data(), stereo, frames); break;
            default: break;
            }
            grouped = 0;
        };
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
            if (band.glide == 0 && band.params.lChannel == kAllChannels) {
                group[std::size_t(grouped++)] = &band;
                if (grouped == kStagger)
                    runGroup();
                continue;
            }
            runGroup();
            runGliding(band, stereo, frames);
        }
        runGroup();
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

    // Coefficients change every frame while a band glides; either channel may be left out.
    static void runGliding(Band& band, float* stereo, long frames)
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

    // N settled bands in cascade, both channels in one vector. Each band's recursion waits
    // on its previous output, so one band alone leaves the processor idle most of the
    // time; here band k works on frame t - k while band k - 1 works on frame t - k + 1,
    // and the N chains overlap. Every band's output is rounded to float before the next
    // band takes it, as if each had run over the block on its own.
    template <int N>
    static void runStaggered(Band* const* bands, float* stereo, long frames)
    {
        using Pair = double __attribute__((vector_size(16)));
        using FloatPair = float __attribute__((vector_size(8)));
        Pair b0[N], b1[N], b2[N], a1[N], a2[N], s1[N], s2[N], in[N];
        for (int k = 0; k < N; ++k) {
            const Biquad& c = bands[k]->now;
            b0[k] = Pair{c.b0, c.b0};
            b1[k] = Pair{c.b1, c.b1};
            b2[k] = Pair{c.b2, c.b2};
            a1[k] = Pair{c.a1, c.a1};
            a2[k] = Pair{c.a2, c.a2};
            s1[k] = Pair{bands[k]->s1[0], bands[k]->s1[1]};
            s2[k] = Pair{bands[k]->s2[0], bands[k]->s2[1]};
            in[k] = Pair{0, 0};
        }
        // Band k takes frame t - k: in[k] holds it (band 0 reads the block).
        auto step = [&](int k, long f) {
            const Pair x = k == 0 ? Pair{stereo[2 * f], stereo[2 * f + 1]} : in[k];
            const Pair y = b0[k] * x + s1[k];
            s1[k] = b1[k] * x - a1[k] * y + s2[k];
            s2[k] = b2[k] * x - a2[k] * y;
            const FloatPair rounded = __builtin_convertvector(y, FloatPair);
            if (k == N - 1) {
                stereo[2 * f] = rounded[0];
                stereo[2 * f + 1] = rounded[1];
            } else {
                in[k + 1] = __builtin_convertvector(rounded, Pair);
            }
        };
        const long steps = frames + N - 1;
        for (long t = 0; t < steps; ++t) {
            if (t >= N - 1 && t < frames) {
                // Every band has a frame: no bounds to check. Later bands first, so each
                // takes its input before the band before it overwrites it.
                for (int k = N - 1; k >= 0; --k)
                    step(k, t - k);
                continue;
            }
            for (int k = N - 1; k >= 0; --k) {
                if (t - k >= 0 && t - k < frames)
                    step(k, t - k);
            }
        }
        for (int k = 0; k < N; ++k) {
            bands[k]->s1[0] = s1[k][0];
            bands[k]->s1[1] = s1[k][1];
            bands[k]->s2[0] = s2[k][0];
            bands[k]->s2[1] = s2[k][1];
        }
    }

    static constexpr int kStagger = 4;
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
        if (++m_write == m_buffer.size())
            m_write = 0;
    }
    // The sample `delay` frames before the last push (fractional delays interpolate).
    float at(double delay) const { return read(tap(delay)); }
    void clear() { std::fill(m_buffer.begin(), m_buffer.end(), 0.0f); }

    // A fixed delay read once a push: at(delay) as of now, then moved on by pushAndMove.
    struct Tap {
        std::size_t index = 0;
        float frac = 0.0f;
    };
    Tap tap(double delay) const { return tapFrom(m_write, m_buffer.size(), delay); }
    float read(const Tap& tap) const { return readFrom(m_buffer.data(), m_buffer.size(), tap); }
    void pushAndMove(float x, Tap& tap)
    {
        push(x);
        if (++tap.index == m_buffer.size())
            tap.index = 0;
    }

    // For a caller that writes `frames` pushes straight into data() from writeIndex() on
    // and reads at `tap`, neither wrapping: the write position and the tap move on.
    float* data() { return m_buffer.data(); }
    std::size_t size() const { return m_buffer.size(); }
    std::size_t writeIndex() const { return m_write; }
    void moveOn(std::size_t frames, Tap& tap)
    {
        m_write += frames;
        if (m_write == m_buffer.size())
            m_write = 0;
        tap.index += frames;
        if (tap.index == m_buffer.size())
            tap.index = 0;
    }

private:
    // Positions are converted through signed integers: the same values (a line is far
    // shorter than 2^63 frames), one instruction each way where unsigned 64-bit
    // conversions take a branch and several.
    static Tap tapFrom(std::size_t write, std::size_t size, double delay)
    {
        double pos = double(std::int64_t(write)) - 1.0 - delay;
        if (pos < 0)
            pos += double(std::int64_t(size));
        const std::int64_t whole = std::int64_t(pos);
        const float frac = float(pos - double(whole));
        std::size_t i0 = std::size_t(whole);
        if (i0 >= size)
            i0 -= size;
        return {i0, frac};
    }
    static float readFrom(const float* buffer, std::size_t size, const Tap& tap)
    {
        const std::size_t i1 = tap.index + 1 == size ? 0 : tap.index + 1;
        return buffer[tap.index] + (buffer[i1] - buffer[tap.index]) * tap.frac;
    }

    std::vector<float> m_buffer;
    std::size_t m_write = 0;
};

// A delay line read at a delay that moves every frame. Each sample is stored twice, a
// line's length apart, so a read and its neighbour for the interpolation always lie
// side by side in the buffer without wrapping; a sweep works in pieces in which the
// write position does not wrap either.
class SweptLine {
public:
    // The longest run sweep takes at once.
    static constexpr long kMaxSweep = 256;

    explicit SweptLine(std::size_t frames) : m_size(long(frames)), m_buffer(2 * frames, 0.0f) {}
    void clear() { std::fill(m_buffer.begin(), m_buffer.end(), 0.0f); }

    // One channel of interleaved stereo (`samples` steps by 2) through the line at
    // `delays[f]` frames (1 up to the line's length, fractions interpolated) for up to
    // kMaxSweep frames, fed back and mixed: frame by frame, the sample `delay` frames
    // before this one is read, the input plus `feedback` times that is pushed, and the
    // output is the input and the delayed sample mixed by `wet`.
    void sweep(float* samples, long frames, const double* delays, float feedback, float wet)
    {
        while (frames > 0) {
            const long piece = std::min(frames, m_size - m_write);
            sweepPiece(samples, piece, delays, feedback, wet);
            samples += 2 * piece;
            delays += piece;
            frames -= piece;
        }
    }

private:
    void sweepPiece(float* samples, long frames, const double* delays, float feedback, float wet)
    {
        // Where each frame reads, from its second copy on: no frame depends on another
        // here, so this part runs in vectors.
        std::int32_t index[kMaxSweep];
        float fraction[kMaxSweep];
        // (Counters are 32-bit here and below: 64-bit integers have no vector conversion.)
        const double start = double(m_write + m_size);
        for (std::int32_t f = 0; f < std::int32_t(frames); ++f) {
            const double pos = start + double(f) - delays[f];
            const std::int32_t whole = std::int32_t(pos);
            index[f] = whole;
            fraction[f] = float(pos - double(whole));
        }
        float* line = m_buffer.data();
        float* write = line + m_write;
        for (long f = 0; f < frames; ++f) {
            const float a = line[index[f]];
            const float delayed = a + (line[index[f] + 1] - a) * fraction[f];
            const float x = samples[2 * f];
            const float pushed = x + feedback * delayed;
            write[f] = pushed;
            write[f + m_size] = pushed;
            samples[2 * f] = (1.0f - wet) * x + wet * delayed;
        }
        m_write += frames;
        if (m_write == m_size)
            m_write = 0;
    }

    long m_size;
    std::vector<float> m_buffer;
    long m_write = 0;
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
        // The delays hold still for the block: each line is read at a tap that moves on
        // with every push.
        DelayLine::Tap taps[2] = {m_lines[0].tap(delayFrames(m_params.fLeftDelay) - 1),
                                  m_lines[1].tap(delayFrames(m_params.fRightDelay) - 1)};
        // With pan delay the echo crosses to the other side each time round.
        const int crossed = m_params.lPanDelay ? 1 : 0;
        for (long f = 0; f < frames;) {
            const long stretch = std::min(frames - f, stretchAt(taps));
            if (stretch > 0) {
                runStretch(stereo + 2 * f, stretch, taps, crossed != 0, feedback, wet);
                f += stretch;
                continue;
            }
            // A read or the write wraps at this frame.
            const float echoed[2] = {m_lines[0].read(taps[0]), m_lines[1].read(taps[1])};
            for (int ch = 0; ch < 2; ++ch) {
                const float x = stereo[2 * f + ch];
                m_lines[ch].pushAndMove(x + feedback * echoed[ch ^ crossed], taps[ch]);
                stereo[2 * f + ch] = (1.0f - wet) * x + wet * echoed[ch];
            }
            ++f;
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

    // How many frames from here on the lines run without wrapping and without reading a
    // sample pushed in the same stretch (both lines push at the same position).
    long stretchAt(const DelayLine::Tap (&taps)[2]) const
    {
        const std::size_t size = m_lines[0].size(), write = m_lines[0].writeIndex();
        std::size_t stretch = size - write;
        for (const DelayLine::Tap& tap : taps) {
            // The read takes this sample and the next.
            const std::size_t room = tap.index < write ? write - tap.index - 1 : tap.index - write;
            stretch = std::min({stretch, room, size - 1 - tap.index});
        }
        return long(stretch);
    }

    // What the frame-by-frame loop does, over a stretch: as no frame reads what another
    // pushed, the frames run in vectors, with the same operations in the same order.
    void runStretch(float* stereo, long frames, DelayLine::Tap (&taps)[2], bool crossed, float feedback, float wet)
    {
        const std::size_t write = m_lines[0].writeIndex();
        float* __restrict leftPush = m_lines[0].data() + write;
        float* __restrict rightPush = m_lines[1].data() + write;
        const float* __restrict left = m_lines[0].data() + taps[0].index;
        const float* __restrict right = m_lines[1].data() + taps[1].index;
        const float leftFrac = taps[0].frac, rightFrac = taps[1].frac;
        for (long f = 0; f < frames; ++f) {
            const float leftEcho = left[f] + (left[f + 1] - left[f]) * leftFrac;
            const float rightEcho = right[f] + (right[f + 1] - right[f]) * rightFrac;
            const float x0 = stereo[2 * f], x1 = stereo[2 * f + 1];
            leftPush[f] = x0 + feedback * (crossed ? rightEcho : leftEcho);
            rightPush[f] = x1 + feedback * (crossed ? leftEcho : rightEcho);
            stereo[2 * f] = (1.0f - wet) * x0 + wet * leftEcho;
            stereo[2 * f + 1] = (1.0f - wet) * x1 + wet * rightEcho;
        }
        for (int ch = 0; ch < 2; ++ch)
            m_lines[ch].moveOn(std::size_t(frames), taps[ch]);
    }

    EchoParams m_params;
    DelayLine m_lines[2];
};

// ---- Chorus ---------------------------------------------------------------------------

class Chorus final : public FxDsp {
public:
    Chorus() : m_lines{SweptLine(kMaxDelay), SweptLine(kMaxDelay)} {}

    void apply(const FxParams& params) override
    {
        if (const auto* p = std::get_if<ChorusParams>(&params))
            m_params = *p;
    }

    void process(float* stereo, long frames) override
    {
        const float wet = std::clamp(m_params.fWetDryMix, 0.0f, 100.0f) / 100.0f;
        if (wet == 0.0f) {
            // Fully dry: nothing of the line is heard. It starts from silence when the
            // mix comes back, as after a seek (it holds at most 45 ms).
            m_resting = true;
            return;
        }
        if (std::exchange(m_resting, false))
            reset();
        const float feedback = std::clamp(m_params.fFeedback, -99.0f, 99.0f) / 100.0f;
        const double baseDelay = std::clamp(double(m_params.fDelay), 0.0, 20.0) * kFxSampleRate / 1000.0;
        // The delay swings by `depth` percent of the base delay around it.
        const double swing = baseDelay * std::clamp(double(m_params.fDepth), 0.0, 100.0) / 100.0;
        const double step = 2.0 * kPi * std::clamp(double(m_params.fFrequency), 0.0, 10.0) / kFxSampleRate;
        const double phase = double(m_params.lPhase) * kPi / 180.0;
        const bool sine = m_params.lWaveform == ChorusWaveform::Sine;
        // The swing is exact at knots kKnot frames apart and straight in between: over a
        // span a sine strays from the straight line by less than 0.03 % of the swing at
        // the fastest rate, 10 Hz, and by 0.0003 % at the default 1.1 Hz.
        const auto delayAt = [&](int ch, double angle) {
            const double shifted = angle + (ch == 1 ? phase : 0.0);
            return baseDelay + swing * (sine ? std::sin(shifted) : triangle(shifted));
        };
        double delays[2][SweptLine::kMaxSweep];
        double knot[2] = {delayAt(0, m_lfo), delayAt(1, m_lfo)};
        for (long at = 0; at < frames; at += SweptLine::kMaxSweep) {
            const long run = std::min(SweptLine::kMaxSweep, frames - at);
            for (long k = 0; k < run; k += kKnot) {
                const long span = std::min(kKnot, run - k);
                const double angle = m_lfo + double(at + k + span) * step;
                for (int ch = 0; ch < 2; ++ch) {
                    const double next = delayAt(ch, angle);
                    const double slope = (next - knot[ch]) / double(span);
                    for (std::int32_t j = 0; j < std::int32_t(span); ++j)
                        delays[ch][k + j] = std::max(1.0, knot[ch] + slope * double(j));
                    knot[ch] = next;
                }
            }
            for (int ch = 0; ch < 2; ++ch)
                m_lines[ch].sweep(stereo + 2 * at + ch, run, delays[ch], feedback, wet);
        }
        m_lfo = std::fmod(m_lfo + double(frames) * step, 2.0 * kPi);
    }

    void reset() override
    {
        for (SweptLine& line : m_lines)
            line.clear();
    }

private:
    static constexpr std::size_t kMaxDelay = 45 * kFxSampleRate / 1000;
    static constexpr long kKnot = 32;
    static double triangle(double angle)
    {
        const double t = std::fmod(angle / (2.0 * kPi) + 0.25, 1.0);
        return 4.0 * std::abs(t - 0.5) - 1.0;
    }

    ChorusParams m_params;
    SweptLine m_lines[2];
    double m_lfo = 0.0;
    bool m_resting = false;  // skipped fully dry since the last block processed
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
        if (m_mix <= 0.0f) {
            // Off: the tail of what played before it went off is not heard when it comes
            // back; the reverberation builds up again from then.
            m_resting = true;
            return;
        }
        if (std::exchange(m_resting, false))
            reset();
        for (int ch = 0; ch < 2; ++ch) {
            for (long at = 0; at < frames;) {
                const long run = runLength(ch, frames - at);
                processRun(stereo + 2 * at + ch, run, ch);
                at += run;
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
    static constexpr long kRunFrames = 128;

    struct Comb {
        std::vector<float> line;
        std::size_t pos = 0;
        float low = 0.0f;  // the damping low-pass
        void clear()
        {
            std::fill(line.begin(), line.end(), 0.0f);
            low = 0.0f;
        }
    };
    struct Allpass {
        std::vector<float> line;
        std::size_t pos = 0;
        void clear() { std::fill(line.begin(), line.end(), 0.0f); }
    };

    // Frames of one channel that can run as a block: no line of the channel wraps within
    // them, so that every line position of the run is read once before it is written and
    // the lines are plain arrays for the run.
    long runLength(int ch, long left) const
    {
        long run = std::min(left, kRunFrames);
        for (const Comb& comb : m_combs[ch])
            run = std::min(run, long(comb.line.size() - comb.pos));
        for (const Allpass& allpass : m_allpasses[ch])
            run = std::min(run, long(allpass.line.size() - allpass.pos));
        return run;
    }

    // One channel of interleaved stereo (`samples` steps by 2) through the combs and the
    // all-passes, with the same operations per sample and in the same order as one
    // sample at a time: only the damping low-passes run sample after sample (all eight
    // at once); the line reads, writes, the sum of the combs and the all-passes run over
    // the block.
    void processRun(float* samples, long run, int ch)
    {
        Comb* combs = m_combs[ch];
        float in[kRunFrames], sum[kRunFrames], lows[kCombs][kRunFrames];
        float* lines[kCombs];
        float low[kCombs];
        for (std::size_t i = 0; i < kCombs; ++i) {
            lines[i] = combs[i].line.data() + combs[i].pos;
            low[i] = combs[i].low;
        }
        for (long t = 0; t < run; ++t) {
            in[t] = samples[2 * t] * m_inGain * kInputScale;
            sum[t] = 0.0f;
        }
        const float keep = 1.0f - m_damp;
        for (long t = 0; t < run; ++t) {
            for (std::size_t i = 0; i < kCombs; ++i) {
                low[i] = lines[i][t] * keep + low[i] * m_damp;
                lows[i][t] = low[i];
            }
        }
        for (std::size_t i = 0; i < kCombs; ++i) {
            float* line = lines[i];
            const float feedback = m_feedback[i];
            for (long t = 0; t < run; ++t) {
                sum[t] += line[t];
                line[t] = in[t] + lows[i][t] * feedback;
            }
            combs[i].low = low[i];
            advance(combs[i].pos, combs[i].line.size(), run);
        }
        for (Allpass& allpass : m_allpasses[ch]) {
            float* line = allpass.line.data() + allpass.pos;
            for (long t = 0; t < run; ++t) {
                const float delayed = line[t];
                line[t] = sum[t] + delayed * 0.5f;
                sum[t] = delayed - sum[t];
            }
            advance(allpass.pos, allpass.line.size(), run);
        }
        for (long t = 0; t < run; ++t)
            samples[2 * t] += m_mix * sum[t];
    }
    static void advance(std::size_t& pos, std::size_t size, long run)
    {
        pos += std::size_t(run);
        if (pos == size)
            pos = 0;
    }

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
        // The lowest mix, -96 dB, is off: it lies below the last bit of 16-bit audio.
        const float mixDb = std::clamp(m_params.fReverbMix, -96.0f, 0.0f);
        m_mix = mixDb <= -96.0f ? 0.0f : dbToGain(mixDb);
    }

    ReverbParams m_params;
    Comb m_combs[2][kCombs];
    Allpass m_allpasses[2][kAllpasses];
    float m_feedback[kCombs] = {};
    float m_damp = 0.5f;
    float m_inGain = 1.0f;
    float m_mix = 1.0f;
    bool m_resting = false;  // skipped while off since the last block processed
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
