#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace sonelle::engine {

// The bit rate of a file from its size and length: size / (length × 125), rounded halves
// to even, & " kbps"; empty when the length or the result is 0.
QString BitRateText(std::int64_t fileBytes, double lengthSeconds);

// "%ty | %cl | %kh | %br" of a local file; the separators stay when a part is empty.
QString FileInfoText(const QString& formatName, const QString& channelText, int sampleRate,
                     const QString& bitRate);

// The keys of an ICY or HTTP header block (each empty when absent).
struct StreamHeaders {
    QString contentType;
    QString sampleRate;
    QString bitRate;
    QString channels;
    QString stationName;
};

// The bytes of a tag block up to its end (two zero bytes), decoded leniently as UTF-8.
QString TagBlockText(const QByteArray& block);

// Reads the header lines of a stream: NUL and ";" end lines, ": " is read as ":",
// "ice-audio-info:" is dropped; keys match the lower-cased start of a trimmed line, a
// later line overrides an earlier one.
StreamHeaders ParseStreamHeaders(const QByteArray& block);

// "%cl | %kh | %br" of a stream with a header block. `channelText` and `sampleRate` are
// the stream's own, used when the headers give none.
QString StreamInfoText(const StreamHeaders& headers, const QString& channelText, int sampleRate);

// The WMA tags of a stream: "bitrate=" in bits per second and "wmfsdkversion=".
struct WmaTags {
    QString bitRate;
    QString encoderVersion;
};
WmaTags ParseWmaTags(const QByteArray& block);

// "%cl %kh %br" of a WMA stream: "%kh" without a space before "Hz", "%br" in kbps (0 for
// a bit rate text that is not a finite number up to 10^12).
QString WmaInfoText(const WmaTags& tags, const QString& channelText, int sampleRate);

}  // namespace sonelle::engine
