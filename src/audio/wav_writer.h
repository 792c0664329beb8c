#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace sonelle::audio {

// Writes a 16-bit PCM WAV file of 44.1 kHz stereo from float frames (rounded, clipped).
// The header's sizes are filled in by close() (and the destructor).
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // `bufferBytes` > 0: the file's buffer instead of stdio's few kilobytes, for a
    // writer that wants few large writes rather than data on disk soon.
    bool open(const std::string& path, int sampleRate = 44100, int channels = 2, std::size_t bufferBytes = 0);
    bool write(const float* frames, long count);
    bool close();
    bool isOpen() const { return m_file != nullptr; }
    std::int64_t framesWritten() const { return m_frames; }

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<char[]> m_fileBuffer;  // the stream's buffer: outlives m_file
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::vector<std::int16_t> m_buffer;
    int m_sampleRate = 44100;
    int m_channels = 2;
    std::int64_t m_frames = 0;
    bool m_failed = false;
};

// Float samples to 16-bit: x × 32768, rounded to nearest, clipped; exact for samples that
// came from 16-bit.
std::int16_t floatToS16(float sample);
// floatToS16 over `count` samples.
void floatsToS16(const float* in, std::size_t count, std::int16_t* out);

}  // namespace sonelle::audio
