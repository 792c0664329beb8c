/*
 * Sums the playing streams into one stereo buffer and drops those that have ended. The list holds
 * plain pointers, so a stream must leave it before it is destroyed. mix takes the lock itself,
 * while add and remove expect it held, which lets mix call remove.
 */
#include "audio/mixer.h"

#include "audio/denormals.h"
#include "audio/tempo_stream.h"

#include <algorithm>

namespace sonelle::audio {

bool Mixer::add(TempoStream* stream)
{
    if (std::find(m_playing.begin(), m_playing.begin() + m_count, stream) != m_playing.begin() + m_count)
        return true;
    if (m_count == kMaxPlaying)
        return false;
    m_playing[m_count++] = stream;
    m_countShown.store(m_count, std::memory_order_relaxed);
    stream->flowing = false;
    return true;
}

void Mixer::remove(TempoStream* stream)
{
    auto end = m_playing.begin() + m_count;
    auto at = std::find(m_playing.begin(), end, stream);
    if (at == end)
        return;
    // Closes the gap and keeps the order; mix relies on the next stream moving into this slot, so
    // it does not advance i.
    std::copy(at + 1, end, at);
    --m_count;
    m_countShown.store(m_count, std::memory_order_relaxed);
}

long Mixer::mix(float* out, long frames, bool wait)
{
    const ScopedDenormalsFlushed denormals;  // the effects run in here
    std::fill(out, out + 2 * frames, 0.0f);
    const std::lock_guard guard(m_lock);
    long most = 0;
    for (int i = 0; i < m_count;) {
        TempoStream* stream = m_playing[i];
        const long given = stream->mixInto(out, frames, wait);
        most = std::max(most, given);
        if (stream->ended()) {
            stream->state = TempoStream::State::Stopped;
            stream->publishMixState();
            remove(stream);
            continue;
        }
        // With 512 frames asked, gifts of 200, 512 and 300 count one underrun, the last: flowing
        // turns true only at 512.
        if (given < frames && stream->flowing)
            m_underruns.fetch_add(1, std::memory_order_relaxed);
        stream->flowing = stream->flowing || given == frames;
        stream->publishMixState();
        ++i;
    }
    return most;
}

}  // namespace sonelle::audio
