// Display titles of files and streams, and the hand-over to the cover lookup and popup.

#include "playlist/cls_song_array.h"
#include "support/temp_home.h"
#include "tag_fixtures.h"
#include "tags/display_titles.h"

#include <gtest/gtest.h>

using namespace sonelle;

namespace {

// A zero byte ends each comment and one more closes the block: {"a=1"} becomes a=1 00 00, and an
// empty list a single zero byte.
QByteArray oggBlock(const QList<QByteArray>& comments)
{
    QByteArray block;
    for (const QByteArray& comment : comments)
        block += comment + '\0';
    return block + '\0';
}

// Keeps everything DisplayTitles hands over, in order of arrival. The callbacks hold `this`, so a
// Recorder must stay in place and outlive the DisplayTitles it serves; the tests declare it first
// for that.
struct Recorder {
    QStringList tips;
    QStringList popups;
    QList<CoverRequest> covers;
    int clears = 0;

    DisplayTitles::HandOver handOver()
    {
        // The callbacks are matched by position: tip, clear, cover request, popup.
        return {[this](const QString& tip) { tips << tip; }, [this] { ++clears; },
                [this](const CoverRequest& r) { covers << r; }, [this](const QString& text) { popups << text; }};
    }
};

}  // namespace

TEST(DisplayTitle, FileTemplate)
{
    struct Case {
        FileTitleFields fields;  // title, artist, album, track, year
        const char* expected;
    };
    // An empty field takes its own punctuation with it: without a track " - N." goes as a whole
    // and the title follows the bracket directly, without an artist the space before the bracket
    // goes.
    const Case cases[] = {
        {{"T", "A", "B", "N", "Y"}, "A [B (Y)] - N.T"},
        {{"T", "A", "B", "", "Y"}, "A [B (Y)]T"},
        {{"T", "A", "B", "N", ""}, "A [B] - N.T"},
        {{"T", "A", "", "", ""}, "AT"},
        {{"T", "", "B", "N", "Y"}, "[B (Y)] - N.T"},
        {{"T", "", "", "N", ""}, " - N.T"},
        {{"T", "", "", "", ""}, "T"},
        {{"T", "A", "", "N", "Y"}, "A - N.T"},  // no album: the year goes with it
        {{"", "", "", "", ""}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDisplayTitle(c.fields), c.expected) << c.expected;
}

TEST(DisplayTitle, StreamTemplate)
{
    struct Case {
        StreamComments comments;  // album, album artist, artist, title, year, track
        const char* expected;
    };
    // The album artist, when there is one, replaces the artist. Unlike in file titles, spaces of
    // empty fields can stay: two between artist and track without an album, one before a lone
    // title, one after a lone artist.
    const Case cases[] = {
        {{"B", "", "A", "T", "Y", "N"}, "A [B (Y)] N. T"},
        {{"B", "X", "A", "T", "Y", "N"}, "X [B (Y)] N. T"},
        {{"", "", "A", "T", "Y", "N"}, "A  N. T"},
        {{"B", "", "A", "T", "", ""}, "A [B] T"},
        {{"", "", "", "T", "", ""}, " T"},
        {{"", "", "", "T", "", "N"}, " N. T"},
        {{"", "", "A", "", "", ""}, "A "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StreamDisplayTitle(c.comments), c.expected) << c.expected;
}

TEST(DisplayTitle, OggComments)
{
    // Keys match in any case. Title, album and artist each come twice, so the block also shows
    // that the later value replaces the earlier one.
    const std::optional<StreamComments> c = ParseOggComments(oggBlock(
        {"ARTIST=Someone", "ALBUM ARTIST=X", "Title=  The album artist song  ", "date=2001", "TRACKNUMBER=7",
         "album=First", "ALBUM=Second", "comment=ignored\r\ntitle=Split", QByteArray("artist=\xE5\x91\xA8")}));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->AlbumArtist, "X");
    EXPECT_EQ(c->Artist, QStringLiteral("周"));      // a later comment wins
    EXPECT_EQ(c->Album, "Second");
    EXPECT_EQ(c->Title, "Split");                     // CR LF splits a comment
    EXPECT_EQ(c->Year, "2001");
    EXPECT_EQ(c->Track, "7");
    EXPECT_EQ(StreamDisplayTitle(*c), QStringLiteral("X [Second (2001)] 7. Split"));

    const std::optional<StreamComments> words = ParseOggComments(oggBlock({"TITLE=My Album Artist Song"}));
    ASSERT_TRUE(words);
    EXPECT_EQ(words->Title, "My albumist Song");
    // Only up to the first pair of zero bytes.
    EXPECT_EQ(ParseOggComments(QByteArray("title=A\0\0title=B\0\0", 18))->Title, "A");
    // The length is given because a plain "\0" literal would make an empty array, which is the
    // next case. Both give no value at all, not a set of empty comments.
    EXPECT_FALSE(ParseOggComments(QByteArray("\0", 1)));
    EXPECT_FALSE(ParseOggComments(QByteArray()));
}

TEST(DisplayTitle, StreamTitleText)
{
    struct Case {
        const char* meta;
        // No value means that the text names no StreamTitle; an empty title is still a title that
        // was found. UpdateStreamTitle() keeps the current title in the first case.
        std::optional<QString> title;
    };
    const Case cases[] = {
        {"StreamTitle='Song A';StreamUrl='';", "Song A"},
        {"streamtitle='lower';", "lower"},
        {"StreamTitle='';", ""},
        {"StreamTitle='A; B - C';StreamUrl='x';", "A; B - C"},  // ends at the closing "';"
        {"StreamTitle='No end", "No end"},
        {"StreamTitle='Quote end'", "Quote end"},
        {"StreamTitle='Odd;", "Od"},
        {"StreamUrl='x';", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseStreamTitle(QString::fromUtf8(c.meta)), c.title) << c.meta;
    EXPECT_EQ(TrayTip("X"), "Sonelle Ver 1.31.0.4 Beta\r\nX");
}

// One object takes all the updates in turn, so each step depends on the titles left by the steps
// before it.
TEST(DisplayTitles, StreamUpdatesShowThePopupOncePerTitle)
{
    Recorder r;
    DisplayTitles titles(r.handOver(), true);
    const QByteArray meta("StreamTitle='Song A';StreamUrl='';");
    titles.UpdateStreamTitle(std::nullopt, meta);
    EXPECT_EQ(titles.CurrentTitle(), "Song A");
    EXPECT_EQ(titles.LastStreamTitle(), "Song A");
    // A title from StreamTitle leaves the popup's first line empty; Ogg comments fill it with
    // track and title, as checked further down.
    ASSERT_EQ(r.popups, QStringList{"\r\nSong A"});
    ASSERT_EQ(r.covers.size(), 1);
    // A bare stream title has no separate artist or album, so the cover is asked for by the whole
    // text.
    EXPECT_EQ(r.covers[0].kind, CoverRequest::Query);
    EXPECT_EQ(r.covers[0].query, "Song A");
    EXPECT_EQ(r.tips.last(), "Sonelle Ver 1.31.0.4 Beta\r\nSong A");

    titles.UpdateStreamTitle(std::nullopt, meta);  // the next tick: no second popup
    EXPECT_EQ(r.popups.size(), 1);
    // The tip is set again on every tick, even for an unchanged title; only the popup is held
    // back.
    EXPECT_EQ(r.tips.size(), 2);

    titles.UpdateStreamTitle(std::nullopt, QByteArray("Other='x';"));  // title kept
    EXPECT_EQ(titles.CurrentTitle(), "Song A");

    titles.UpdateStreamTitle(oggBlock({"title=T", "artist=A", "album=B", "tracknumber=4"}), meta);
    EXPECT_EQ(titles.CurrentTitle(), "A [B] 4. T");  // the Ogg comments come first
    EXPECT_EQ(r.popups.last(), "4.T\r\nA\r\nB");
    // With an album known from the comments the request changes from a free query to one by
    // fields.
    EXPECT_EQ(r.covers.last().kind, CoverRequest::Web);
    EXPECT_EQ(r.covers.last().album, "B");

    // Counted just before the call, so that the check below sees this update alone.
    const int tips = int(r.tips.size());
    titles.UpdateStreamTitle(std::nullopt, std::nullopt);  // nothing at all: empty, tip left
    EXPECT_EQ(titles.CurrentTitle(), "");
    EXPECT_EQ(r.tips.size(), tips);
}

// Without pictures the popup, the cover requests and the clearing all stay silent, while titles
// and tips go on as usual.
TEST(DisplayTitles, PictureOffChangesTitlesOnly)
{
    Recorder r;
    DisplayTitles titles(r.handOver(), false);
    // Two different titles and a file: with pictures on, each of these would have called for a
    // cover or a popup.
    titles.UpdateStreamTitle(std::nullopt, QByteArray("StreamTitle='One';"));
    titles.UpdateStreamTitle(std::nullopt, QByteArray("StreamTitle='Two';"));
    titles.UpdateFileTitle("/music/a.mp3", FileTitleFields{"T", "A", "B", "1", "2000"});
    EXPECT_EQ(titles.CurrentTitle(), "A [B (2000)] - 1.T");
    // A file title replaces the current title but leaves the last stream title as it was.
    EXPECT_EQ(titles.LastStreamTitle(), "Two");
    EXPECT_TRUE(r.popups.isEmpty());
    EXPECT_TRUE(r.covers.isEmpty());
    EXPECT_EQ(r.clears, 0);
    // One tip for each of the three updates.
    EXPECT_EQ(r.tips.size(), 3);
}

TEST(DisplayTitles, FileTitlesFromThePlaylistAndFromTheFile)
{
    Recorder r;
    DisplayTitles titles(r.handOver(), true);
    clsSongArray songs;
    songs.AddItem("/music/x/a.mp3", "T", "A", "B", "3/12", "2004", 200, 1, 0, 0, 0, 0, 0);
    titles.UpdateFileTitle("/music/x/a.mp3", 0, songs);
    // The playlist's track text is used unchanged, total included; the file read below gives 5 for
    // 5/9.
    EXPECT_EQ(titles.CurrentTitle(), "A [B (2004)] - 3/12.T");
    EXPECT_EQ(r.clears, 1);
    ASSERT_EQ(r.covers.size(), 1);
    EXPECT_EQ(r.covers[0].kind, CoverRequest::Local);
    // The folder keeps its closing slash.
    EXPECT_EQ(r.covers[0].folder, "/music/x/");
    EXPECT_EQ(r.covers[0].artist, "A");
    // The popup of a file leaves the track out, though the entry has one; a stream's popup shows
    // it.
    EXPECT_EQ(r.popups, QStringList{"T\r\nA\r\nB"});

    // Folder mode reads the file: the track without its total; an unreadable file shows
    // its name.
    sonelle::testing::TempHome home;
    // The name is not ASCII, so the path must survive both the ffmpeg command line and the tag
    // reader.
    const QString path = home.file("歌.mp3");
    // Needs ffmpeg with the libmp3lame encoder. No album is written, so the title below has no
    // bracket.
    ASSERT_TRUE(sonelle::testing::makeAudio(path, {"-c:a", "libmp3lame", "-metadata", "title=T",
                                                   "-metadata", "artist=A", "-metadata", "track=5/9"}));
    titles.UpdateFileTitle(path);
    EXPECT_EQ(titles.CurrentTitle(), "A - 5.T");
    // This file is never created, so nothing can be read; the name shown drops the folder and the
    // extension.
    titles.UpdateFileTitle(home.file("missing song.ogg"));
    EXPECT_EQ(titles.CurrentTitle(), "missing song");
}
