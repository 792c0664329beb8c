/*
 * Supplies simple text functions packed into a StreamTexts record, plus numeric queries for sample
 * rate, length and position. The three text functions are local to this file, so callers reach
 * them through the record that basicStreamTexts fills. The numeric queries go straight to the
 * library and fall back to 0.
 */
#include "engine/stream_texts.h"

#include <cmath>

namespace sonelle::engine {

namespace {

QString basicFormatName(const audio::Library& library, audio::Handle stream)
{
    const auto info = library.channelGetInfo(stream);
    if (!info)
        return {};
    switch (info->channelType) {
    case audio::ctype::kMp1: return QStringLiteral("MP1");
    case audio::ctype::kMp2: return QStringLiteral("MP2");
    case audio::ctype::kMp3: return QStringLiteral("MP3");
    case audio::ctype::kVorbis: return QStringLiteral("OGG");
    case audio::ctype::kAiff: return QStringLiteral("AIFF");
    case audio::ctype::kFlac: return QStringLiteral("FLAC");
    case audio::ctype::kWave:
    case audio::ctype::kWavePcm:
    case audio::ctype::kWaveFloat: return QStringLiteral("WAV");
    default: return QStringLiteral("未知");
    }
}

QString basicChannelText(const audio::Library& library, audio::Handle stream)
{
    const auto info = library.channelGetInfo(stream);
    if (!info)
        return {};
    if (info->channels == 1)
        return QStringLiteral("單聲道");
    if (info->channels == 2)
        return QStringLiteral("立體聲");
    return QString::number(info->channels) + QStringLiteral(" 聲道");
}

QString basicFormatDuration(double seconds)
{
    // Rounding comes before the split, so 59.6 becomes 60 and shows as 1:00, not 0:60. NaN,
    // infinity and negative lengths count as 0 and show as 0:00.
    const qint64 total = std::isfinite(seconds) && seconds > 0 ? qint64(std::nearbyint(seconds)) : 0;
    const qint64 h = total / 3600, m = total / 60 % 60, s = total % 60;
    // 3725 s splits into 1, 2 and 5 and shows as 1:02:05; below an hour the minutes are not
    // padded, so 65 s is 1:05.
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2").arg(total / 60).arg(s, 2, 10, QChar(u'0'));
}

}  // namespace

StreamTexts basicStreamTexts()
{
    return {basicFormatName, basicChannelText, basicFormatDuration};
}

int SampleRate(const audio::Library& library, audio::Handle stream)
{
    const auto info = library.channelGetInfo(stream);
    return info ? info->frequency : 0;
}

double LengthSeconds(const audio::Library& library, audio::Handle stream)
{
    const double seconds = library.channelBytes2Seconds(stream, library.channelGetLength(stream));
    // The test is false for NaN too, so that also ends as 0.
    return seconds > 0 ? seconds : 0;
}

double PositionSeconds(const audio::Library& library, audio::Handle stream)
{
    const double seconds = library.channelBytes2Seconds(stream, library.channelGetPosition(stream));
    return seconds > 0 ? seconds : 0;
}

}  // namespace sonelle::engine
