// Saving tags into real audio files: bytes, file types, read-back through our reader and
// through python3-mutagen and the mediainfo command, damaged tags, locked files.

#include "support/files.h"
#include "support/temp_home.h"
#include "tag_fixtures.h"
#include "tags/tag_measure.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

using namespace sonelle;
using sonelle::testing::audioBytes;
using sonelle::testing::makeAudio;
using sonelle::testing::readBytes;
using sonelle::testing::richFields;
using sonelle::testing::TempHome;
using sonelle::testing::writeBytes;

namespace {

// An MP3 with an ID3v2 tag and an ID3v1 tag, as ffmpeg writes them.
QString taggedMp3(const TempHome& home, const QString& name = QStringLiteral("song.mp3"))
{
    const QString path = home.file(name);
    // An ASSERT returns without a value and so cannot stand in a function that returns one. A
    // failed ffmpeg run is recorded here and the caller goes on with the path.
    EXPECT_TRUE(makeAudio(path, {"-c:a", "libmp3lame", "-write_id3v1", "1", "-metadata", "title=Old title",
                                 "-metadata", "artist=Old artist"}));
    return path;
}

// The parameter is the write type handed to SaveTags.
class SaveByWriteType : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(SaveByWriteType, ReadsBackEverywhereAndKeepsTheAudio)
{
    const int writeType = GetParam();
    TempHome home;
    const QString path = taggedMp3(home);
    // Taken before the save, as the measure for the audio afterwards; the save replaces the tags
    // on both sides of it.
    const QByteArray audio = audioBytes(path);
    // These three make sure the starting file has real audio and old tags at both ends. Without
    // them the later checks could pass with nothing to replace.
    ASSERT_GT(audio.size(), 1000);
    ASSERT_GT(LeadingTagLength(path), 0);
    ASSERT_EQ(TrailingTagLength(path).id3v1Bytes, 128);

    const TagFields fields = richFields();
    const TagSaveResult result = SaveTags(path, fields, writeType);
    ASSERT_EQ(result.status, TagSaveResult::Saved) << result.message.toStdString();

    const TagTargets targets = tagTargetsFor(path, writeType);
    const QByteArray bytes = readBytes(path);
    const TagSpans spans = MeasureTags(path);
    EXPECT_EQ(audioBytes(path), audio);
    EXPECT_EQ(spans.id3v1, 0);
    // Comparing two booleans checks both directions: a tag kind that is a target must be there,
    // and one that is not must be absent.
    EXPECT_EQ(spans.leading > 0, targets.id3Version != 0);
    EXPECT_EQ(spans.ape > 0, targets.ape);
    if (targets.id3Version) {
        // The major version is the byte right after "ID3", at offset 3.
        EXPECT_EQ(bytes[3], char(targets.id3Version));
    }

    // Our reader: everything comes back; APEv2 alone carries no lyrics.
    TagFields expected = fields;
    if (!targets.id3Version)
        expected.Lyrics.clear();
    EXPECT_EQ(ReadTagFields(path), expected);

