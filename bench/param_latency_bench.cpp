// How soon a change of tempo, pitch, balance or position is heard: a sweep (the probe of
// tests/support/sweep_probe.h, whose frequency tells the source time) plays through the
// real pipeline into a wav: output paced in real time, and the attribute is moved a
// number of times; for each move, the time from the call to the first frame of the
// recording that shows it (a jump of the source time heard or of its frequency, the left
// channel falling silent or coming back).
//
//   build/bench/param_latency_bench --benchmark_min_time=1
//
// Tempo moves go 0 -> +100 %, then between -50 % and +100 %; pitch between 0 and +3
// semitones (into the tempo stage and out of it); balance between 0 and full right;
// seeks 0.3 s ahead of the frame being heard. Each move is made a known time after the
// output wrote a period (the recording grew), so the frame being heard at the call is
// known to the scheduling jitter of the bench (a fraction of a millisecond when idle);
// the calls are spread evenly over the period, so a change taken at the next period
// counts 0 to 23 ms.

#include "audio/library.h"
#include "support/sweep_probe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace sonelle;

namespace {

constexpr int kRate = testing::kSweepRate;
constexpr int kMoves = 8;
constexpr int kGapMs = 700;
constexpr int kPeriodFrames = 1024;  // the wav: output's period
constexpr int kPeriodUs = kPeriodFrames * 1000000LL / kRate;

enum class Kind { Tempo, Pitch, Balance, Seek };

std::int64_t recordedFrames(const std::filesystem::path& wav)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(wav, error);
    return error ? 0 : std::max<std::int64_t>(0, std::int64_t(size) - 44) / 4;
}

// The left channel of a 16-bit stereo WAV written by the wav: output.
std::vector<float> readLeft(const std::filesystem::path& wav)
{
    std::ifstream file(wav, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<float> left;
    const std::size_t data = bytes.find("data");
    if (data == std::string::npos)
        return left;
    for (std::size_t at = data + 8; at + 4 <= bytes.size(); at += 4) {
        const auto sample = std::int16_t(std::uint16_t(std::uint8_t(bytes[at])) | std::uint16_t(std::uint8_t(bytes[at + 1])) << 8);
        left.push_back(float(sample) / 32768.0f);
    }
    return left;
}

// The first frame from `from` on where the left channel is silent (or sounds again).
long leftTurns(const std::vector<float>& left, long from, long until, bool silent)
{
    constexpr float kQuiet = 2.0f / 32768;
    for (long i = std::max(0L, from); i + 3 < std::min<long>(until, long(left.size())); ++i) {
        const bool quiet = std::abs(left[std::size_t(i)]) <= kQuiet && std::abs(left[std::size_t(i + 1)]) <= kQuiet
                           && std::abs(left[std::size_t(i + 2)]) <= kQuiet;
        if (silent ? quiet : std::abs(left[std::size_t(i)]) > 100.0f / 32768)
            return i;
    }
    return -1;
}

// Makes move `index` and returns how its first frame is found in the recording.
struct Move {
    double jumpSeconds = 0;
    int direction = 0;
    bool balance = false;
    bool silent = false;
};

Move makeMove(Kind kind, int index, audio::Library& library, audio::Handle channel)
{
    switch (kind) {
    case Kind::Tempo: {
        const float tempo = index % 2 == 0 ? 100.0f : -50.0f;
        library.channelSetAttribute(channel, audio::Attribute::Tempo, tempo);
        return {.jumpSeconds = 0.015, .direction = tempo > 0 ? 1 : -1};
    }
    case Kind::Pitch: {
        const bool up = index % 2 == 0;
        library.channelSetAttribute(channel, audio::Attribute::TempoPitch, up ? 3.0f : 0.0f);
        return {.jumpSeconds = 0.04, .direction = up ? 1 : -1};
    }
    case Kind::Balance: {
        const bool right = index % 2 == 0;
        library.channelSetAttribute(channel, audio::Attribute::Pan, right ? 1.0f : 0.0f);
        return {.balance = true, .silent = right};
    }
    case Kind::Seek: {
        const std::int64_t frame = library.channelGetPosition(channel) / 4 + kRate * 3 / 10;
        library.channelSetPosition(channel, frame * 4);
        return {.jumpSeconds = 0.15, .direction = 0};
    }
    }
    return {};
}

void measure(benchmark::State& state, Kind kind)
{
    for (auto _ : state) {
        char pattern[] = "/tmp/param_latency_XXXXXX";
        if (!mkdtemp(pattern)) {
            state.SkipWithError("no temporary folder");
            return;
        }
        const std::filesystem::path dir = pattern;
        const std::filesystem::path wav = dir / "out.wav";
        std::vector<std::int64_t> marks;
        std::vector<Move> moves;
        {
            audio::Library library({.output = "wav:" + wav.string(), .useEnvironment = false});
            const audio::Handle source = library.streamCreateDecoder(testing::sweepDecoder(600LL * kRate));
            const audio::Handle channel = library.tempoCreate(source);
            library.channelPlay(channel);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            using Clock = std::chrono::steady_clock;
            for (int move = 0; move < kMoves; ++move) {
                // Right after the output wrote a period, then some way into the next one
                // (spread over the period): the frame being heard at the call is the one
                // that far into the period just written.
                const std::int64_t before = recordedFrames(wav);
                std::int64_t written = before;
                const auto giveUp = Clock::now() + std::chrono::milliseconds(200);
                while ((written = recordedFrames(wav)) == before && Clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                const auto wrote = Clock::now();
                std::this_thread::sleep_for(std::chrono::microseconds(kPeriodUs * move / kMoves));
                const auto called = Clock::now();
                moves.push_back(makeMove(kind, move, library, channel));
                const double into = std::chrono::duration<double>(called - wrote).count();
                marks.push_back(written - kPeriodFrames + std::int64_t(into * kRate));
                std::this_thread::sleep_for(std::chrono::milliseconds(kGapMs));
            }
        }
        const std::vector<float> left = readLeft(wav);
        std::filesystem::remove_all(dir);
        std::vector<double> latenciesMs;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const long from = long(marks[i]) - kRate / 100;  // the call lags the recording a little
            const long until = long(marks[i]) + kGapMs * kRate / 1000;
            const Move& move = moves[i];
            const long heard = move.balance ? leftTurns(left, from, until, move.silent)
                                            : testing::sweepJump(left, from, until, move.jumpSeconds, move.direction);
            if (heard < 0) {
                state.SkipWithError("a move was never heard");
                return;
            }
            latenciesMs.push_back(double(heard - marks[i]) * 1000.0 / kRate);
        }
        std::sort(latenciesMs.begin(), latenciesMs.end());
        const double median = latenciesMs[latenciesMs.size() / 2];
        state.SetIterationTime(std::max(0.0, median) / 1000.0);
        state.counters["median_ms"] = median;
        state.counters["min_ms"] = latenciesMs.front();
        state.counters["max_ms"] = latenciesMs.back();
    }
}

void BM_TempoMoveHeard(benchmark::State& state) { measure(state, Kind::Tempo); }
void BM_PitchMoveHeard(benchmark::State& state) { measure(state, Kind::Pitch); }
void BM_BalanceMoveHeard(benchmark::State& state) { measure(state, Kind::Balance); }
void BM_SeekHeard(benchmark::State& state) { measure(state, Kind::Seek); }
BENCHMARK(BM_TempoMoveHeard)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PitchMoveHeard)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BalanceMoveHeard)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekHeard)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
