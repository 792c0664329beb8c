// CUE sheet reading: the line helpers, the byte arithmetic of the worked example, and
// sheets as other programs write them.

#include "playlist/cue_sheet.h"
#include "playlist/playlist_model.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <limits>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace sonelle;
using sonelle::testing::TempHome;
using sonelle::testing::writeBytes;

namespace {

// The audio files of these tests are empty placeholders; their lengths are given here as
// the audio library would report them for real files of that length.
StreamSecondsFn lengthOf(double seconds)
{
    return [seconds](const QString&) { return std::optional<double>(seconds); };
}

class SheetFolder {
public:
    SheetFolder()
    {
        for (const char* name : {"Disc One.wav", "disc.flac", "光碟.flac"})
            writeBytes(m_home.file(QString::fromUtf8(name)), QByteArray());
    }
    QString folder() const { return m_home.path(); }
    QString file(const QString& name) const { return m_home.file(name); }

    std::vector<clsItem> songs(const QByteArray& sheet, double audioSeconds = 600) const
    {
        ImportOptions options;
        options.streamSeconds = lengthOf(audioSeconds);
        return cueSongs(sheet, folder(), options);
    }

private:
    TempHome m_home;
};

}  // namespace

TEST(CueSheet, LineHelpers)
{
    EXPECT_EQ(NormalizeCueLine("\t  TITLE \t \"A  B\"  "), "TITLE \"A B\"");
    EXPECT_EQ(NormalizeCueLine(" \t "), "");

    struct Split { const char* line; QStringList words; };
    const Split splits[] = {
        {"FILE \"Disc One.flac\" WAVE", {"FILE", "Disc One.flac", "WAVE"}},
        {"FILE Disc One.flac WAVE", {"FILE", "Disc", "One.flac", "WAVE"}},
        {"  TITLE \" padded \"  ", {"TITLE", " padded "}},
        {"PERFORMER \"\"", {"PERFORMER", ""}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"", {""}},
    };
    for (const Split& s : splits)
        EXPECT_EQ(SplitCueLine(s.line), s.words) << s.line;

    struct Number { const char* text; int value; };
    const Number numbers[] = {
        {"01", 1}, {"12", 12}, {"2.5", 2}, {"3.5", 4}, {"-1", -1}, {"", 0}, {"x1", 0},
        {"1x", 0}, {"inf", 0}, {"nan", 0}, {"99999999999", 0},
    };
    for (const Number& n : numbers)
        EXPECT_EQ(ToNumber(n.text), n.value) << n.text;

    struct Time { const char* text; qint64 frames; };
    const Time times[] = {
        {"03:00:00", 13500}, {"07:30:00", 33750}, {"00:02:37", 187}, {"1:2", 0}, {"1:2:3:4", 0},
        {"", 0}, {"xx:01:00", 75},
    };
    for (const Time& t : times)
        EXPECT_EQ(CueTimeToFrames(t.text), t.frames) << t.text;
}

TEST(CueSheet, WorkedExampleAndSongFields)
{
    SheetFolder sheets;
    const QByteArray sheet =
        "REM GENRE Pop\r\n"
        "PERFORMER \"Disc Artist\"\r\n"
        "TITLE \"Best Of\"\r\n"
        "FILE \"Disc One.wav\" WAVE\r\n"
        "  TRACK 01 AUDIO\r\n"
        "    TITLE \"First Song\"\r\n"
        "    PERFORMER \"Singer\"\r\n"
        "    INDEX 01 03:00:00\r\n"
        "  TRACK 02 AUDIO\r\n"
        "    TITLE \"Second Song\"\r\n"
        "    INDEX 00 07:28:00\r\n"
        "    INDEX 01 07:30:00\r\n";
    const std::vector<clsItem> songs = sheets.songs(sheet, 600);
    ASSERT_EQ(songs.size(), 2u);
    // s = 13,500 x 2352, e = 33,750 x 2352.
    EXPECT_EQ(songs[0], (clsItem{sheets.file("Disc One.wav"), "First Song", "Singer", "Best Of", "1", "",
                                 270, 1, 0, 1, 182, 451, 0}));
    // The last track ends at the end of the file: 600 s = 105,840,000 bytes.
    EXPECT_EQ(songs[1].Title, "Second Song");
    EXPECT_EQ(songs[1].Artist, "");
    EXPECT_EQ(songs[1].Track, "2");
    EXPECT_EQ(songs[1].Time, 150);    // R(26,460,036 / 176,640) = R(149.80)
    EXPECT_EQ(songs[1].Offset, 451);  // R(79,380,036 / 176,640) + 2
    EXPECT_EQ(songs[1].Length, 601);  // R(105,840,000 / 176,640) + 2 = 599 + 2
}