    // python3-mutagen.
    const QJsonObject mutagen = sonelle::testing::mutagenTags(path);
    EXPECT_EQ(mutagen.contains("id3"), targets.id3Version != 0);
    EXPECT_EQ(mutagen.contains("ape"), targets.ape);
    if (targets.id3Version) {
        const QJsonObject id3 = mutagen["id3"].toObject();
        // Line breaks are expected as LF from a v2.3 tag and as CR LF from v2.4. Only the copies
        // below are changed; fields keeps CR LF for the APEv2 and mediainfo checks.
        const QString lineBreak = targets.id3Version == 4 ? QStringLiteral("\r\n") : QStringLiteral("\n");
        QString comment = fields.Comment;
        QString lyrics = fields.Lyrics;
        comment.replace(QStringLiteral("\r\n"), lineBreak);
        lyrics.replace(QStringLiteral("\r\n"), lineBreak);
        EXPECT_EQ(id3["version"].toInt(), targets.id3Version);
        EXPECT_EQ(id3["TIT2"].toString(), fields.Title);
        EXPECT_EQ(id3["TPE1"].toString(), fields.Artist);
        EXPECT_EQ(id3["TALB"].toString(), fields.Album);
        EXPECT_EQ(id3["TPE2"].toString(), fields.AlbumArtist);
        // The album artist is stored twice, as TPE2 and as the composer frame TCOM.
        EXPECT_EQ(id3["TCOM"].toString(), fields.AlbumArtist);
        // ID3v2.4 replaced the year frame TYER by the recording time TDRC, so the name to look up
        // depends on the version.
        EXPECT_EQ(id3[targets.id3Version == 4 ? "TDRC" : "TYER"].toString(), fields.Year);
        EXPECT_EQ(id3["TRCK"].toString(), fields.Track);
        EXPECT_EQ(id3["TCON"].toString(), fields.Genre);
        EXPECT_EQ(id3["COMM"].toString(), comment);
        // The language code is expected to be the same for every version that writes the frame.
        EXPECT_EQ(id3["COMM.lang"].toString(), "chi");
        EXPECT_EQ(id3["USLT"].toString(), lyrics);
    }
    if (targets.ape) {
        const QJsonObject ape = mutagen["ape"].toObject();
        // Eight items for nine fields: lyrics are left out. The count also catches an item that
        // none of the lookups below would notice.
        EXPECT_EQ(ape.size(), 8);
        EXPECT_EQ(ape["Title"].toString(), fields.Title);
        EXPECT_EQ(ape["Artist"].toString(), fields.Artist);
        EXPECT_EQ(ape["Album"].toString(), fields.Album);
        EXPECT_EQ(ape["Album Artist"].toString(), fields.AlbumArtist);
        EXPECT_EQ(ape["Year"].toString(), fields.Year);
        EXPECT_EQ(ape["Track"].toString(), fields.Track);
        EXPECT_EQ(ape["Genre"].toString(), fields.Genre);
        EXPECT_EQ(ape["Comment"].toString(), fields.Comment);
    }

    // The mediainfo command joins lines with " / ". It prints a UTF-16 surrogate pair of
    // an ID3v2.3 frame as "??" (its own output conversion; the library hands the pair
    // over intact, as the reader check above shows), so emoji are compared where the
    // text is UTF-8.
    const QStringList shown = sonelle::testing::mediainfoFields(
        path, {"Title", "Performer", "Album", "Recorded_Date", "Track/Position", "Track/Position_Total", "Genre", "Comment"});
    // Must stop the test, since the lines below index into the list.
    ASSERT_EQ(shown.size(), 8) << shown.join('|').toStdString();
    // With an APEv2 tag beside the v2.3 one the texts exist in UTF-8 too, so only v2.3 alone is
    // exempt.
    const bool utf16Only = targets.id3Version == 3 && !targets.ape;
    if (!utf16Only) {
        EXPECT_EQ(shown[0], fields.Title);
        EXPECT_EQ(shown[1], fields.Artist);
    }
    EXPECT_EQ(shown[2], fields.Album);
    EXPECT_EQ(shown[3], fields.Year);
    // MediaInfo splits the track into position and total, so "3/12" arrives as "3" and "12" and is
    // joined again here.
    EXPECT_EQ(shown[4] + "/" + shown[5], fields.Track);
    EXPECT_EQ(shown[6], fields.Genre);
    EXPECT_EQ(shown[7], QString(fields.Comment).replace("\r\n", " / "));

