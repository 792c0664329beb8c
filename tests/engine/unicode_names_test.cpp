// A song whose name holds a character above U+FFFF, listed in a UTF-8 and in a UTF-16
// playlist: the import finds the file and the audio library plays it.

#include "audio/library.h"
#include "core/utf16_text.h"
#include "playlist/playlist_import.h"
#include "support/audio_fixtures.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <array>

namespace st = sonelle::testing;
using namespace sonelle;
using namespace sonelle::audio;

TEST(UnicodeNames, EmojiNameInAListIsFoundAndPlayed)
{
    st::TempHome home;
    // The first character is U+1F3B5: four bytes in UTF-8, but a surrogate pair in UTF-16, so a
    // reader that handles 16-bit units one by one could break it.
    const QString name = QString::fromUtf8("\xF0\x9F\x8E\xB5 歌.wav");
    ASSERT_TRUE(st::makeAudio(home.file(name), "sine=frequency=440:duration=1", {"-ac", "2", "-ar", "44100"}));
    const QString listText = QStringLiteral("#EXTM3U\r\n#EXTINF:1,x\r\n") + name + QStringLiteral("\r\n");

    ImportOptions options;
    options.supportedExtensions = QStringLiteral(".MP3.WAV.");
    // One text in four encodings. The second has neither a byte order mark nor the .m3u8
    // extension, so its encoding must be found another way.
    const struct {
        const char* list;
        QByteArray bytes;
    } lists[] = {
        {"utf8.m3u8", "\xEF\xBB\xBF" + listText.toUtf8()},
        {"utf8-no-mark.m3u", listText.toUtf8()},
        {"utf16le.m3u", toUtf16LeWithBom(listText)},
        {"utf16be.m3u", st::utf16BeWithMark(listText)},
    };
    for (const auto& list : lists) {
        // The list is written beside the song and names it without a folder, so the import has to
        // resolve the entry against the list's own folder to give the full path expected below.
        ASSERT_TRUE(st::writeBytes(home.file(list.list), list.bytes));
        const auto songs = playlistFileSongs(home.file(list.list), options);
        ASSERT_TRUE(songs) << list.list;
        ASSERT_EQ(songs->size(), 1u) << list.list;
        EXPECT_EQ(songs->front().File, home.file(name)) << list.list;

        // With the null output and a manual clock no sound device is involved: audio advances when
        // renderOutput is called.
        Library library({.output = "null", .manualClock = true, .useEnvironment = false});
        const Handle stream = library.streamCreateFile(songs->front().File.toStdString(), 0);
        ASSERT_NE(stream, 0u) << list.list;
        ASSERT_TRUE(library.channelPlay(stream));
        std::array<float, 4096 * 2> heard{};
        EXPECT_EQ(library.renderOutput(heard.data(), 4096), 4096);
        // Output is interleaved stereo, so left samples sit at even indices. The 2048 frames
        // measured at 44100 Hz last about 46 ms, some 20 periods of the tone.
        std::vector<float> left(4096);
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] = heard[2 * i];
        // The file's 440 Hz sine (lavfi's amplitude 1/8) reaches the output.
        EXPECT_GT(st::toneAmplitude(left.data() + 2048, 2048, 440, 44100), 0.05) << list.list;
    }
}