TEST(CueSheet, SheetsAsWritten)
{
    SheetFolder sheets;
    const QString disc = sheets.file("disc.flac");

    // Tabs and runs of blanks; TRACK numbers that do not count from 1; a track without
    // INDEX 01 starts at 0; LF line ends.
    const auto spaced = sheets.songs(
        "FILE\t\tdisc.flac   WAVE\n"
        "TRACK\t05 AUDIO\nTITLE   \"Five\"\nINDEX   01   00:10:00\n"
        "TRACK 07 AUDIO\nTITLE \"Seven\"\n"
        "TRACK 09 AUDIO\nTITLE Nine\nINDEX 01 01:00:00\n",
        120);
    ASSERT_EQ(spaced.size(), 3u);
    EXPECT_EQ(spaced[0].File, disc);
    EXPECT_EQ(spaced[0].Title, "Five");
    EXPECT_EQ(spaced[1].Title, "Seven");
    EXPECT_EQ(spaced[2].Title, "Nine");
    QStringList tracks;
    for (const clsItem& song : spaced)
        tracks << song.Track;
    EXPECT_EQ(tracks, QStringList({"1", "2", "3"}));
    EXPECT_EQ(spaced[1].Offset, 2);                 // no INDEX 01: from 0
    EXPECT_EQ(spaced[1].Time, 60);                  // 0 .. 1:00
    EXPECT_EQ(spaced[0].Time, -10);                 // 10 s .. 0 s: the sheet's own order
    EXPECT_EQ(spaced[2].Length, 122);               // R(21,168,000 / 176,640) + 2

    // A multi-word title without quotes is ignored; the album comes from the disc's TITLE.
    const auto unquoted = sheets.songs("TITLE Two Words\r\nFILE disc.flac WAVE\r\nTRACK 01 AUDIO\r\n");
    ASSERT_EQ(unquoted.size(), 1u);
    EXPECT_EQ(unquoted[0].Album, "");

    // Big5 sheet naming a Big5 file, with Chinese texts.
    const QByteArray big5 = QByteArray("TITLE \"") + QByteArray::fromHex("b14dbfe8") + "\"\r\nFILE \""
        + QByteArray::fromHex("a5fabad0") + ".flac\" WAVE\r\nTRACK 01 AUDIO\r\nTITLE \""
        + QByteArray::fromHex("a443a8bdadbb") + "\"\r\nPERFORMER \"" + QByteArray::fromHex("a950aa4eaddb")
        + "\"\r\nINDEX 01 00:00:00\r\n";
    const auto chinese = sheets.songs(big5);
    ASSERT_EQ(chinese.size(), 1u);
    EXPECT_EQ(chinese[0].File, sheets.file("光碟.flac"));
    EXPECT_EQ(chinese[0].Title, "七里香");
    EXPECT_EQ(chinese[0].Artist, "周杰倫");
    EXPECT_EQ(chinese[0].Album, "專輯");

    // UTF-8 with a mark.
    const auto utf8 = sheets.songs("\xEF\xBB\xBFTITLE \"\xE5\xB0\x88\xE8\xBC\xAF\"\r\nFILE \"disc.flac\" WAVE\r\nTRACK 1 AUDIO\r\n");
    ASSERT_EQ(utf8.size(), 1u);
    EXPECT_EQ(utf8[0].Album, "專輯");
}

// Sheets whose songs would have no File add nothing: a store file stops loading at the
// first song with an empty File, so every later song of the playlist would be lost.
TEST(CueSheet, SheetsThatAddNothing)
{
    SheetFolder sheets;
    EXPECT_TRUE(sheets.songs("TRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n").empty());                       // no FILE
    EXPECT_TRUE(sheets.songs("FILE Disc One.wav WAVE\r\nTRACK 01 AUDIO\r\n").empty());                  // FILE of 4 words
    EXPECT_TRUE(sheets.songs("FILE \"gone.flac\" WAVE\r\nTRACK 01 AUDIO\r\n").empty());                 // no such file
    EXPECT_TRUE(sheets.songs("FILE \"disc.flac\" WAVE\r\nTITLE \"x\"\r\n").empty());                    // no TRACK
    EXPECT_TRUE(sheets.songs("").empty());

    PlaylistModel playlist;
    ImportOptions options;
    EXPECT_EQ(ImportCue(sheets.file("missing.cue"), playlist, options), 0);
    EXPECT_EQ(playlist.ListCount(), 0);
}