    // Saving the same fields again gives the same bytes.
    ASSERT_TRUE(SaveTags(path, fields, writeType).ok());
    // The second save starts from a file that already has our tags. A tag added instead of
    // replaced, or padding that grows, would change the bytes.
    EXPECT_EQ(readBytes(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, SaveByWriteType, ::testing::Values(0, 1, 2, 3, 4),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so just
                             // the display name "APEv2" is used as it is; the other types are
                             // named by number, such as Type0.
                             return TagWriteTypeNames().at(info.param).toStdString() == "APEv2"
                                        ? std::string("APEv2") : "Type" + std::to_string(info.param);
                         });

TEST(TagWriter, AllFieldsEmptyAsId3v24GiveTheBareTag)
{
    TempHome home;
    const QString path = taggedMp3(home);
    const QByteArray audio = audioBytes(path);
    ASSERT_TRUE(SaveTags(path, {}, kWriteId3v24).ok());
    // The twelve bytes are "ID3", version 4.0, no flags, the size 2 and two closing zeros as the
    // body. Comparing the whole file also proves that the old ID3v2 title and the ID3v1 tag at the
    // end are gone.
    EXPECT_EQ(readBytes(path), QByteArray::fromHex("494433040000000000020000") + audio);
}

TEST(TagWriter, FileGroupsByExtension)
{
    struct Case {
        const char* name;
        QStringList ffmpeg;
        bool tagged;  // gets APEv2 only, whatever the write type
    };
    const Case cases[] = {
        {"a.flac", {"-c:a", "flac", "-metadata", "title=x"}, false},
        {"a.ogg", {"-c:a", "libvorbis", "-metadata", "title=x"}, false},
        {"a.m4a", {"-c:a", "aac", "-metadata", "title=x"}, false},
        {"a.mp4", {"-c:a", "aac"}, false},
        {"a.wav", {}, false},
        {"a.wv", {"-c:a", "wavpack"}, true},
        {"A.WV", {"-c:a", "wavpack"}, true},
    };
    TempHome home;
    for (const Case& c : cases) {
        const QString path = home.file(c.name);
        ASSERT_TRUE(makeAudio(path, c.ffmpeg)) << c.name;
        // Both copies are taken once, before the loop, so the saves build on one another and each
        // is still compared with the untouched file.
        const QByteArray before = readBytes(path);
        const QByteArray audio = audioBytes(path);
        for (int writeType = 0; writeType <= 4; ++writeType) {
            const TagSaveResult result = SaveTags(path, richFields(), writeType);
            // NotTagged counts as ok(): a format that is left alone is no error for the caller.
            EXPECT_TRUE(result.ok()) << c.name;
            if (!c.tagged) {
                EXPECT_EQ(result.status, TagSaveResult::NotTagged);
                EXPECT_TRUE(readBytes(path) == before) << c.name;
                continue;
            }
            const TagSpans spans = MeasureTags(path);
            // Holds for every write type, those that ask for ID3 included.
            EXPECT_EQ(spans.leading, 0) << c.name << writeType;
            EXPECT_GT(spans.ape, 0) << c.name << writeType;
            EXPECT_TRUE(audioBytes(path) == audio) << c.name << writeType;
        }
    }
    // From here on only names are judged; none of these files exists. The extension is matched in
    // either case, "mp3" without a dot has no extension, and 7 is no write type, so the last two
    // write nothing.
    EXPECT_EQ(tagTargetsFor("x.tta", kWriteId3v24Ape).id3Version, 4);
    EXPECT_TRUE(tagTargetsFor("x.TTA", kWriteId3v24Ape).ape);
    EXPECT_TRUE(tagTargetsFor("x.mp2", kWriteApe).ape);
    EXPECT_EQ(tagTargetsFor("x.mp1", kWriteId3v23).id3Version, 3);
    EXPECT_FALSE(tagTargetsFor("mp3", kWriteId3v23).writes());
    EXPECT_FALSE(tagTargetsFor("x.mp3", 7).writes());
    EXPECT_TRUE(tagTargetsFor("x.spx", kWriteId3v23).ape);
}

TEST(TagWriter, DamagedId3v2SizeKeepsEveryAudioByte)
{
    TempHome home;
    const QString path = home.file("damaged.mp3");
    // Without an ID3v2 tag and a Xing frame the file begins with plain audio frames, so the
    // damaged header put in front below is the only tag-like thing at its start.
    ASSERT_TRUE(makeAudio(path, {"-c:a", "libmp3lame", "-write_xing", "0", "-id3v2_version", "0"}));
    QByteArray original = readBytes(path);
    // An ID3v2 header whose size claims 10 MB more than the file holds.
    const quint32 claimed = quint32(original.size() + 10 * 1024 * 1024);
    // The length is given because the literal holds zero bytes, at the first of which a plain
    // conversion would stop.
    QByteArray header("ID3\x03\x00\x00", 6);
    // Syncsafe order: four groups of seven bits, highest first, with the top bit of each byte
    // clear. A size of 300 would give 00 00 02 2C.
    for (int shift : {21, 14, 7, 0})
        header += char((claimed >> shift) & 0x7F);
    // From here on the damaged header belongs to the bytes that must survive.
    original = header + original;
    ASSERT_TRUE(writeBytes(path, original));
    // The claim is refused, so the measured tag length is 0 and the ten header bytes count as
    // audio.
    ASSERT_EQ(LeadingTagLength(path), 0);

    ASSERT_TRUE(SaveTags(path, richFields(), kWriteId3v24Ape).ok());
    const QByteArray saved = readBytes(path);
    const TagSpans spans = MeasureTags(path);
    // Cut out between the new tags, the content must still begin with the damaged header, not just
    // hold the frames after it.
    EXPECT_EQ(saved.mid(spans.audioStart(), spans.audioEnd() - spans.audioStart()), original);
}

TEST(TagWriter, LockedFilesAreNotTouched)
{
    TempHome home;
    const QString path = taggedMp3(home);
    const QByteArray before = readBytes(path);
    // On Unix QFile::link makes a symbolic link, so the song gets a second path that differs as
    // text.
    ASSERT_TRUE(QFile::link(path, home.file("link.mp3")));

    EXPECT_FALSE(IsFileLocked(path));
    EXPECT_FALSE(IsFileLocked(path, {home.file("other.mp3")}));
    EXPECT_TRUE(IsFileLocked(path, {path}));
    EXPECT_TRUE(IsFileLocked(path, {home.file("link.mp3")}));  // the same file by another name
    // A path that cannot be opened as a file counts as locked too, whether it is missing or a
    // folder.
    EXPECT_TRUE(IsFileLocked(home.file("missing.mp3")));
    EXPECT_TRUE(IsFileLocked(home.path()));

    const TagSaveResult playing = SaveTags(path, richFields(), kWriteId3v24, {home.file("link.mp3")});
    EXPECT_EQ(playing.status, TagSaveResult::InUse);
    EXPECT_EQ(playing.message, "此音樂正在播放中，若要儲存 ID3 標籤請先停止播放");
    EXPECT_EQ(readBytes(path), before);

    const TagSaveResult missing = SaveTags(home.file("missing.mp3"), richFields(), kWriteId3v24);
    // A missing file gives the same status as one that is playing, and the save must not create
    // it.
    EXPECT_EQ(missing.status, TagSaveResult::InUse);
    EXPECT_FALSE(QFile::exists(home.file("missing.mp3")));
}

TEST(TagWriter, UnwritableFolderFailsWithAMessageAndKeepsTheFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TempHome home;
    const QString folder = home.file("ro");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/song.mp3";
    ASSERT_TRUE(makeAudio(path, {"-c:a", "libmp3lame"}));
    const QByteArray before = readBytes(path);
    // Only the folder loses its write permission; the song itself stays writable. The failure thus
    // comes from having no room for a new file beside it.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const TagSaveResult result = SaveTags(path, richFields(), kWriteId3v24);
    // Given back right after the save, before any check, because files in a read-only folder
    // cannot be deleted when the test cleans up.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(result.status, TagSaveResult::Failed);
    EXPECT_TRUE(result.message.startsWith("無法儲存標籤：")) << result.message.toStdString();
    EXPECT_EQ(readBytes(path), before);
    // No half-made copy may stay beside the song.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"song.mp3"});
}

TEST(TagWriter, NewFileKeepsNameAndPermissionsAndLeavesNothingBehind)
{
    TempHome home;
    const QString path = taggedMp3(home, QStringLiteral("歌 曲.mp3"));
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
    ASSERT_TRUE(SaveTags(path, richFields(), kWriteId3v23Ape).ok());
    // QFile::permissions also reports the rights of the current user in the 0x0700 bits, which
    // were not set above. The mask drops them: the expected value is 0x4000 + 0x2000 + 0x0040 =
    // 0x6040.
    EXPECT_EQ(QFile::permissions(path) & 0x7077, permissions);  // owner, group, others
    // Hidden files are listed as well, since a left working copy may have a name that starts with
    // a dot.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"歌 曲.mp3"});
    EXPECT_EQ(ReadTagFields(path).Title, richFields().Title);  // non-ASCII path through MediaInfo
}

// A symbolic link named like a song may point anywhere (here out of the folder): the
// save is refused with a message, and neither the link nor the file it names changes.
TEST(TagWriter, SymbolicLinksAreRefusedAndLeftAlone)
{
    TempHome outside;
    TempHome folder;
    const QString target = taggedMp3(outside, QStringLiteral("elsewhere.mp3"));
    const QByteArray before = readBytes(target);
    const QString link = folder.file("song.mp3");
    ASSERT_TRUE(QFile::link(target, link));

    // The link is not locked, so the refusal below comes from its being a link and has its own
    // status, Failed instead of InUse.
    EXPECT_FALSE(IsFileLocked(link));
    const TagSaveResult saved = SaveTags(link, richFields(), kWriteId3v24);
    EXPECT_EQ(saved.status, TagSaveResult::Failed);
    EXPECT_EQ(saved.message, QStringLiteral("無法儲存標籤：檔案是符號連結"));
    // The single steps must refuse a link by themselves, as they can be called without SaveTags.
    EXPECT_FALSE(StripTags(link));
    EXPECT_FALSE(WriteId3v2Tag(link, richFields(), 3));
    EXPECT_FALSE(AppendApeTag(link, richFields()));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(readBytes(target), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"song.mp3"});
}

// A file with a second hard link is rewritten in place: both names still reach one file,
// which holds the new tags and every audio byte.
TEST(TagWriter, HardLinkedFilesKeepTheirLinks)
{
    TempHome home;
    const QString path = taggedMp3(home);
    const QString other = home.file("other name.mp3");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    const QByteArray audio = audioBytes(path);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

    // This type writes at both ends, so the audio has to move within the same file.
    ASSERT_TRUE(SaveTags(path, richFields(), kWriteId3v23Ape).ok());
    struct stat after {};
    struct stat viaOther {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    ASSERT_EQ(::stat(QFile::encodeName(other).constData(), &viaOther), 0);
    // The same inode under both names shows that the file was rewritten and not replaced; a rename
    // would leave the other name on the old content.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(viaOther.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(ReadTagFields(other).Title, richFields().Title);
    EXPECT_EQ(audioBytes(other), audio);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // Shorter again (tags stripped): the file is cut to its new length.
    ASSERT_TRUE(StripTags(other));
    // Stripped through one name and read through the other. Without the cut, bytes of the longer
    // version would remain after the audio.
    EXPECT_EQ(readBytes(path), audio);
}

// Replaced by name, the new file carries the old one's permission bits and extended
// attributes (the owner too, which only root could test with another user).
TEST(TagWriter, PermissionsAndExtendedAttributesSurvive)
{
    TempHome home;
    const QString path = taggedMp3(home);
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(::chmod(native.constData(), 0640), 0);
    // Some file systems refuse user attributes. The result is only remembered here, so that mode
    // and owner are checked before the test may be skipped.
    const bool attributes = ::setxattr(native.constData(), "user.sonelle.rating", "5", 1, 0) == 0;
    struct stat before {};
    ASSERT_EQ(::stat(native.constData(), &before), 0);

    ASSERT_TRUE(SaveTags(path, richFields(), kWriteId3v24).ok());
    struct stat after {};
    ASSERT_EQ(::stat(native.constData(), &after), 0);
    // The mask removes the file type from st_mode and keeps the permission bits with setuid,
    // setgid and sticky.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(ReadTagFields(path).Title, richFields().Title);
    if (!attributes)
        GTEST_SKIP() << "this file system keeps no user attributes";
    char value[8] = {};
    // getxattr returns the length of the value, here 1; no closing zero is stored with it.
    EXPECT_EQ(::getxattr(native.constData(), "user.sonelle.rating", value, sizeof value), 1);
    EXPECT_EQ(value[0], '5');
}

TEST(TagWriter, SingleSteps)
{
    TempHome home;
    const QString path = taggedMp3(home);
    const QByteArray audio = audioBytes(path);
    ASSERT_TRUE(StripTags(path));
    // Stripping alone leaves exactly the audio, so the steps below start from a file without tags.
    EXPECT_EQ(readBytes(path), audio);
    TagFields fields;
    fields.Title = "T";
    ASSERT_TRUE(WriteId3v2Tag(path, fields, 3));
    ASSERT_TRUE(AppendApeTag(path, fields));
    const TagSpans spans = MeasureTags(path);
    EXPECT_EQ(spans.leading, 10 + 10 + 5 + 2);  // header, TIT2 frame with 01 FF FE 54 00, closing zeros
    // Header 32, item size and flags 8, "Title" with its closing zero 6, the value "T" 1 and
    // footer 32 make 79 bytes.
    EXPECT_EQ(spans.ape, 32 + 8 + 6 + 1 + 32);
    EXPECT_EQ(audioBytes(path), audio);
    EXPECT_FALSE(StripTags(home.file("missing.mp3")));
}

TEST(TagWriter, BackupNames)
{
    TempHome home;
    // The suffix goes before the last dot, or at the end without one. The first free name is
    // taken: _old, then _old1, _old2. BackupName only picks it, which is why the test writes the
    // files that push the number up.
    EXPECT_EQ(BackupName(home.file("tmp.mp3")), home.file("tmp_old.mp3"));
    ASSERT_TRUE(writeBytes(home.file("tmp_old.mp3"), "x"));
    EXPECT_EQ(BackupName(home.file("tmp.mp3")), home.file("tmp_old1.mp3"));
    ASSERT_TRUE(writeBytes(home.file("tmp_old1.mp3"), "x"));
    EXPECT_EQ(BackupName(home.file("tmp.mp3")), home.file("tmp_old2.mp3"));
    EXPECT_EQ(BackupName(home.file("a.b.flac")), home.file("a.b_old.flac"));
    EXPECT_EQ(BackupName(home.file("noext")), home.file("noext_old"));
}

TEST(TagWriter, EventsArePumpedBetweenThePiecesOfALargeCopy)
{
    TempHome home;
    const QString path = home.file("large.mp3");
    // Made without tags or a Xing frame, so copies joined end to end hold nothing but audio
    // frames.
    ASSERT_TRUE(makeAudio(path, {"-c:a", "libmp3lame", "-id3v2_version", "0", "-write_xing", "0"}));
    const QByteArray piece = readBytes(path);
    QByteArray audio;
    while (audio.size() < 5 * 1024 * 1024)
        audio += piece;
    ASSERT_TRUE(writeBytes(path, audio));
    int pumps = 0;
    ASSERT_TRUE(SaveTags(path, richFields(), kWriteId3v24, {}, [&] { ++pumps; }).ok());
    // Adding 0x1FFFFF before the division rounds up to whole pieces. The audio is a little over 5
    // MiB, which gives 3 pieces and 2 calls, as none follows the last piece. The tag bytes do not
    // count towards the pieces.
    EXPECT_EQ(pumps, int((audio.size() + 0x1FFFFF) / 0x200000) - 1);  // between 2 MiB pieces
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of audio.
    EXPECT_TRUE(audioBytes(path) == audio);
}
