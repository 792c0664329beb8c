#pragma once

#include <QString>

namespace sonelle::engine {

// Where the player announces what plays: once a second while a track plays (show "1",
// format "{1}{0}", the title) and once on stop (show "0", format "{0} - {1}", no title).
// The desktop implementation (MPRIS) lives with the windows.
class NowPlayingNotice {
public:
    virtual ~NowPlayingNotice() = default;
    virtual void SendNowPlaying(const QString& show, const QString& format, const QString& title) = 0;
};

// The message text of a notice: the fields joined and framed by the two characters "\0"
// (backslash, zero), the title as the second of four fields.
QString NowPlayingMessage(const QString& show, const QString& format, const QString& title);

}  // namespace sonelle::engine
