/*
 * Drives a player without a sound device or real time, so tests can state to the frame what should
 * be heard. Test audio comes from ffmpeg; each step renders some milliseconds, kept in `heard`
 * unless recording is off, and the measuring functions read that buffer afterwards. Actions that
 * may start an open end in settle(), because the result arrives through the event loop.
 */
#include "player_rig.h"

#include "engine/manual_render.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace sonelle::testing {

bool makeLavfiAudio(const QString& path, const QString& source, const QStringList& options)
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source};
    // ffmpeg applies options to the file named after them, so the path goes last.
    args << options << path;
    return runProgram(QStringLiteral("ffmpeg"), args).status == 0 && QFileInfo(path).isFile();
}

bool makeToneWav(const QString& path, double frequency, double seconds)
{
    return makeLavfiAudio(path,
                          QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=44100").arg(frequency).arg(seconds),
                          {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
}

PlayerRig::PlayerRig(engine::PlayerSettings settings)
{
    audio::LibraryOptions options;
    options.output = "null";
    options.manualClock = true;
    options.useEnvironment = false;
    library = std::make_unique<audio::Library>(options);
    player = std::make_unique<engine::Player>(*library, std::move(settings), &timeline);
    player->setActivePlaylist(&playlist);
}

PlayerRig::~PlayerRig()
{
    // The player was given the playlist's address; left to member order, the playlist would be
    // destroyed before the player.
    player.reset();
    library.reset();
}

void PlayerRig::render(int ms)
{
    engine::renderManual(*library, timeline, ms, record ? &heard : nullptr);
}

void PlayerRig::clock(int seconds)
{
    for (int i = 0; i < seconds; ++i) {
        render(1000);
        player->tick();
        settle();
    }
}

void PlayerRig::settle()
{
    // With no open pending neither signal would come, and the loop would run its full 30 s.
    if (!player->isOpening())
        return;
    QEventLoop loop;
    QObject::connect(player.get(), &engine::Player::opened, &loop, &QEventLoop::quit);
    QObject::connect(player.get(), &engine::Player::openFailed, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(player->isOpening()) << "an open did not end";
}

void PlayerRig::command(engine::Command command)
{
    player->runCommand(command);
    settle();
}

void PlayerRig::addRow(const QString& file, int offset, int length)
{
    clsItem song;
    song.File = file;
    song.Title = QFileInfo(file).completeBaseName();
    song.Offset = offset;
    song.Length = length;
    // A non-zero length makes the row a segment and is its end position: 125 and 300 play 2:05 to
    // 5:00.
    song.Cue = length != 0;
    playlist.AddFile(song);
}

void PlayerRig::playRow(int row)
{
    playlist.setPlaying(row);
    player->nPlaySoung(playlist);
    settle();
}

std::vector<float> PlayerRig::left(long from, long count) const
{
    std::vector<float> out;
    // The block is cut at the last recorded frame, so it can be shorter than asked or empty.
    for (long i = from; i < from + count && i < frames(); ++i)
        out.push_back(heard[std::size_t(i) * 2]);
    return out;
}

float PlayerRig::peak(long from, long count) const
{
    float p = 0;
    for (float s : left(from, count))
        p = std::max(p, std::abs(s));
    return p;
}

double toneLevel(const std::vector<float>& signal, double frequency)
{
    // Goertzel over the block.
    const double w = 2 * M_PI * frequency / audio::kOutputRate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float x : signal) {
        const double s = x + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    // A sine of amplitude A over N samples gives a magnitude near A × N / 2, hence the factor 2 /
    // N. Rounding can push the power just below zero, which would make the square root NaN.
    return signal.empty() ? 0 : 2 * std::sqrt(std::max(0.0, power)) / double(signal.size());
}

}  // namespace sonelle::testing
