#pragma once

#include "audio/sink.h"
#include "audio/wav_writer.h"

#include <atomic>
#include <thread>
#include <vector>

namespace sonelle::audio {

// A sink without a device that behaves like one: its thread asks for a 1,024-frame period
// every 23.2 ms of the steady clock. `null` drops the frames; `wav:PATH` records them.
class PacedSink final : public Sink {
public:
    // Empty path: the null sink.
    explicit PacedSink(std::string wavPath = {});
    ~PacedSink() override;
    // False when the WAV file cannot be created.
    bool openFile();
    bool start(Pull pull) override;
    void stop() override;
    void write(const float* frames, long count) override;
    std::string name() const override;

private:
    void run();

    std::string m_path;
    WavWriter m_wav;              // the sink thread while running; the owner otherwise
    Pull m_pull;
    std::vector<float> m_period;  // the sink thread
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

}  // namespace sonelle::audio
