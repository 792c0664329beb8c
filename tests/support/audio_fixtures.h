#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace sonelle::testing {

// Interleaved 16-bit PCM.
struct Pcm {
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
    long frames() const { return channels ? long(samples.size()) / channels : 0; }
};

// Runs `ffmpeg -v error -y ARGS` and returns true when it succeeded.
bool runFfmpeg(const QStringList& args);
// Generates an audio file with ffmpeg from a lavfi source and output options.
bool makeAudio(const QString& path, const QString& lavfiSource, const QStringList& outputOptions);
// ffmpeg's own decode of a file as 16-bit stereo 44.1 kHz (or the file's own layout with
// `keepFormat`).
Pcm ffmpegDecode(const QString& path, bool keepFormat = false);
// A 16-bit PCM WAV file; empty samples when it is not one.
Pcm readWav(const QString& path);

// One channel of a PCM block as floats (-1..1).
std::vector<float> channel(const Pcm& pcm, int index, long from = 0, long count = -1);
// The frequency of a sine from its rising zero crossings between `from` and `from + count`.
double sineFrequency(const std::vector<float>& signal, int sampleRate);
// Amplitude of a frequency in a block (Goertzel), 1.0 for a full-scale sine.
double toneAmplitude(const float* signal, long count, double frequency, int sampleRate);
// The lag (in frames, within ±maxLag) at which `b` best matches `a`.
long bestLag(const std::vector<float>& a, const std::vector<float>& b, long maxLag);

}  // namespace sonelle::testing