// An audio file the audio library cannot open still gives its tracks; the last one ends
// at byte 0.
TEST(CueSheet, UnopenableAudioEndsTheLastTrackAtZero)
{
    SheetFolder sheets;
    writeBytes(sheets.file("disc.cue"), "FILE \"disc.flac\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 01:00:00\r\n");
    ImportOptions options;
    options.streamSeconds = [](const QString&) { return std::optional<double>(); };
    PlaylistModel playlist;
    ASSERT_EQ(ImportCue(sheets.file("disc.cue"), playlist, options), 1);
    const clsItem& song = playlist.Songs().Item(0);
    EXPECT_EQ(song.File, sheets.file("disc.flac"));
    EXPECT_EQ(song.Length, 2);
    EXPECT_EQ(song.Offset, 62);
    EXPECT_EQ(song.Time, -60);
    EXPECT_EQ(playlist.TotalSeconds(), -60);
}

// INDEX times whose whole seconds no int holds are refused before any conversion: the
// track then starts at 0 like one without INDEX 01. Audio lengths that are no usable
// number end the last track at 0 like a file that cannot be opened.
TEST(CueSheet, TimesThatDoNotFitAreRefused)
{
    SheetFolder sheets;
    const struct {
        const char* index;
        int offset;  // of track 1
        int time;    // of track 1, which ends where track 2 starts (05:00:00)
    } cases[] = {
        {"99999999:00:00", 2, 300},
        {"-99999999:00:00", 2, 300},
        {"2147483647:59:74", 2, 300},
        {"0:2147483647:0", 2, 300},
        {"99:59:74", 5994, -5692},  // far, but it fits: taken as written
        {"01:00:00", 62, 240},
    };
    for (const auto& c : cases) {
        const QByteArray sheet = QByteArray("FILE \"disc.flac\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 ") + c.index
            + "\r\nTRACK 02 AUDIO\r\nINDEX 01 05:00:00\r\n";
        const std::vector<clsItem> songs = sheets.songs(sheet);
        ASSERT_EQ(songs.size(), 2u) << c.index;
        EXPECT_EQ(songs[0].Offset, c.offset) << c.index;
        EXPECT_EQ(songs[0].Time, c.time) << c.index;
        EXPECT_EQ(songs[0].Length, 302) << c.index;
    }

    const QByteArray sheet = "FILE \"disc.flac\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 05:00:00\r\n";
    for (double seconds : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300, -5.0}) {
        const std::vector<clsItem> songs = sheets.songs(sheet, seconds);
        ASSERT_EQ(songs.size(), 1u) << seconds;
        EXPECT_EQ(songs[0].Length, 2) << seconds;
        EXPECT_EQ(songs[0].Offset, 302) << seconds;
    }
    EXPECT_EQ(sheets.songs(sheet, 600)[0].Length, 601);
}

// The audio file must be a regular file before anything measures it: a named pipe would
// hold the reader until a writer came. Such a sheet gives no songs and says which file.
TEST(CueSheet, AudioThatIsNoRegularFileGivesNoSongsAndIsReported)
{
    SheetFolder sheets;
    ASSERT_EQ(::mkfifo(QFile::encodeName(sheets.file("pipe.wav")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(sheets.folder()).mkdir("folder.flac"));
    for (const char* target : {"pipe.wav", "folder.flac"}) {
        ImportOptions options;
        bool measured = false;
        options.streamSeconds = [&measured](const QString&) {
            measured = true;
            return std::optional<double>(600);
        };
        QStringList reported;
        options.notRegularFile = [&reported](const QString& path) { reported << path; };
        const QByteArray sheet = QByteArray("FILE \"") + target + "\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n";
        EXPECT_TRUE(cueSongs(sheet, sheets.folder(), options).empty()) << target;
        EXPECT_FALSE(measured) << target;
        EXPECT_EQ(reported, QStringList{sheets.file(target)});
    }
    // A cancelled import reads nothing more.
    ImportOptions cancelled;
    cancelled.streamSeconds = lengthOf(600);
    cancelled.cancel = std::make_shared<const std::atomic<bool>>(true);
    EXPECT_TRUE(cueSongs("FILE \"disc.flac\" WAVE\r\nTRACK 01 AUDIO\r\n", sheets.folder(), cancelled).empty());
    cancelled.cancel = std::make_shared<const std::atomic<bool>>(false);
    EXPECT_EQ(cueSongs("FILE \"disc.flac\" WAVE\r\nTRACK 01 AUDIO\r\n", sheets.folder(), cancelled).size(), 1u);
}
