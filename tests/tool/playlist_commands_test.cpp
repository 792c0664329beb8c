// sonelle-tool import, store and export: what they print and write, and that bad input
// fails with a message and leaves no output behind.

#include "support/audio_fixtures.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_home.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace sonelle::testing;

namespace {

// build/sonelle-tool with `stdinFile` as its standard input.
ProgramRun runToolWithInput(const QStringList& args, const QString& stdinFile)
{
    // The "sh" after the script becomes $0, so the tool is $1 and the input file $2. After shift
    // 2, "$@" holds just the tool's own arguments, and the quotes keep names with spaces whole.
    // exec puts the tool in the shell's place, so the status that comes back is the tool's.
    return runProgram(QStringLiteral("/bin/sh"),
                      QStringList{"-c", "tool=$1; input=$2; shift 2; exec \"$tool\" \"$@\" < \"$input\"", "sh",
                                  QStringLiteral(SONELLE_BUILD_DIR "/sonelle-tool"), stdinFile} + args);
}

// A silent PCM WAV: 8 kHz, mono, 8 bits, so a minute costs 480 KB.
QByteArray silentWav(int seconds)
{
    const quint32 rate = 8000;
    // One byte a sample and one channel make the byte count the rate times the seconds: 20 s give
    // 160,000 bytes.
    const quint32 dataBytes = rate * quint32(seconds);
    QByteArray wav;
    // WAV numbers are little-endian, so they are converted explicitly and do not depend on the
    // host's byte order.
    const auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    const auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav.append("RIFF");
    // The RIFF size counts what follows it: 4 bytes for WAVE, 8 + 16 for the fmt chunk and 8 for
    // the data header make 36, so 20 s give 160,036.
    u32(36 + dataBytes);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);     // PCM
    u16(1);     // mono
    u32(rate);
    u32(rate);  // bytes a second
    // Bytes a frame, then bits a sample. Both must agree with the byte rate above, or a reader
    // would work out a wrong length.
    u16(1);
    u16(8);
    wav.append("data");
    u32(dataBytes);
    // 8-bit PCM is unsigned with its middle at 0x80, so silence is this value and not zero.
    wav.append(QByteArray(int(dataBytes), '\x80'));
    return wav;
}

QJsonArray jsonArray(const QString& text)
{
    // Text that is not a JSON array gives an empty array here, so callers check the size before
    // they index into it.
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

}  // namespace

