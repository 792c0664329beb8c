#pragma once

#include "audio/sink.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace sonelle::audio {

// The system's sound device through SDL2 (PipeWire, PulseAudio or ALSA), 44.1 kHz
// stereo float, 1,024-frame periods. SDL's audio thread calls the pull function.
//
// A watchdog thread polls the device's status every kPollMs. A device that SDL reports
// stopped (unplugged, sound server gone) is closed with the audio subsystem, and the
// watchdog itself pulls the mixer at the device's pace (Lost), so positions advance and
// tracks end as on a device; every kReopenMs it starts SDL's audio again (which finds a
// restarted sound server) and reopens the default device. After `idlePauseMs` of pulls
// with no stream in the mix the device is paused (Idle); wake() resumes it.
class SdlSink final : public Sink {
public:
    static constexpr int kPollMs = 200;
    static constexpr int kReopenMs = 2000;

    explicit SdlSink(int idlePauseMs = 5000);
    ~SdlSink() override;
    bool start(Pull pull) override;
    void stop() override;
    std::string name() const override { return "sdl"; }
    void wake() override;
    OutputState state() const override { return m_state.load(); }
    void simulateLoss() override;

private:
    static void callback(void* self, std::uint8_t* stream, int bytes);
    bool openDevice();   // the audio subsystem and a paused device, or neither
    void closeDevice();  // both
    void watch();        // the watchdog thread

    const long m_idlePauseFrames;
    // Set before the device or the watchdog starts. Called by one thread at a time: SDL's
    // audio thread while the device is open, the watchdog while it is lost.
    Pull m_pull;
    // The owner thread while the watchdog is not running; the watchdog while it runs.
    std::uint32_t m_device = 0;
    bool m_open = false;          // the subsystem is initialised and m_device was opened
    std::vector<float> m_period;  // the watchdog's pulls while the device is lost

    std::atomic<long> m_silentFrames{0};  // frames pulled since a stream was last in the mix
    std::atomic<OutputState> m_state{OutputState::Running};

    // Requests to the watchdog. The lock is never held across an SDL call or a pull.
    std::mutex m_lock;
    std::condition_variable m_requests;
    bool m_quit = false;           // guarded by m_lock
    bool m_wakeRequested = false;  // guarded by m_lock
    bool m_lossRequested = false;  // guarded by m_lock
    std::thread m_watchdog;
};

}  // namespace sonelle::audio
