// Reading tag fields through MediaInfo, and the lazy tag filling of a song.

#include "playlist/cls_item.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "tag_fixtures.h"
#include "tags/tag_reader.h"
#include "tags/tag_measure.h"
#include "tags/tag_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <string>

using namespace sonelle;
using sonelle::testing::makeAudio;
using sonelle::testing::TempHome;

TEST(TagReader, FieldsFromFilesOfSeveralFormats)
{
    struct Case {
        const char* name;
        QStringList ffmpeg;
        TagFields expected;
    };
    const auto fields = [](const char* title, const char* artist, const char* albumArtist, const char* year,
                           const char* track) {
        TagFields f;
        f.Title = QString::fromUtf8(title);
        f.Artist = QString::fromUtf8(artist);
        f.AlbumArtist = QString::fromUtf8(albumArtist);
        f.Year = QString::fromUtf8(year);
        f.Track = QString::fromUtf8(track);
        return f;
    };
    const Case cases[] = {
        {"pos_total.mp3", {"-c:a", "libmp3lame", "-metadata", "title=標題", "-metadata", "track=3/12",
                           "-metadata", "date=2004", "-metadata", "composer=Comp"},
         fields("標題", "", "Comp", "2004", "3/12")},
        {"pos_only.mp3", {"-c:a", "libmp3lame", "-metadata", "track=3", "-metadata", "artist=A"},
         fields("", "A", "", "", "3")},
        // No artist field, only a performer: shown as the artist.
        {"performer.flac", {"-c:a", "flac", "-metadata", "performer=Perf"}, fields("", "Perf", "", "", "")},
        // No recorded date: the encoded date.
        {"encoded.m4a", {"-c:a", "aac", "-metadata", "creation_time=2010-01-02T03:04:05Z"},
         fields("", "", "", "2010-01-02 03:04:05 UTC", "")},
    };
    TempHome home;
    for (const Case& c : cases) {
        const QString path = home.file(c.name);
        ASSERT_TRUE(makeAudio(path, c.ffmpeg)) << c.name;
        EXPECT_EQ(ReadTagFields(path), c.expected) << c.name;
    }
}

TEST(TagReader, LyricsSeparatorsBecomeLineBreaks)
{
    TempHome home;
    const QString path = home.file("l.mp3");
    ASSERT_TRUE(makeAudio(path, {"-c:a", "libmp3lame"}));
    TagFields fields;
    fields.Lyrics = QStringLiteral("第一行 / 第二行／第三行");
    ASSERT_TRUE(SaveTags(path, fields, kWriteId3v24).ok());
    EXPECT_EQ(ReadTagFields(path).Lyrics, QStringLiteral("第一行\r\n第二行\r\n第三行"));
}

TEST(TagReader, UnreadableFilesGiveEmptyFields)
{
    TempHome home;
    ASSERT_TRUE(sonelle::testing::writeBytes(home.file("text.mp3"), "not audio at all"));
    EXPECT_EQ(ReadTagFields(home.file("text.mp3")), TagFields{});
    EXPECT_EQ(ReadTagFields(home.file("missing.mp3")), TagFields{});
    EXPECT_EQ(ReadTagFields(QString()), TagFields{});
}

TEST(SongTags, LazyFillingOfASong)
{
    TempHome home;
    const QString tagged = home.file("tagged.mp3");
    ASSERT_TRUE(makeAudio(tagged, {"-c:a", "libmp3lame", "-metadata", "title=Song", "-metadata", "artist=A",
                                   "-metadata", "album=B", "-metadata", "date=2004", "-metadata", "track=3/12"},
                          2.9));
    clsItem song;
    song.File = tagged;
    ASSERT_TRUE(FillSongTags(song));
    EXPECT_EQ(song.Title, "Song");
    EXPECT_EQ(song.Artist, "A");
    EXPECT_EQ(song.Album, "B");
    EXPECT_EQ(song.Year, "2004");
    EXPECT_EQ(song.Track, "3");  // the position only
    EXPECT_EQ(song.Time, 2);     // 2.9 s and the encoder's padding, rounded down
    EXPECT_EQ(song.Tag, 1);

    // Without a title tag the file name serves, without folder and extension.
    clsItem bare;
    bare.File = home.file("my.song.flac");
    ASSERT_TRUE(makeAudio(bare.File, {"-c:a", "flac"}));
    ASSERT_TRUE(FillSongTags(bare));
    EXPECT_EQ(bare.Title, "my.song");
    EXPECT_EQ(bare.Time, 1);

    // A song already filled (a stream among them) is not opened again.
    clsItem stream;
    stream.File = tagged;
    stream.Title = "http://radio";
    stream.Tag = 1;
    stream.Http = 1;
    const clsItem before = stream;
    EXPECT_FALSE(FillSongTags(stream));
    EXPECT_EQ(stream, before);

    // A file that cannot be opened stays as it is, to be tried again later.
    clsItem missing;
    missing.File = home.file("gone.mp3");
    missing.Title = "kept";
    EXPECT_FALSE(FillSongTags(missing));
    EXPECT_EQ(missing.Tag, 0);
    EXPECT_EQ(missing.Title, "kept");
}

// MediaInfo turns a path into a file name through the C locale; under a non-UTF-8 locale
// a non-ASCII name is still read (the reader then hands the bytes over itself).
TEST(TagReader, NonAsciiPathUnderAsciiLocale)
{
    TempHome home;
    const QString path = home.file("夜曲 é.mp3");
    ASSERT_TRUE(makeAudio(path, {"-c:a", "libmp3lame", "-metadata", "title=夜曲", "-metadata", "track=2/9"}, 2));
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    const TagFields fields = ReadTagFields(path);
    SongTags song;
    const bool opened = ReadSongTags(path, song);
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(fields.Title, QStringLiteral("夜曲"));
    EXPECT_EQ(fields.Track, "2/9");
    ASSERT_TRUE(opened);
    EXPECT_EQ(song.Time, 2);
}

// A named pipe in a playlist is never opened: reading, measuring and writing return at
// once instead of waiting for a writer.
TEST(TagReader, NamedPipesAreNotOpened)
{
    TempHome home;
    const QString pipe = home.file("pipe.mp3");
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(ReadTagFields(pipe), TagFields{});
    clsItem song;
    song.File = pipe;
    EXPECT_FALSE(FillSongTags(song));
    EXPECT_EQ(LeadingTagLength(pipe), 0);
    EXPECT_FALSE(StripTags(pipe));
    EXPECT_EQ(SaveTags(pipe, {}, kWriteId3v24).status, TagSaveResult::InUse);
}
