/*
 * Produces audio files with the ffmpeg program, loads them as interleaved 16-bit samples and
 * measures the result. makeAudio() writes a file, and ffmpegDecode() or readWav() turns one into a
 * Pcm. channel() picks one channel out of that as floats, the form in which the frequency,
 * amplitude and lag functions take their signal.
 */
#include "support/audio_fixtures.h"

#include "support/child_process.h"
#include "support/run_program.h"

#include <QFile>

#include <cmath>
#include <cstring>
#include <numbers>

namespace sonelle::testing {

bool runFfmpeg(const QStringList& args)
{
    return runProgram(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + args, 600000).status == 0;
}

bool makeAudio(const QString& path, const QString& lavfiSource, const QStringList& outputOptions)
{
    return runFfmpeg(QStringList{"-f", "lavfi", "-i", lavfiSource} + outputOptions + QStringList{path});
}

Pcm ffmpegDecode(const QString& path, bool keepFormat)
{
    QStringList args{"-nostdin", "-v", "error", "-i", path};
    if (!keepFormat)
        args << "-ar" << "44100" << "-ac" << "2";
    args << "-f" << "s16le" << "-";
    ChildProcess process;
    if (process.start(QStringLiteral("ffmpeg"), args))
        process.waitForFinished(600000);
    const QByteArray& bytes = process.out();
    Pcm pcm;
    pcm.sampleRate = 44100;
    pcm.channels = 2;
    pcm.samples.resize(std::size_t(bytes.size()) / 2);
    std::memcpy(pcm.samples.data(), bytes.constData(), pcm.samples.size() * 2);
    return pcm;
}

Pcm readWav(const QString& path)
{
    QFile file(path);
    Pcm pcm;
    if (!file.open(QIODevice::ReadOnly))
        return pcm;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return pcm;
    auto u16 = [&](int at) { return int(std::uint8_t(bytes[at])) | int(std::uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](int at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
    // Format tag 1 is plain PCM. The fixed offsets 20, 22, 24 and 34 hold only with "fmt " as the
    // first chunk, at byte 12.
    if (u16(20) != 1 || u16(34) != 16)
        return pcm;
    // Chunks after "fmt " (ffmpeg adds a LIST chunk) until "data".
    int at = 12;
    // RIFF pads a chunk of odd length with one byte that its size leaves out: a size of 27 moves
    // on by 8 + 27 + 1 = 36 bytes.
    while (at + 8 <= bytes.size() && bytes.mid(at, 4) != "data")
        at += 8 + int(u32(at + 4)) + int(u32(at + 4) & 1);
    if (at + 8 > bytes.size())
        return pcm;
    pcm.channels = u16(22);
    pcm.sampleRate = int(u32(24));
    // The stated size is limited to the bytes that follow the chunk header, so a file cut short
    // gives fewer samples and the copy stays inside the buffer.
    const std::size_t dataBytes = std::min<std::size_t>(u32(at + 4), std::size_t(bytes.size()) - std::size_t(at) - 8);
    pcm.samples.resize(dataBytes / 2);
    std::memcpy(pcm.samples.data(), bytes.constData() + at + 8, pcm.samples.size() * 2);
    return pcm;
}

std::vector<float> channel(const Pcm& pcm, int index, long from, long count)
{
    const long frames = pcm.frames();
    // With 100 frames, from 90 and count 20 gives the last 10; a start past the end gives an empty
    // result.
    if (count < 0 || from + count > frames)
        count = std::max(0L, frames - from);
    std::vector<float> out(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i)
        out[std::size_t(i)] = pcm.samples[std::size_t((from + i) * pcm.channels + index)] / 32768.0f;
    return out;
}

double sineFrequency(const std::vector<float>& signal, int sampleRate)
{
    double first = -1, last = -1;
    long crossings = 0;
    for (std::size_t i = 1; i < signal.size(); ++i) {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f) {
            // A straight line between the two samples places the crossing: -0.25 at index 9 and
            // 0.75 at index 10 give 9.25.
            const double at = double(i - 1) + signal[i - 1] / double(signal[i - 1] - signal[i]);
            if (first < 0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    if (crossings == 0)
        return 0;
    // The first crossing only starts the measure, so the count is of whole periods: 441 of them
    // over 44100 samples at 44100 Hz give 441 Hz.
    return crossings * sampleRate / (last - first);
}

double toneAmplitude(const float* signal, long count, double frequency, int sampleRate)
{
    // Summing against both cosine and sine makes the result independent of the tone's phase.
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    double re = 0, im = 0;
    for (long i = 0; i < count; ++i) {
        re += signal[i] * std::cos(w * i);
        im -= signal[i] * std::sin(w * i);
    }
    return 2.0 * std::hypot(re, im) / count;
}

long bestLag(const std::vector<float>& a, const std::vector<float>& b, long maxLag)
{
    long best = 0;
    double bestScore = -1e300;
    // Leaving maxLag samples out at both ends keeps i + lag in range and gives every lag the same
    // number of products. Both signals must be longer than 2 * maxLag. A positive result means
    // that b runs later than a.
    const long n = long(std::min(a.size(), b.size())) - 2 * maxLag;
    for (long lag = -maxLag; lag <= maxLag; ++lag) {
        double score = 0;
        for (long i = maxLag; i < maxLag + n; ++i)
            score += double(a[std::size_t(i)]) * b[std::size_t(i + lag)];
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

}  // namespace sonelle::testing
