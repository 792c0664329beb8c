// Throughput of the playback pipeline against ffmpeg's decode-only run, in the same run
// on the same files: a 3-minute FLAC and MP3 (made by the ffmpeg CLI), rendered at
// neutral tempo and pitch without effects, and decoded by `ffmpeg -i FILE -f null -`.
// Reports audio seconds per CPU second for both and their ratio (the pipeline should
// reach 0.9 or more). The *_effects runs turn every effect on (16 bands at +3 dB,
// reverb 48, echo 50, chorus 50, as the equalizer window applies them) against ffmpeg
// decoding through sixteen `equalizer` filters, `aecho` and `chorus` (the pipeline
// should be at least as fast: ratio 1 or more).
//
//   build/bench/render_vs_ffmpeg --benchmark_min_time=2

#include "audio/render_job.h"
#include "effects/effects_engine.h"
#include "effects/library_fx_backend.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double kSeconds = 180.0;

double cpuSeconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

double selfCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// Runs a program; its CPU seconds, or a negative value when it failed.
double runMeasured(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return cpuSeconds(usage);
}

struct Fixtures {
    std::filesystem::path folder;
    Fixtures()
    {
        char pattern[] = "/tmp/sonelle-bench-XXXXXX";
        folder = mkdtemp(pattern);
        const std::string signal = "aevalsrc=0.3*sin(2*PI*440*t)+0.1*random(0)|0.3*sin(2*PI*523.25*t)+0.1*random(1)"
                                   ":s=44100:d=" + std::to_string(int(kSeconds));
        for (const char* extension : {"flac", "mp3"}) {
            const std::string file = (folder / (std::string("in.") + extension)).string();
            if (runMeasured({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", signal, file}) < 0)
                std::fprintf(stderr, "cannot make %s with ffmpeg\n", file.c_str());
        }
    }
    ~Fixtures()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::string file(const std::string& extension) const { return (folder / ("in." + extension)).string(); }
};

Fixtures& fixtures()
{
    static Fixtures instance;
    return instance;
}

// Every effect on, as the window applies it when a track opens.
void allEffectsOn(sonelle::audio::Library& library, sonelle::audio::Handle stream)
{
    using namespace sonelle;
    LibraryFxBackend backend(library, [stream] { return stream; });
    EffectsEngine engine(backend, [] { return false; }, nullptr);
    engine.values().setEnabled(true);
    for (int band = 0; band < kBandCount; ++band)
        engine.values().setPosition(bandSlider(band), -3);  // +3 dB
    engine.values().setPosition(EffectSlider::Reverb, 48);
    engine.values().setPosition(EffectSlider::Echo, 50);
    engine.values().setPosition(EffectSlider::Chorus, 50);
    engine.SetFX();
}

std::string ffmpegEffectChain()
{
    std::string chain;
    for (const float centre : sonelle::kBandCentersHz)
        chain += "equalizer=f=" + std::to_string(int(centre)) + ":t=o:w=2:g=3,";
    return chain + "aecho=1:1:500|500:0.5|0.5,chorus=0.5:0.9:16:0.5:1.1:1.6";
}

void renderVersusFfmpeg(benchmark::State& state, const std::string& extension, bool effects)
{
    const std::string input = fixtures().file(extension);
    double pipelineCpu = 0, ffmpegCpu = 0;
    std::vector<std::string> ffmpegArgs = {"ffmpeg", "-nostdin", "-v", "error", "-i", input};
    if (effects)
        ffmpegArgs.insert(ffmpegArgs.end(), {"-af", ffmpegEffectChain()});
    ffmpegArgs.insert(ffmpegArgs.end(), {"-f", "null", "-"});
    for (auto _ : state) {
        sonelle::audio::RenderRequest request;
        request.input = input;
        request.output = (fixtures().folder / "out.wav").string();
        if (effects)
            request.onStream = allEffectsOn;
        const double before = selfCpuSeconds();
        const sonelle::audio::RenderResult result = sonelle::audio::renderFile(request);
        const double pipeline = selfCpuSeconds() - before;
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        const double ffmpeg = runMeasured(ffmpegArgs);
        if (ffmpeg < 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(pipeline);
        pipelineCpu += pipeline;
        ffmpegCpu += ffmpeg;
    }
    const double iterations = double(state.iterations());
    state.counters["pipeline_x"] = kSeconds * iterations / pipelineCpu;  // audio s per CPU s
    state.counters["ffmpeg_x"] = kSeconds * iterations / ffmpegCpu;
    state.counters["ratio"] = ffmpegCpu / pipelineCpu;  // pipeline throughput / ffmpeg's
}

BENCHMARK_CAPTURE(renderVersusFfmpeg, flac, std::string("flac"), false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderVersusFfmpeg, mp3, std::string("mp3"), false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderVersusFfmpeg, flac_effects, std::string("flac"), true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderVersusFfmpeg, mp3_effects, std::string("mp3"), true)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
