/*
 * Makes audio files for the tag tests and reads them back with outside programs, so that written
 * tags are checked by readers other than the project's own. ffmpeg makes a tone with the wanted
 * options, and mutagen and mediainfo report the tags they find. audioBytes() cuts out the part
 * between the tags, which lets a test compare the sound before and after a write.
 */
#include "tag_fixtures.h"

#include "support/files.h"
#include "support/run_program.h"
#include "tags/tag_measure.h"

#include <QJsonDocument>

namespace sonelle::testing {

bool makeAudio(const QString& path, const QStringList& args, double seconds)
{
    // `args` stands between input and output because ffmpeg applies options to the file named
    // next; -y replaces an existing file without asking.
    const QStringList all = QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                        QStringLiteral("sine=d=%1").arg(seconds)}
                            + args + QStringList{path};
    return runProgram(QStringLiteral("ffmpeg"), all).status == 0;
}

QByteArray audioBytes(const QString& path)
{
    const TagSpans spans = MeasureTags(path);
    return readBytes(path).mid(spans.audioStart(), spans.audioEnd() - spans.audioStart());
}

// Values that strain the encoders: characters beyond the basic plane, CR LF inside a text, and a
// track with its total.
TagFields richFields()
{
    TagFields fields;
    fields.Title = QStringLiteral("夜曲 Café 😀");
    fields.Artist = QStringLiteral("周杰倫 & Beyoncé");
    fields.Album = QStringLiteral("十一月的蕭邦");
    fields.AlbumArtist = QStringLiteral("Jay Chou");
    fields.Year = QStringLiteral("2005");
    fields.Comment = QStringLiteral("第一行\r\nsecond line ü");
    fields.Track = QStringLiteral("3/12");
    fields.Genre = QStringLiteral("Pop");
    fields.Lyrics = QStringLiteral("一群嗜血的螞蟻\r\n被腐肉所吸引 🎹");
    return fields;
}

QJsonObject mutagenTags(const QString& path)
{
    // translate=False keeps the frames as stored, so a version 3 year stays TYER. A tag that is
    // absent leaves its key out of the result.
    static const char kScript[] = R"(
import json, sys
import mutagen.id3, mutagen.apev2
out = {}
try:
    tags = mutagen.id3.ID3(sys.argv[1], translate=False)
    id3 = {"version": tags.version[1]}
    for frame in tags.values():
        key = frame.FrameID
        if key in ("COMM", "USLT"):
            id3[key] = frame.text if key == "USLT" else frame.text[0]
            id3[key + ".lang"] = frame.lang
        else:
            id3[key] = str(frame.text[0])
    out["id3"] = id3
except mutagen.id3.ID3NoHeaderError:
    pass
try:
    out["ape"] = {k: str(v) for k, v in mutagen.apev2.APEv2(sys.argv[1]).items()}
except mutagen.apev2.APENoHeaderError:
    pass
print(json.dumps(out))
)";
    // The status is not looked at: a failed run prints no JSON and gives an empty object.
    const ProgramRun run = runProgram(QStringLiteral("/usr/bin/python3"), {"-c", kScript, path});
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

QStringList mediainfoFields(const QString& path, const QStringList& names)
{
    QStringList parts;
    for (const QString& name : names)
        parts << QLatin1Char('%') + name + QLatin1Char('%');
    const ProgramRun run = runProgram(QStringLiteral("mediainfo"),
                                      {QStringLiteral("--Inform=General;") + parts.join(QStringLiteral("|~|")), path});
    // Values come in the order of `names`, and an empty one keeps its place between separators.
    return run.out.trimmed().split(QStringLiteral("|~|"));
}

}  // namespace sonelle::testing