TEST(ToolPlaylist, ImportCueWithMeasuredAudioAndM3uInOrder)
{
    TempHome home;
    const QString f = home.path();
    // 20 s of audio, with the second track starting at 00:10:00 (minutes, seconds, frames), so
    // each track lasts 10 s.
    ASSERT_TRUE(writeBytes(home.file("光碟 1.wav"), silentWav(20)));
    ASSERT_TRUE(writeBytes(home.file("disc.cue"),
                           "TITLE \"專輯\"\r\nFILE \"光碟 1.wav\" WAVE\r\n"
                           "TRACK 01 AUDIO\r\nTITLE \"一\"\r\nINDEX 01 00:00:00\r\n"
                           "TRACK 02 AUDIO\r\nTITLE \"二\"\r\nPERFORMER \"歌手\"\r\nINDEX 01 00:10:00\r\n"));
    ASSERT_TRUE(writeBytes(home.file("list.m3u"), "#EXTM3U\r\nhttp://radio.example/live\r\n光碟 1.wav\r\n"));

    // Two playlists in one run: the songs come out in the order of the arguments, 0 and 1 from the
    // sheet, 2 and 3 from the M3U.
    const ProgramRun run = runTool({"import", home.file("disc.cue"), home.file("list.m3u"), "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const QJsonArray songs = jsonArray(run.out);
    ASSERT_EQ(songs.size(), 4);

    const QJsonObject first = songs[0].toObject();
    // The count holds although the sheet gives this song no performer: a field without a value is
    // still written.
    EXPECT_EQ(first.size(), 13);
    // The sheet names the file relative to itself, and the song carries the full path.
    EXPECT_EQ(first["File"].toString(), f + "光碟 1.wav");
    EXPECT_EQ(first["Title"].toString(), "一");
    EXPECT_EQ(first["Album"].toString(), "專輯");
    EXPECT_EQ(first["Track"].toString(), "1");
    EXPECT_EQ(first["Time"].toInt(), 10);    // R(1,764,036 / 176,640)
    // Offset and Length are both positions that include the added 2, so Length is where the track
    // ends, not how long it plays: here 12 - 2 gives the 10 s of Time.
    EXPECT_EQ(first["Offset"].toInt(), 2);
    EXPECT_EQ(first["Length"].toInt(), 12);  // R(1,764,000 / 176,640) + 2
    EXPECT_EQ(first["Cue"].toInt(), 1);
    EXPECT_EQ(first["Tag"].toInt(), 1);
    const QJsonObject second = songs[1].toObject();
    EXPECT_EQ(second["Artist"].toString(), "歌手");
    EXPECT_EQ(second["Track"].toString(), "2");
    EXPECT_EQ(second["Offset"].toInt(), 12);
    // The measured 20 s of the WAV end the last track: 3,528,000 bytes at CD rate.
    EXPECT_EQ(second["Length"].toInt(), 22);
    // From Offset 12 to Length 22.
    EXPECT_EQ(second["Time"].toInt(), 10);

    EXPECT_EQ(songs[2].toObject()["File"].toString(), "http://radio.example/live");
    EXPECT_EQ(songs[2].toObject()["Http"].toInt(), 1);
    EXPECT_EQ(songs[3].toObject()["File"].toString(), f + "光碟 1.wav");
    EXPECT_EQ(songs[3].toObject()["Tag"].toInt(), 0);

    // Text output: one line a song, the thirteen fields separated by tabs.
    const ProgramRun text = runTool({"import", home.file("list.m3u")});
    ASSERT_EQ(text.status, 0);
    // The stream repeats its address as the title, while the local file's title stays empty. Empty
    // fields keep their tabs, so a column has the same place in every line.
    EXPECT_EQ(text.out, "http://radio.example/live\thttp://radio.example/live\t\t\t\t\t0\t1\t1\t0\t0\t0\t0\n" + f
                            + "光碟 1.wav\t\t\t\t\t\t0\t0\t0\t0\t0\t0\t0\n");
}

// The last track of a sheet ends where the audio library finds the end of its file,
// whatever the format: a FLAC file is measured like a WAV file.
TEST(ToolPlaylist, ImportCueMeasuresCompressedAudio)
{
    TempHome home;
    // The source runs at 8000 Hz, but positions are counted in bytes at CD rate: 30 s are 30 *
    // 176,400 = 5,292,000, whatever the file's own rate.
    ASSERT_TRUE(makeAudio(home.file("disc.flac"), "anullsrc=r=8000:cl=mono", {"-t", "30", "-c:a", "flac"}));
    ASSERT_TRUE(writeBytes(home.file("disc.cue"),
                           "FILE \"disc.flac\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n"
                           "TRACK 02 AUDIO\r\nINDEX 01 00:12:00\r\n"));
    const ProgramRun run = runTool({"import", "--json", home.file("disc.cue")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const QJsonArray songs = jsonArray(run.out);
    ASSERT_EQ(songs.size(), 2);
    const QJsonObject last = songs[1].toObject();
    EXPECT_EQ(last["Offset"].toInt(), 14);  // R(2,116,836 / 176,640) + 2
    EXPECT_EQ(last["Length"].toInt(), 32);  // R(5,292,000 / 176,640) + 2: the measured 30 s
    // 32 - 14, both taken from the rounded positions above.
    EXPECT_EQ(last["Time"].toInt(), 18);
}

TEST(ToolPlaylist, ImportReportsWhatItCannotRead)
{
    TempHome home;
    writeBytes(home.file("disc.flac"), "not a wav");
    // The file name has no quotes and the track no INDEX line, and the sheet must still give its
    // one song.
    writeBytes(home.file("disc.cue"), "FILE disc.flac WAVE\r\nTRACK 01 AUDIO\r\n");
    writeBytes(home.file("a.mp3"), "");

    // An audio file the tool cannot measure: the songs, and a warning.
    const ProgramRun unmeasured = runTool({"import", "--json", home.file("disc.cue")});
    EXPECT_EQ(unmeasured.status, 0);
    EXPECT_EQ(jsonArray(unmeasured.out).size(), 1);
    EXPECT_TRUE(unmeasured.err.contains("cannot measure the length")) << unmeasured.err.toStdString();

    struct Case { QStringList args; int status; const char* message; };
    // Status 2 stands for a wrong command line, 1 for input that cannot be used. In the last two
    // cases the good sheet comes first, so songs have already been read when the second file
    // fails. a.mp3 exists, which keeps its error apart from "cannot read".
    const Case cases[] = {
        {{"import"}, 2, "usage: import"},
        {{"import", home.file("disc.cue"), "--bogus"}, 2, "unknown option '--bogus'"},
        {{"import", home.file("disc.cue"), "--extensions"}, 2, "--extensions needs a value"},
        {{"import", home.file("disc.cue"), home.file("missing.m3u")}, 1, "cannot read"},
        {{"import", home.file("disc.cue"), home.file("a.mp3")}, 1, "is not a playlist"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_TRUE(run.out.isEmpty()) << c.message;  // nothing of the songs read before
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
}

// A sheet whose FILE is a named pipe (or a folder, or a device) is refused before the
// tool opens it: measuring a pipe's length would wait for a writer without end.
TEST(ToolPlaylist, ImportRefusesASheetNamingNoRegularFile)
{
    TempHome home;
    const QString pipe = home.file("pipe.wav");
    // mkfifo takes a path in the file system's encoding, hence encodeName.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QDir(home.path()).mkdir("folder.wav");
    struct Case { const char* target; QString named; };
    // The message must show the resolved path: a relative target is joined to the sheet's folder,
    // an absolute one stays as written.
    const Case cases[] = {{"pipe.wav", pipe}, {"folder.wav", home.file("folder.wav")}, {"/dev/zero", "/dev/zero"}};
    for (const Case& c : cases) {
        writeBytes(home.file("disc.cue"), QByteArray("FILE \"") + c.target + "\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n");
        const ProgramRun run = runTool({"import", "--json", home.file("disc.cue")}, 20000);
        // A failure, unlike the regular file that cannot be measured, which costs only a warning
        // and keeps status 0.
        EXPECT_EQ(run.status, 1) << c.target;
        EXPECT_TRUE(run.out.isEmpty()) << c.target;
        EXPECT_TRUE(run.err.contains("names '" + c.named + "', which is not a regular file")) << run.err.toStdString();
    }
}

// Export leaves out a song whose name holds a line break, and says so.
TEST(ToolPlaylist, ExportLeavesOutNamesWithLineBreaks)
{
    TempHome home;
    const QString json = home.file("in.json");
    const QString store = home.file("PlayList0.snl");
    // In a raw string the \n stays two characters. The JSON parser turns it into a real line
    // break, so the store does hold such a name and it is export that must drop it.
    writeBytes(json, R"({"Title": "A", "Marked": 0, "Songs": [{"File": "/a.mp3"}, {"File": "/x\nb.mp3"}, {"File": "/c.mp3"}]})");
    ASSERT_EQ(runToolWithInput({"store", "write", store}, json).status, 0);
    const ProgramRun exported = runTool({"export", store, home.file("out.m3u8")});
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    // The output starts with the UTF-8 byte order mark and ends each line with CR LF. The slash is
    // no hex digit, so it ends the \xBF escape.
    EXPECT_EQ(readBytes(home.file("out.m3u8")), QByteArray("\xEF\xBB\xBF/a.mp3\r\n/c.mp3\r\n"));
    EXPECT_TRUE(exported.err.contains("left out '/x\nb.mp3'")) << exported.err.toStdString();
}

TEST(ToolPlaylist, StoreWriteDumpAndExport)
{
    TempHome home;
    const QString json = home.file("in.json");
    const QString store = home.file("PlayList0.snl");

    // The documented 47-byte record.
    writeBytes(json, R"({"Title": "A", "Marked": -1, "Songs": [{"File": "x.mp3", "Time": 200, "Tag": 1}]})");
    ProgramRun write = runToolWithInput({"store", "write", store}, json);
    ASSERT_EQ(write.status, 0) << write.err.toStdString();
    // Compared as hex so that a mismatch prints readable digits; the 94 digits are the 47 bytes.
    EXPECT_EQ(readBytes(store).toHex(), QByteArray("02004100ffffffff01c800000000000000000000000200300000000000000000"
                                                   "0000000a0078002e006d0070003300"));

    // Dump, write the dump back: the same bytes.
    writeBytes(json, R"({"Title": "我的清單", "Marked": 1, "Songs": [
        {"File": "/音樂/a.mp3", "Title": "七里香", "Artist": "周杰倫", "Album": "七里香", "Track": "1/10",
         "Year": "2004", "Time": 299, "Tag": 1, "Ranking": 7},
        {"File": "/cd/disc.flac", "Title": "t", "Cue": 1, "Tag": 1, "Offset": 182, "Length": 451, "Time": 270},
        {"File": "http://radio.example/live", "Title": "http://radio.example/live", "Http": 1, "Tag": 1}]})");
    write = runToolWithInput({"store", "write", store}, json);
    ASSERT_EQ(write.status, 0) << write.err.toStdString();
    // Kept for two later uses: the comparison with the rewritten dump, and the source of the
    // damaged copy.
    const QByteArray written = readBytes(store);
    const ProgramRun dump = runTool({"store", "dump", store});
    ASSERT_EQ(dump.status, 0) << dump.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(dump.out.toUtf8()).object();
    EXPECT_EQ(root["Title"].toString(), "我的清單");
    EXPECT_EQ(root["Marked"].toInt(), 1);
    ASSERT_EQ(root["Songs"].toArray().size(), 3);
    EXPECT_EQ(root["Songs"].toArray()[0].toObject()["Ranking"].toInt(), 7);
    EXPECT_EQ(root["Songs"].toArray()[1].toObject()["Length"].toInt(), 451);
    // The dump goes back in unchanged, so dump must print exactly the members that store write
    // accepts; it refuses unknown ones.
    writeBytes(json, dump.out.toUtf8());
    const QString again = home.file("again.snl");
    ASSERT_EQ(runToolWithInput({"store", "write", again}, json).status, 0);
    // Equal bytes also cover the fields not checked one by one above.
    EXPECT_EQ(readBytes(again), written);

    // Export leaves the CUE segment out.
    const QString m3u8 = home.file("out.m3u8");
    const ProgramRun exported = runTool({"export", store, m3u8});
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_EQ(readBytes(m3u8), QByteArray("\xEF\xBB\xBF") + "/音樂/a.mp3\r\nhttp://radio.example/live\r\n");

    // A damaged store file is read up to its last whole record, with a warning.
    writeBytes(again, written.left(written.size() - 3));
    const ProgramRun damaged = runTool({"store", "dump", again});
    EXPECT_EQ(damaged.status, 0);
    EXPECT_EQ(QJsonDocument::fromJson(damaged.out.toUtf8()).object()["Songs"].toArray().size(), 2);
    EXPECT_TRUE(damaged.err.contains("damaged")) << damaged.err.toStdString();
}

TEST(ToolPlaylist, BadStoreInputLeavesNoOutput)
{
    TempHome home;
    const QString json = home.file("in.json");
    const QString store = home.file("keep.snl");
    // Not a valid store, just a marker: a write that opened or emptied the file before checking
    // its input would destroy it.
    writeBytes(store, "previous");

    // Each input breaks one rule: JSON that parses, an object at the top, the right type for each
    // member, whole numbers, a File in each song, no unknown names. 3000000000 is above
    // 2,147,483,647, the largest signed 32-bit value. The song without a File follows a good one,
    // so the check must reach past the first song.
    const char* const inputs[] = {
        "not json",
        "[]",
        R"({"Title": 5})",
        R"({"Marked": 1.5})",
        R"({"Songs": {}})",
        R"({"Songs": [{"File": "a", "Time": "200"}]})",
        R"({"Songs": [{"File": "a", "Time": 3000000000}]})",
        R"({"Songs": [{"File": "a"}, {"Title": "no file"}]})",
        R"({"Songs": [{"File": "a", "Titel": "typo"}]})",
        R"({"Title": "x", "Extra": 1})",
    };
    for (const char* input : inputs) {
        writeBytes(json, input);
        const ProgramRun run = runToolWithInput({"store", "write", store}, json);
        EXPECT_EQ(run.status, 1) << input;
        EXPECT_FALSE(run.err.isEmpty()) << input;
        EXPECT_EQ(readBytes(store), "previous") << input;
        // The same input again with a target that does not exist yet: here the failure must not
        // create a file, where above it must not change one.
        const ProgramRun fresh = runToolWithInput({"store", "write", home.file("new.snl")}, json);
        EXPECT_NE(fresh.status, 0) << input;
        EXPECT_FALSE(QFile::exists(home.file("new.snl"))) << input;
    }

    // Unreadable store files, and an export with nothing to write.
    writeBytes(home.file("short.snl"), "\x02\x00");
    // Title and Marked may be absent, as the successful write below shows. The only song is a CUE
    // segment, which export leaves out, so nothing remains for it to write.
    writeBytes(json, R"({"Songs": [{"File": "/disc.flac", "Cue": 1}]})");
    ASSERT_EQ(runToolWithInput({"store", "write", home.file("cue.snl")}, json).status, 0);
    struct Case { QStringList args; int status; const char* message; };
    const Case cases[] = {
        {{"store", "dump", home.file("short.snl")}, 1, "not a playlist store file"},
        {{"store", "dump", home.file("missing.snl")}, 1, "cannot read"},
        {{"store", "list", store}, 2, "usage: store"},
        {{"export", home.file("cue.snl"), home.file("out.m3u8")}, 1, "nothing to export"},
        {{"export", home.file("short.snl"), home.file("out.m3u8")}, 1, "not a playlist store file"},
        {{"export", home.file("cue.snl")}, 2, "usage: export"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_TRUE(run.out.isEmpty()) << c.message;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // One check after the loop is enough, since both export cases that name an output use this
    // path and neither may create it.
    EXPECT_FALSE(QFile::exists(home.file("out.m3u8")));
}
