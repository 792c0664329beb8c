// How soon a move of an equalizer slider is heard: the equalizer window on a playing
// 156 Hz tone through the real pipeline into a wav: output, band 3 moved between 0 and
// +10 dB a number of times; for each move, the time from the move to the moment the
// recorded level at 156 Hz has gone more than half way to its new value.
//
//   build/bench/eq_latency_bench --benchmark_min_time=1
//
// The moment of a move is read as the length the recording had then, which lags what
// has been handed to the output by at most one output period and one stdio buffer
// (about 25 ms together): the figures are good to that.

#include "audio/decoder.h"
#include "audio/library.h"
#include "core/settings_store.h"
#include "effects/library_fx_backend.h"
#include "support/synth_decoder.h"
#include "ui/equalizer/frm_equalizer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace sonelle;

namespace {

constexpr int kRate = 44100;
constexpr double kToneHz = 156.0;
constexpr int kMoves = 8;
constexpr int kGapMs = 700;

// A stereo sine of a given length, as a file decoder would give it.
std::unique_ptr<audio::Decoder> sineDecoder(std::int64_t frames)
{
    return std::make_unique<testing::SynthDecoder>(frames, [](std::int64_t frame) {
        return 0.25f * float(std::sin(2 * std::numbers::pi * kToneHz * double(frame) / kRate));
    });
}

// Lets the window's events run for a while.
void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
}

std::int64_t recordedFrames(const QString& wav)
{
    return std::max<qint64>(0, QFileInfo(wav).size() - 44) / 4;
}

// The left channel of a 16-bit stereo WAV written by the wav: output.
std::vector<float> readLeft(const QString& wav)
{
    QFile file(wav);
    std::vector<float> left;
    if (!file.open(QIODevice::ReadOnly))
        return left;
    const QByteArray bytes = file.readAll();
    const qsizetype data = bytes.indexOf("data");
    if (data < 0)
        return left;
    const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData() + data + 8);
    const qsizetype count = (bytes.size() - data - 8) / 4;
    left.reserve(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        left.push_back(float(samples[2 * i]) / 32768.0f);
    return left;
}

// Level in dB of the tone in [from, from + length) (Goertzel).
double toneDb(const std::vector<float>& signal, std::int64_t from, std::int64_t length)
{
    from = std::clamp<std::int64_t>(from, 0, std::int64_t(signal.size()));
    const std::int64_t to = std::min<std::int64_t>(from + length, std::int64_t(signal.size()));
    double c = 0, s = 0;
    for (std::int64_t n = from; n < to; ++n) {
        const double w = 2 * std::numbers::pi * kToneHz * double(n) / kRate;
        c += signal[std::size_t(n)] * std::cos(w);
        s += signal[std::size_t(n)] * std::sin(w);
    }
    const double amplitude = to > from ? 2 * std::hypot(c, s) / double(to - from) : 0;
    return 20 * std::log10(std::max(amplitude, 1e-9));
}

void BM_SliderMoveHeard(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString wav = dir.filePath(QStringLiteral("out.wav"));
        std::vector<std::int64_t> marks;
        {
            audio::Library library({.output = "wav:" + wav.toStdString(), .useEnvironment = false});
            const audio::Handle source = library.streamCreateDecoder(sineDecoder(60LL * kRate));
            const audio::Handle channel = library.tempoCreate(source);
            library.channelSetAttribute(channel, audio::Attribute::Volume, 1.0f);
            library.channelPlay(channel);

            SettingsStore settings{QString()};
            settings.setValue(QStringLiteral("EQSetting"), QStringLiteral("EQEnabled"), 1);
            LibraryFxBackend backend(library, [channel] { return channel; });
            frmEqualizer window(backend, [] { return false; }, settings, dir.filePath(QStringLiteral("EQPresets.ini")),
                                QStringLiteral("CP950"));
            window.Form_Load();
            window.SetFX();
            pump(1000);
            QSlider* band3 = window.slider(bandSlider(3)).hwnd();
            for (int move = 0; move < kMoves; ++move) {
                marks.push_back(recordedFrames(wav));
                band3->setValue(move % 2 == 0 ? -10 : 0);  // as a drag reports it
                pump(kGapMs);
            }
        }
        const std::vector<float> left = readLeft(wav);
        const std::int64_t window = std::int64_t(2 * kRate / kToneHz);  // two periods
        const std::int64_t settled = kGapMs * kRate / 1000 - window - kRate / 50;
        std::vector<double> latenciesMs;
        for (const std::int64_t mark : marks) {
            const double before = toneDb(left, mark - window, window);
            const double after = toneDb(left, mark + settled, window);
            const double halfway = (before + after) / 2;
            for (std::int64_t at = mark; at + window < mark + settled; at += kRate / 1000) {
                const double level = toneDb(left, at, window);
                if ((after > before) == (level > halfway)) {
                    latenciesMs.push_back(double(at + window / 2 - mark) * 1000.0 / kRate);
                    break;
                }
            }
        }
        if (latenciesMs.size() != marks.size()) {
            state.SkipWithError("a move was never heard");
            return;
        }
        std::sort(latenciesMs.begin(), latenciesMs.end());
        const double median = latenciesMs[latenciesMs.size() / 2];
        state.SetIterationTime(median / 1000.0);
        state.counters["median_ms"] = median;
        state.counters["min_ms"] = latenciesMs.front();
        state.counters["max_ms"] = latenciesMs.back();
    }
}
BENCHMARK(BM_SliderMoveHeard)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
