#include "audio/sdl_sink.h"

#include "audio/denormals.h"
#include "audio/library.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace sonelle::audio {
namespace {

constexpr int kPeriodFrames = 1024;
using Clock = std::chrono::steady_clock;
// A watchdog held up (a reopen attempt, a loaded machine) pulls at most this much at
// once to catch up; anything older is let go rather than rushed through.
constexpr auto kMaxCatchUp = std::chrono::milliseconds(250);

}  // namespace

SdlSink::SdlSink(int idlePauseMs) : m_idlePauseFrames(long(std::max(0, idlePauseMs)) * kOutputRate / 1000) {}

SdlSink::~SdlSink()
{
    stop();
}

void SdlSink::callback(void* self, std::uint8_t* stream, int bytes)
{
    auto* sink = static_cast<SdlSink*>(self);
    flushDenormals();  // SDL's thread is new after every reopen
    const long frames = bytes / long(sizeof(float) * kOutputChannels);
    if (sink->m_pull(reinterpret_cast<float*>(stream), frames))
        sink->m_silentFrames.store(0, std::memory_order_relaxed);
    else
        sink->m_silentFrames.fetch_add(frames, std::memory_order_relaxed);
}

bool SdlSink::openDevice()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = kOutputChannels;
    want.samples = kPeriodFrames;
    want.callback = &SdlSink::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // opens paused
    if (m_device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m_open = true;
    m_silentFrames.store(0);
    return true;
}

void SdlSink::closeDevice()
{
    if (!m_open)
        return;
    SDL_CloseAudioDevice(m_device);  // waits for the callback to return
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_device = 0;
    m_open = false;
}

bool SdlSink::start(Pull pull)
{
    stop();
    SDL_SetHint(SDL_HINT_APP_NAME, "Sonelle");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Sonelle");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "music");
    m_pull = std::move(pull);
    m_period.assign(std::size_t(kPeriodFrames) * kOutputChannels, 0.0f);
    if (!openDevice())
        return false;
    m_state.store(OutputState::Running);
    SDL_PauseAudioDevice(m_device, 0);
    {
        const std::lock_guard lock(m_lock);
        m_quit = m_wakeRequested = m_lossRequested = false;
    }
    m_watchdog = std::thread([this] { watch(); });
    return true;
}

void SdlSink::stop()
{
    if (m_watchdog.joinable()) {
        {
            const std::lock_guard lock(m_lock);
            m_quit = true;
        }
        m_requests.notify_all();
        m_watchdog.join();  // a reopen under way finishes first; then the device is ours
    }
    closeDevice();
}

void SdlSink::wake()
{
    {
        const std::lock_guard lock(m_lock);
        m_silentFrames.store(0);
        m_wakeRequested = true;
    }
    m_requests.notify_all();
}

void SdlSink::simulateLoss()
{
    {
        const std::lock_guard lock(m_lock);
        m_lossRequested = true;
    }
    m_requests.notify_all();
}

void SdlSink::watch()
{
    flushDenormals();  // the watchdog mixes while the device is lost
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(kPeriodFrames) / kOutputRate));
    bool paused = false;
    Clock::time_point nextPull, nextReopen;
    std::unique_lock lock(m_lock);
    for (;;) {
        const bool lost = m_state.load() == OutputState::Lost;
        const auto until = lost ? std::min(nextPull, nextReopen) : Clock::now() + std::chrono::milliseconds(kPollMs);
        m_requests.wait_until(lock, until, [this] { return m_quit || m_wakeRequested || m_lossRequested; });
        if (m_quit)
            return;
        const bool wakeRequested = std::exchange(m_wakeRequested, false);
        const bool lossRequested = std::exchange(m_lossRequested, false);
        lock.unlock();

        if (!lost) {
            // The test hook closes the device behind the sink's back; its id goes stale, and
            // the status poll below finds it as it finds an unplugged one.
            if (lossRequested)
                SDL_CloseAudioDevice(m_device);
            if (SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) {
                closeDevice();  // a stale id is refused quietly; the subsystem goes either way
                paused = false;
                m_state.store(OutputState::Lost);
                nextPull = Clock::now();
                nextReopen = nextPull + std::chrono::milliseconds(kReopenMs);
            } else if (paused && (wakeRequested || m_silentFrames.load() < m_idlePauseFrames)) {
                SDL_PauseAudioDevice(m_device, 0);
                paused = false;
                m_state.store(OutputState::Running);
            } else if (!paused && m_silentFrames.load() >= m_idlePauseFrames) {
                SDL_PauseAudioDevice(m_device, 1);
                paused = true;
                m_state.store(OutputState::Idle);
            }
        }
        if (m_state.load() == OutputState::Lost) {
            const auto now = Clock::now();
            nextPull = std::max(nextPull, now - kMaxCatchUp);
            for (; nextPull <= now; nextPull += period)
                m_pull(m_period.data(), kPeriodFrames);
            if (now >= nextReopen) {
                if (openDevice()) {
                    m_state.store(OutputState::Running);
                    SDL_PauseAudioDevice(m_device, 0);  // the watchdog has stopped pulling
                } else {
                    nextReopen = Clock::now() + std::chrono::milliseconds(kReopenMs);
                }
            }
        }
        lock.lock();
    }
}

}  // namespace sonelle::audio
