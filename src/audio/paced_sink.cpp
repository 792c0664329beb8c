/*
 * Pulls audio at playback speed without a sound device. start() runs a thread that fills one
 * period, hands it to write() and sleeps; openFile() must come first for a recording, since
 * write() drops frames while no WAV is open.
 */
#include "audio/paced_sink.h"

#include "audio/denormals.h"
#include "audio/library.h"

#include <chrono>

namespace sonelle::audio {
namespace {
constexpr long kPeriodFrames = 1024;
}

PacedSink::PacedSink(std::string wavPath) : m_path(std::move(wavPath)) {}

PacedSink::~PacedSink()
{
    stop();
    m_wav.close();
}

bool PacedSink::openFile()
{
    return m_path.empty() || m_wav.open(m_path, kOutputRate, kOutputChannels);
}

std::string PacedSink::name() const
{
    return m_path.empty() ? "null" : "wav:" + m_path;
}

bool PacedSink::start(Pull pull)
{
    // The old thread must be joined before m_pull and m_period, which it uses, are replaced.
    stop();
    m_pull = std::move(pull);
    m_period.assign(std::size_t(kPeriodFrames) * kOutputChannels, 0.0f);
    m_running.store(true);
    m_thread = std::thread([this] { run(); });
    return true;
}

void PacedSink::stop()
{
    m_running.store(false);
    if (m_thread.joinable())
        m_thread.join();
}

void PacedSink::write(const float* frames, long count)
{
    if (m_wav.isOpen())
        m_wav.write(frames, count);
}

void PacedSink::run()
{
    flushDenormals();
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(kPeriodFrames) / kOutputRate));
    auto next = Clock::now();
    while (m_running.load()) {
        m_pull(m_period.data(), kPeriodFrames);
        write(m_period.data(), kPeriodFrames);
        // Deadlines advance from the last one, not from the waking time, so delays do not add up
        // and late periods follow without sleeping.
        next += period;
        std::this_thread::sleep_until(next);
    }
}

}  // namespace sonelle::audio
