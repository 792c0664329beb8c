#pragma once

#include "audio/library.h"
#include "engine/player.h"
#include "engine/timeline.h"
#include "playlist/playlist_model.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace sonelle::testing {

// Runs `ffmpeg -v error -y -f lavfi -i SOURCE OPTIONS PATH`; true when it made the file.
bool makeLavfiAudio(const QString& path, const QString& source, const QStringList& options);
// A stereo 44.1 kHz 16-bit WAV of a sine.
bool makeToneWav(const QString& path, double frequency, double seconds);

// A player on an audio library with a manual clock and a manual timeline. render()
// renders audio into `heard` and moves the timeline on in step, so the fades end at the
// frames a listener would hear them end at; clock() renders a second before each tick.
// Opens run on the player's worker as in the real player: settle() waits for them.
struct PlayerRig {
    explicit PlayerRig(engine::PlayerSettings settings = {});
    ~PlayerRig();

    void render(int ms);
    // `seconds` ticks of the song clock, each after a second of audio (and the open a
    // tick started, if any).
    void clock(int seconds);
    // Runs the event loop until no open is pending (a test failure after 30 s).
    void settle();
    // Appends a song row for a file (title = its base name).
    void addRow(const QString& file, int offset = 0, int length = 0);
    // Marks a row of the playlist as playing and plays it, once opened.
    void playRow(int row);
    // A command, and the open it started.
    void command(engine::Command command);

    // Left channel of what was heard from frame `from`, `count` frames.
    std::vector<float> left(long from, long count) const;
    // Peak of the left channel in a block.
    float peak(long from, long count) const;
    long frames() const { return long(heard.size() / 2); }

    std::unique_ptr<audio::Library> library;
    engine::ManualTimeline timeline;
    std::unique_ptr<engine::Player> player;
    PlaylistModel playlist;
    std::vector<float> heard;  // interleaved stereo, 44.1 kHz
    bool record = true;        // false: render without keeping what was heard
};

// Amplitude of a frequency in a block of samples at 44.1 kHz (1.0 for a full-scale sine).
double toneLevel(const std::vector<float>& signal, double frequency);

}  // namespace sonelle::testing
