// Which lyric lines show at a position: time tags, the offset menu, the three lines.

#include "lyrics/lyrics_timing.h"
#include "lyrics/read_lyrics.h"
#include "playlist/cls_song_array.h"

#include <gtest/gtest.h>

#include <optional>

using namespace sonelle;

namespace {

// An entry of LyricLines: only the file-name field is used.
void addEntry(clsSongArray& lines, const QString& entry)
{
    lines.AddItem(entry, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0);
}

// LyricLines as ReadLyrics fills it from these file lines.
clsSongArray lyricLines(std::initializer_list<const char*> fileLines)
{
    clsSongArray lines;
    lines.setSorted(true);
    for (const char* line : fileLines) {
        for (const QString& entry : LyricEntries(QString::fromUtf8(line)))
            addEntry(lines, entry);
    }
    return lines;
}

double offsetAfter(std::initializer_list<const char16_t*> choices)
{
    double offsetMs = 0;
    for (const char16_t* choice : choices) {
        for (const LyricOffsetMenuItem& item : kLyricOffsetMenu) {
            if (std::u16string_view(item.text) == choice)
                offsetMs += item.changeMs;
        }
    }
    return offsetMs;
}

}  // namespace

TEST(LyricEntryTime, FixedPlacesAndSubtractedFraction)
{
    const struct {
        const char* entry;
        std::optional<double> ms;
    } cases[] = {
        {"[00:12.00] x", 12000},
        {"[00:12.5] x", 11500},   // tenths
        {"[00:12.50] x", 11500},  // hundredths
        {"[00:12.500] x", 11500}, // milliseconds
        {"[01:30.05] x", 89950},
        {"[00:12] x", 12000},
        {"[00:12.] x", 12000},      // no digit
        {"[00:12.1234] x", 12000},  // too many digits
        {"[00:12.5x] x", 12000},
        {"[00:12:25] x", 11750},    // any character before the fraction
        {"[99:59.99] x", 5998010},
        {"[100:00.00] x", std::nullopt},  // minute 100 moves the ":"
        {"[ti:Song] ", std::nullopt},
        {"[ar:Someone] ", std::nullopt},
        {"[0x:12.00] x", std::nullopt},
        {"[00:12 x", std::nullopt},
        {"[00:1] x", std::nullopt},  // the "]" comes before the 7th character
        {"A] B", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LyricEntryTimeMs(QString::fromUtf8(c.entry)), c.ms) << c.entry;
}

TEST(LyricEntryText, TextAfterTheClosingBracket)
{
    EXPECT_EQ(LyricEntryText("[00:05.00] B"), " B");
    EXPECT_EQ(LyricEntryText("[ti:Song] "), " ");
    EXPECT_EQ(LyricEntryText("A] B"), "A] B");
    EXPECT_EQ(LyricEntryText("[00:05.00] a]b"), " a]b");
}

TEST(LyricsAt, PreviousCurrentAndNextLine)
{
    const clsSongArray lines = lyricLines({"[00:14.00]Three", "[00:05.00]One", "[00:09.50]Two"});
    const struct {
        double seconds;
        bool drawn;
        const char* previous;
        const char* current;
        const char* next;
    } cases[] = {
        {4.2, false, "", "", ""},
        {4.99, false, "", "", ""},
        {5.0, true, "", " One", " Two"},
        {8.9, true, "", " One", " Two"},
        {9.9, true, " One", " Two", " Three"},  // 9.50 is current from second 9 on
        {13.0, true, " One", " Two", " Three"},
        {14.0, true, " Two", " Three", ""},
        {600.0, true, " Two", " Three", ""},
    };
    for (const auto& c : cases) {
        const LyricsFrame frame = LyricsAt(lines, c.seconds, 0);
        EXPECT_EQ(frame.drawn, c.drawn) << c.seconds;
        EXPECT_EQ(frame.previous, c.previous) << c.seconds;
        EXPECT_EQ(frame.current, c.current) << c.seconds;
        EXPECT_EQ(frame.next, c.next) << c.seconds;
    }
    EXPECT_FALSE(LyricsAt(clsSongArray(), 100, 0).drawn);
}

TEST(LyricsAt, TagEntriesAndUntimedEntriesAreOnlyNeighbours)
{
    const clsSongArray lines =
        lyricLines({"[ti:Song]", "[ar:Someone]", "[00:05.00]A]B", "[00:12.00][01:30.50]Refrain"});
    // "A] B" sorts first; the tag entries last.
    LyricsFrame frame = LyricsAt(lines, 5, 0);
    EXPECT_EQ(frame.previous, "A] B");
    EXPECT_EQ(frame.current, " B");
    EXPECT_EQ(frame.next, " Refrain");

    frame = LyricsAt(lines, 95, 0);
    EXPECT_EQ(frame.current, " Refrain");
    EXPECT_EQ(frame.previous, " Refrain");
    EXPECT_EQ(frame.next, " ");  // the text of [ar:Someone]
    EXPECT_EQ(frame.currentIndex, 3);
}

TEST(LyricsAt, OffsetMenuMovesEveryLine)
{
    ASSERT_EQ(kLyricOffsetMenu.size(), 2u);
    EXPECT_EQ(offsetAfter({u"延遲半秒", u"延遲半秒"}), -1000);
    EXPECT_EQ(offsetAfter({u"提前半秒"}), 500);

    const double delayed = offsetAfter({u"延遲半秒", u"延遲半秒"});
    for (const char* line : {"[00:10.00]Ten", "[00:10]Ten"}) {
        const clsSongArray lines = lyricLines({"[00:01.00]One", line});
        EXPECT_EQ(LyricsAt(lines, 10.9, delayed).current, " One") << line;
        EXPECT_EQ(LyricsAt(lines, 11.0, delayed).current, " Ten") << line;
        EXPECT_EQ(LyricsAt(lines, 10.0, 0).current, " Ten") << line;
    }

    // Earlier: a line at 12.5 s (current from second 12) shows from second 11 with +1000.
    const clsSongArray lines = lyricLines({"[00:01.00]One", "[00:12.50]Half"});
    EXPECT_EQ(LyricsAt(lines, 11.99, 0).current, " One");
    EXPECT_EQ(LyricsAt(lines, 12.0, 0).current, " Half");
    EXPECT_EQ(LyricsAt(lines, 11.0, 1000).current, " Half");
    // The first line pushed behind the start of the song is not reached at second 0.
    EXPECT_FALSE(LyricsAt(lyricLines({"[00:00.00]Zero"}), 0.5, -500).drawn);
}
