// A file named like audio must not make the built-in decoder open anything else.

#include "audio/library.h"
#include "support/audio_fixtures.h"
#include "support/files.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace st = sonelle::testing;
using namespace sonelle;

TEST(BuiltInDecoder, ListsDressedAsAudioOpenNothing)
{
    st::TempHome home;
    const QString wav = home.file("real.wav");
    ASSERT_TRUE(st::makeAudio(wav, "sine=frequency=440:duration=1", {"-ac", "2"}));
    audio::Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    // The real file opens; a concat list and an HLS list pointing at it do not.
    EXPECT_NE(library.streamCreateFile(wav.toStdString()), 0u);
    const struct {
        const char* name;
        QByteArray text;
    } lists[] = {
        {"list.mp3", "ffconcat version 1.0\nfile real.wav\n"},
        {"list.ogg", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nreal.wav\n#EXT-X-ENDLIST\n"},
    };
    for (const auto& list : lists) {
        ASSERT_TRUE(st::writeBytes(home.file(list.name), list.text));
        EXPECT_EQ(library.streamCreateFile(home.file(list.name).toStdString()), 0u) << list.name;
    }
}

// Only regular files are opened: a named pipe with an audio name would hold the opening
// thread until a writer came (here none ever does), a device would never end.
TEST(BuiltInDecoder, NamedPipesDevicesAndFoldersAreRefusedUnopened)
{
    st::TempHome home;
    const QString pipe = home.file("pipe.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir(home.path()).mkdir("folder.wav"));
    audio::Library library({.output = "null", .manualClock = true, .useEnvironment = false});
    for (const QString& path : {pipe, home.file("folder.wav"), QStringLiteral("/dev/zero")}) {
        EXPECT_EQ(library.openFileDecoder(QFile::encodeName(path).toStdString()), nullptr) << path.toStdString();
        EXPECT_EQ(library.streamCreateFile(QFile::encodeName(path).toStdString()), 0u) << path.toStdString();
    }
}
