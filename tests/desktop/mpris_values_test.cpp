/*
 * Checks the pure conversions between the player's values and those of the MPRIS interface,
 * without a bus. Play modes turn into a loop status and a shuffle flag and back again, a volume
 * fraction becomes a percentage, and a song record becomes the metadata map. Input from the other
 * side may be meaningless, so the tests also cover unknown words, numbers out of range and values
 * that are no number.
 */
#include "desktop/mpris_values.h"

#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QStringList>

#include <cmath>
#include <limits>
#include <ostream>

using namespace sonelle::desktop;

namespace {

// Both results are needed to describe a mode: 3, 4 and 5 all give "Playlist", and only the shuffle
// flag sets 5 apart.
struct LoopCase {
    int loopIndex;
    const char* status;
    bool shuffle;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoopCase.
void PrintTo(const LoopCase& c, std::ostream* os)
{
    *os << "LoopIndex " << c.loopIndex;
}

class LoopMapping : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LoopMapping, ShowsEveryPlayMode)
{
    const LoopCase& c = GetParam();
    EXPECT_EQ(loopStatusOf(c.loopIndex), QLatin1String(c.status));
    EXPECT_EQ(shuffleOf(c.loopIndex), c.shuffle);
}

// 0 and 99 lie outside the modes 1 to 5 and fall back to "None" without shuffle.
INSTANTIATE_TEST_SUITE_P(Modes, LoopMapping,
                         ::testing::Values(LoopCase{1, "None", false}, LoopCase{2, "Track", false},
                                           LoopCase{3, "Playlist", false}, LoopCase{4, "Playlist", false},
                                           LoopCase{5, "Playlist", true}, LoopCase{0, "None", false},
                                           LoopCase{99, "None", false}),
                         [](const auto& info) { return "LoopIndex" + std::to_string(info.param.loopIndex); });

// "Playlist" leaves 3, 4 and 5 alone because they already repeat the list, and turns 1 and 2 into
// 4. Status words must match exactly, so "track" in lower case changes nothing.
TEST(LoopMapping, SettingsGiveThePlayModeAndKeepTheDirection)
{
    const struct {
        int current;
        const char* status;
        int expected;  // 0: ignored
    } cases[] = {
        {1, "Playlist", 4}, {2, "Playlist", 4}, {3, "Playlist", 3}, {4, "Playlist", 4}, {5, "Playlist", 5},
        {5, "None", 1},     {3, "Track", 2},    {4, "None", 1},     {1, "Track", 2},    {2, "track", 0},
        {2, "", 0},         {2, "Sometimes", 0},
    };
    for (const auto& c : cases) {
        const std::optional<int> got = loopIndexForStatus(c.current, QString::fromLatin1(c.status));
        EXPECT_EQ(got.value_or(0), c.expected) << c.current << " " << c.status;
    }
    // Switching shuffle on gives 5 from either mode tried. Switching it off changes only mode 5,
    // which becomes 4, while 1 and 2 stay as they are.
    EXPECT_EQ(loopIndexForShuffle(1, true), 5);
    EXPECT_EQ(loopIndexForShuffle(3, true), 5);
    EXPECT_EQ(loopIndexForShuffle(5, false), 4);
    EXPECT_EQ(loopIndexForShuffle(2, false), 2);
    EXPECT_EQ(loopIndexForShuffle(1, false), 1);
}

// The fraction is multiplied by 100 and rounded to the nearest whole number: 0.004 gives 0.4 and
// so 0, 0.996 gives 99.6 and so 100. Infinities are clamped like other large values, but NaN has
// no place in the range and gives no volume.
TEST(VolumeMapping, ClampsAndRejectsWhatIsNoNumber)
{
    EXPECT_EQ(volumeFromMpris(0.5), 50);
    EXPECT_EQ(volumeFromMpris(0.004), 0);
    EXPECT_EQ(volumeFromMpris(0.996), 100);
    EXPECT_EQ(volumeFromMpris(-3), 0);
    EXPECT_EQ(volumeFromMpris(7), 100);
    EXPECT_EQ(volumeFromMpris(std::numeric_limits<double>::infinity()), 100);
    EXPECT_EQ(volumeFromMpris(-std::numeric_limits<double>::infinity()), 0);
    EXPECT_FALSE(volumeFromMpris(std::nan("")));
}

MprisSong aSong()
{
    MprisSong song;
    song.serial = 7;
    song.title = QStringLiteral("夜曲");
    song.artist = QStringLiteral("歌手");
    song.album = QStringLiteral("專輯");
    song.location = QStringLiteral("/music/a b.flac");
    // Lengths are in microseconds, so this is 215 seconds.
    song.lengthUs = 215'000'000;
    song.coverFile = QStringLiteral("/run/user/1/sonelle/cover.jpg");
    return song;
}

TEST(Metadata, PublishesTheSongWithItsTypes)
{
    const QVariantMap map = mprisMetadata(aSong());
    EXPECT_EQ(map.value("mpris:trackid").value<QDBusObjectPath>().path(), "/org/sonelle/track/7");
    // The type is checked separately because toLongLong() would also convert a plain int, while
    // MPRIS requires a 64-bit integer here.
    EXPECT_EQ(map.value("mpris:length").userType(), QMetaType::LongLong);
    EXPECT_EQ(map.value("mpris:length").toLongLong(), 215'000'000);
    EXPECT_EQ(map.value("xesam:title").toString(), QStringLiteral("夜曲"));
    EXPECT_EQ(map.value("xesam:artist").toStringList(), QStringList{QStringLiteral("歌手")});
    EXPECT_EQ(map.value("xesam:album").toString(), QStringLiteral("專輯"));
    EXPECT_EQ(map.value("xesam:url").toString(), "file:///music/a%20b.flac");
    EXPECT_EQ(map.value("mpris:artUrl").toString(), "file:///run/user/1/sonelle/cover.jpg");
}

// A stream's location is already an address and is passed on unchanged, whereas a local path is
// turned into a file address. Fields without a value are left out of the map.
TEST(Metadata, StreamsAndEmptyFields)
{
    MprisSong stream;
    stream.serial = 3;
    stream.stream = true;
    stream.location = QStringLiteral("http://127.0.0.1:8000/x.mp3");
    stream.title = QStringLiteral("Live");
    const QVariantMap map = mprisMetadata(stream);
    EXPECT_EQ(map.value("xesam:url").toString(), stream.location);
    EXPECT_FALSE(map.contains("mpris:length"));
    EXPECT_FALSE(map.contains("xesam:artist"));
    EXPECT_FALSE(map.contains("xesam:album"));
    EXPECT_FALSE(map.contains("mpris:artUrl"));

    const QVariantMap nothing = mprisMetadata(MprisSong{});
    // Even an empty song keeps a track id, using the path that MPRIS reserves for "no track".
    EXPECT_EQ(nothing.keys(), QStringList{"mpris:trackid"});
    EXPECT_EQ(nothing.value("mpris:trackid").value<QDBusObjectPath>().path(),
              "/org/mpris/MediaPlayer2/TrackList/NoTrack");
}

}  // namespace
