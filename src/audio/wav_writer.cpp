/*
 * Converts float samples to 16-bit and streams them to disk behind a 44-byte WAV header. open()
 * writes that header with a data size of zero as a placeholder, write() converts into m_buffer and
 * appends, and close() works out the real size from the frames counted and rewrites the header in
 * place. A short write sets m_failed, which lasts until the next open() and makes close() return
 * false.
 */
#include "audio/wav_writer.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sonelle::audio {
namespace {

void put16(unsigned char* p, std::uint32_t v)
{
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
}
void put32(unsigned char* p, std::uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

void makeHeader(unsigned char* h, int rate, int channels, std::uint32_t dataBytes)
{
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, std::uint32_t(channels));
    put32(h + 24, std::uint32_t(rate));
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
    put32(h + 28, std::uint32_t(rate * channels * 2));
    put16(h + 32, std::uint32_t(channels * 2));
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

}  // namespace

std::int16_t floatToS16(float sample)
{
    const float scaled = std::nearbyint(sample * 32768.0f);
    // The cast below is reached only by values that fit: an input of 1.0 scales to 32768 and is
    // clipped to 32767.
    if (!(scaled > -32768.0f))  // also NaN
        return -32768;
    if (scaled > 32767.0f)
        return 32767;
    return std::int16_t(scaled);
}

void floatsToS16(const float* in, std::size_t count, std::int16_t* out)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight at a time with the same result as floatToS16: clamped first (a NaN takes the
    // lower bound, as maxps answers its second operand then), then rounded to nearest
    // even by the default rounding mode.
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    for (; i + 8 <= count; i += 8) {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(in + i), scale), low), high);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(in + i + 4), scale), low), high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
    }
#endif
    // The last one to seven samples, or the whole input in a build without SSE2.
    for (; i < count; ++i)
        out[i] = floatToS16(in[i]);
}

WavWriter::~WavWriter()
{
    close();
}

bool WavWriter::open(const std::string& path, int sampleRate, int channels, std::size_t bufferBytes)
{
    close();
    m_file.reset(std::fopen(path.c_str(), "wb"));
    if (!m_file)
        return false;
    if (bufferBytes > 0) {
        // close() has already ended the old stream, so no open file still uses the array replaced
        // here. setvbuf must come before the first write to the stream.
        m_fileBuffer = std::make_unique<char[]>(bufferBytes);
        std::setvbuf(m_file.get(), m_fileBuffer.get(), _IOFBF, bufferBytes);
    }
    m_sampleRate = sampleRate;
    m_channels = channels;
    m_frames = 0;
    m_failed = false;
    unsigned char header[44];
    makeHeader(header, sampleRate, channels, 0);
    m_failed = std::fwrite(header, 1, 44, m_file.get()) != 44;
    return !m_failed;
}

bool WavWriter::write(const float* frames, long count)
{
    if (!m_file || count <= 0)
        return m_file != nullptr;
    const std::size_t samples = std::size_t(count) * m_channels;
    // Only ever grown, so blocks of equal size allocate once.
    if (m_buffer.size() < samples)
        m_buffer.resize(samples);
    floatsToS16(frames, samples, m_buffer.data());
    // WAV is little-endian; so is every machine this builds for.
    if (std::fwrite(m_buffer.data(), sizeof(std::int16_t), samples, m_file.get()) != samples)
        m_failed = true;
    m_frames += count;
    return !m_failed;
}

bool WavWriter::close()
{
    if (!m_file)
        return false;
    // Capped while still 64-bit: 0xFFFFFFD0 + 36 is 0xFFFFFFF4, so the RIFF size in the header
    // does not wrap either.
    const auto bytes = std::uint32_t(std::min<std::int64_t>(m_frames * m_channels * 2, 0xFFFFFFD0));
    unsigned char header[44];
    makeHeader(header, m_sampleRate, m_channels, bytes);
    bool ok = !m_failed && std::fseek(m_file.get(), 0, SEEK_SET) == 0
              && std::fwrite(header, 1, 44, m_file.get()) == 44;
    // The flush stands first so that it runs even when ok is already false. FileCloser drops the
    // result of fclose, so errors from buffered data have to be caught here.
    ok = std::fflush(m_file.get()) == 0 && ok;
    m_file.reset();
    return ok;
}

}  // namespace sonelle::audio
