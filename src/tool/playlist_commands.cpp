// sonelle-tool commands for the playlist formats:
//   import FILE... [--json]    the songs the player would append for M3U, M3U8, PLS and CUE files
//   store dump FILE.snl        a store file as JSON {"Title", "Marked", "Songs": [...]}
//   store write FILE.snl       the same JSON from stdin, written as a store file
//   export FILE.snl OUT.m3u8   the M3U8 export of a store file
// Output is assembled first and written only when the whole command succeeded, and files
// are replaced through a temporary file, so a failure never leaves half an output.

#include "tool/commands.h"

#include "audio/library.h"
#include "audio/plugin_host.h"
#include "core/app_folders.h"
#include "core/atomic_file.h"
#include "core/path_ops.h"
#include "engine/engine_start.h"
#include "engine/file_seconds.h"
#include "playlist/m3u8_export.h"
#include "playlist/playlist_import.h"
#include "playlist/store_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace sonelle::tool {
namespace {

// The extensions of the audio library's built-in decoders, used until the engine's
// SupportedExtensions (which adds the plug-in formats) is handed to the tool.
constexpr char kBuiltInExtensions[] = ".MP1.MP2.MP3.OGG.WAV.AIF.AIFC.AIFF.";

// The order matters: entry i here names the member that textField and numberField return for i. A
// new field needs its place in both lists and a higher bound in the loops over 6 and 7.
const char* const kTextFields[] = {"File", "Title", "Artist", "Album", "Track", "Year"};
const char* const kNumberFields[] = {"Time", "Tag", "Http", "Cue", "Offset", "Length", "Ranking"};

// Returns a pointer into the given song, valid as long as the song is; i must be 0 to 5.
QString* textField(clsItem& song, int i)
{
    QString* fields[] = {&song.File, &song.Title, &song.Artist, &song.Album, &song.Track, &song.Year};
    return fields[i];
}

// The counterpart for the whole numbers, with i from 0 to 6.
int* numberField(clsItem& song, int i)
{
    int* fields[] = {&song.Time, &song.Tag, &song.Http, &song.Cue, &song.Offset, &song.Length, &song.Ranking};
    return fields[i];
}

// Takes the song by value because the field functions need one they could change. All 13 fields
// are written, empty ones too.
QJsonObject songJson(clsItem song)
{
    QJsonObject object;
    for (int i = 0; i < 6; ++i)
        object.insert(QLatin1String(kTextFields[i]), *textField(song, i));
    for (int i = 0; i < 7; ++i)
        object.insert(QLatin1String(kNumberFields[i]), *numberField(song, i));
    return object;
}

// A whole number in the 32-bit range, or nothing.
std::optional<int> int32Of(const QJsonValue& value)
{
    // Missing values, strings and booleans stop here; JSON numbers go on.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the conversion, since converting a double outside the int range
    // is undefined in C++. 3.0 passes as 3, while 2.5 and 2147483648 give nothing.
    if (number != std::floor(number) || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

// A song from its JSON object; missing fields are empty or 0. `error` names the fault.
std::optional<clsItem> songFromJson(const QJsonValue& value, QString& error)
{
    if (!value.isObject()) {
        error = QStringLiteral("is not an object");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    clsItem song;
    // Counts the fields that were recognised, to be compared with the object's size at the end.
    int known = 0;
    for (int i = 0; i < 6; ++i) {
        const QJsonValue field = object.value(QLatin1String(kTextFields[i]));
        if (field.isUndefined())
            continue;
        ++known;
        // Types are strict: a Year given as the number 1999 is an error and is not turned into
        // text.
        if (!field.isString()) {
            error = QStringLiteral("field %1 is not a string").arg(QLatin1String(kTextFields[i]));
            return std::nullopt;
        }
        *textField(song, i) = field.toString();
    }
    for (int i = 0; i < 7; ++i) {
        const QJsonValue field = object.value(QLatin1String(kNumberFields[i]));
        if (field.isUndefined())
            continue;
        ++known;
        const std::optional<int> number = int32Of(field);
        // `error` completes a sentence the caller begins, so these texts have no subject of their
        // own.
        if (!number) {
            error = QStringLiteral("field %1 is not a whole 32-bit number").arg(QLatin1String(kNumberFields[i]));
            return std::nullopt;
        }
        *numberField(song, i) = *number;
    }
    // A misspelt field shows as a difference in count: {"File", "Titel"} has two entries of which
    // one is known. The message lists all keys of the object, not just the wrong one.
    if (known != object.size()) {
        error = QStringLiteral("has a field that is not a song field (%1)").arg(object.keys().join(u", "));
        return std::nullopt;
    }
    // A store file ends at the first song with an empty File: the songs after it would be lost.
    if (song.File.isEmpty()) {
        error = QStringLiteral("has an empty File");
        return std::nullopt;
    }
    return song;
}

// The audio library the import measures CUE audio files with, as the player does:
// started with the player's plug-ins on the first file it is asked about, so a list
// without a CUE sheet starts nothing.
class AudioMeasure {
public:
    // Gives the length of an audio file, or nothing when it cannot be measured. The first call
    // pays for starting the engine; later ones reuse it.
    std::optional<double> seconds(const QString& path)
    {
        if (!m_library) {
            // Nothing is to be heard while measuring, so the output is "null", and the environment
            // is not allowed to choose another.
            m_library = std::make_unique<audio::Library>(
                audio::LibraryOptions{.output = "null", .manualClock = true, .useEnvironment = false});
            // The plug-in host is attached before the engine starts, the same order the formats
            // command uses.
            m_plugins.attach(*m_library);
            engine::StartEngine(*m_library, executableFolder() + QStringLiteral("Plugin/"));
        }
        return engine::fileSeconds(*m_library, path);
    }

private:
    // Members are destroyed in reverse order of declaration, so this one has to stay above
    // m_library.
    audio::PluginHost m_plugins;  // outlives the library
    std::unique_ptr<audio::Library> m_library;
};

// Writes by length and flushes at once; each command calls it once, with its finished output.
void writeOut(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// What the import command line asks for, with the defaults in force when an option is absent. The
// extension list has a dot before each entry and one at its end.
struct ImportArgs {
    QStringList files;
    bool json = false;
    QString extensions = QString::fromLatin1(kBuiltInExtensions);
    QString codePage = QString::fromLatin1(kDefaultCodePage);
};

// Reads --json, --extensions LIST and --code-page NAME; false (with the error written)
// for an unknown option or a missing value.
bool parseImportArgs(const QStringList& args, ImportArgs& out)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--json") {
            out.json = true;
        } else if (arg == u"--extensions" || arg == u"--code-page") {
            // An option's value is taken as it stands, even if it looks like another option.
            if (i + 1 >= args.size()) {
                // Only the message matters here: the status that fail returns is dropped, and
                // runImport returns kUsageError itself.
                fail(QStringLiteral("%1 needs a value").arg(arg), kUsageError);
                return false;
            }
            (arg == u"--extensions" ? out.extensions : out.codePage) = args[++i];
        } else if (arg.startsWith(u"--")) {
            fail(QStringLiteral("unknown option '%1'").arg(arg), kUsageError);
            return false;
        } else {
            out.files << arg;
        }
    }
    return true;
}

// Collects the songs of all files before printing any, so a bad third file leaves stdout empty
// even though two were read.
int runImport(const QStringList& args)
{
    ImportArgs parsed;
    if (!parseImportArgs(args, parsed))
        return kUsageError;
    if (parsed.files.isEmpty())
        return fail(QStringLiteral("usage: import FILE... [--json] [--extensions .MP3.OGG.] [--code-page CP950]"),
                    kUsageError);

    ImportOptions options;
    options.supportedExtensions = parsed.extensions;
    options.codePage = parsed.codePage;
    QStringList unmeasured;
    AudioMeasure measure;
    // Called for the audio whose length the import needs. It holds references to locals of this
    // function, so the options must not be kept after it returns.
    options.streamSeconds = [&unmeasured, &measure](const QString& path) {
        const std::optional<double> seconds = measure.seconds(path);
        // Failures are only noted here; the warnings wait until every file has been read.
        if (!seconds)
            unmeasured << path;
        return seconds;
    };
    // Filled by the callback when a list names something other than a regular file, and tested
    // after each list.
    QString notRegular;
    options.notRegularFile = [&notRegular](const QString& path) { notRegular = path; };

    std::vector<clsItem> songs;
    for (const QString& file : parsed.files) {
        // A missing file or a folder is refused here, before the playlist reader is asked.
        if (!QFileInfo(file).isFile())
            return fail(QStringLiteral("cannot read '%1'").arg(file));
        std::optional<std::vector<clsItem>> found = playlistFileSongs(QFileInfo(file).absoluteFilePath(), options);
        if (!found)
            return fail(QStringLiteral("'%1' is not a playlist (M3U, M3U8, PLS or CUE)").arg(file));
        // A reported name fails the whole command, even when the list itself gave songs.
        if (!notRegular.isEmpty())
            return fail(QStringLiteral("'%1' names '%2', which is not a regular file (a named pipe, device or folder)")
                            .arg(file, notRegular));
        songs.insert(songs.end(), found->begin(), found->end());
    }
    // A missing length is no failure: the warning goes to stderr, so stdout stays readable by a
    // program.
    for (const QString& path : unmeasured)
        std::fprintf(stderr, "sonelle-tool: warning: cannot measure the length of '%s'; its last track ends at 0\n",
                     qPrintable(path));

    QByteArray out;
    if (parsed.json) {
        QJsonArray array;
        for (const clsItem& song : songs)
            array.append(songJson(song));
        out = QJsonDocument(array).toJson(QJsonDocument::Indented);
    } else {
        for (const clsItem& song : songs) {
            // Thirteen columns separated by tabs, six texts and then seven numbers, in the order
            // of kTextFields and kNumberFields. Empty texts keep their column.
            QStringList fields = {song.File, song.Title, song.Artist, song.Album, song.Track, song.Year};
            for (const int number : {song.Time, song.Tag, song.Http, song.Cue, song.Offset, song.Length, song.Ranking})
                fields << QString::number(number);
            out += fields.join(u'\t').toUtf8() + '\n';
        }
    }
    writeOut(out);
    return 0;
}

// A store file as the loader reads it; the error written and nothing on failure.
std::optional<StoredPlaylist> readStore(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read '%1'").arg(path));
        return std::nullopt;
    }
    // Decoding works on the whole content in memory; no result means the data is not a store at
    // all.
    std::optional<StoredPlaylist> stored = decodeStoreFile(file.readAll());
    if (!stored) {
        fail(QStringLiteral("'%1' is not a playlist store file (shorter than 6 bytes or a negative name length)")
                 .arg(path));
        return std::nullopt;
    }
    // A damaged store still counts as read: the caller gets the whole records before the damage,
    // and the command can succeed with just a warning.
    if (!stored->complete)
        std::fprintf(stderr, "sonelle-tool: warning: '%s' is damaged; read up to the last whole record (%d songs)\n",
                     qPrintable(path), stored->Songs.ListCount());
    return stored;
}

// Prints the keys that the write command accepts, so a dump can be edited and fed back in.
int runStoreDump(const QString& path)
{
    const std::optional<StoredPlaylist> stored = readStore(path);
    // readStore has already written the message, so only the status is left to return.
    if (!stored)
        return kFailed;
    QJsonArray songs;
    for (int row = 0; row < stored->Songs.ListCount(); ++row)
        songs.append(songJson(stored->Songs.Item(row)));
    QJsonObject root;
    root.insert(QStringLiteral("Title"), stored->Title);
    root.insert(QStringLiteral("Marked"), stored->Marked);
    root.insert(QStringLiteral("Songs"), songs);
    writeOut(QJsonDocument(root).toJson(QJsonDocument::Indented));
    return 0;
}

// Checks the whole input before it touches the file, so any error up to the last song leaves an
// existing store as it was.
int runStoreWrite(const QString& path)
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read standard input"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("standard input is not JSON: %1 at offset %2")
                        .arg(parseError.errorString())
                        .arg(parseError.offset));
    if (!document.isObject())
        return fail(QStringLiteral("expected a JSON object {\"Title\", \"Marked\", \"Songs\"}"));
    const QJsonObject root = document.object();
    // An unknown key is an error because a misspelt "Songs" would otherwise write an empty store
    // without a word.
    for (const QString& key : root.keys()) {
        if (key != u"Title" && key != u"Marked" && key != u"Songs")
            return fail(QStringLiteral("unknown key '%1' (expected Title, Marked, Songs)").arg(key));
    }
    const QJsonValue title = root.value(QStringLiteral("Title"));
    // The title may be missing, and is then written as empty text; null or a number is refused.
    if (!title.isUndefined() && !title.isString())
        return fail(QStringLiteral("Title is not a string"));
    // The value written when the input has no "Marked".
    int marked = -1;
    if (root.contains(QStringLiteral("Marked"))) {
        const std::optional<int> number = int32Of(root.value(QStringLiteral("Marked")));
        if (!number)
            return fail(QStringLiteral("Marked is not a whole 32-bit number"));
        marked = *number;
    }
    const QJsonValue songsValue = root.value(QStringLiteral("Songs"));
    // A missing "Songs" is allowed: toArray then gives an empty array and the store gets no songs.
    if (!songsValue.isUndefined() && !songsValue.isArray())
        return fail(QStringLiteral("Songs is not an array"));
    clsSongArray songs;
    const QJsonArray array = songsValue.toArray();
    songs.reserve(int(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString error;
        const std::optional<clsItem> song = songFromJson(array[i], error);
        // Songs are counted from 0, so a fault in the third one reads "song 2 has an empty File".
        if (!song)
            return fail(QStringLiteral("song %1 %2").arg(i).arg(error));
        songs.AddItem(*song);
    }
    // The file is encoded completely first and then replaced in one step.
    if (!writeFileAtomically(path, encodeStoreFile(title.toString(), marked, songs)))
        return fail(QStringLiteral("cannot write '%1'").arg(path));
    return 0;
}

// The count is tested first, so both arguments exist when they are read. Past this test the action
// is either dump or write.
int runStore(const QStringList& args)
{
    if (args.size() != 2 || (args[0] != u"dump" && args[0] != u"write"))
        return fail(QStringLiteral("usage: store dump FILE.snl | store write FILE.snl < JSON"), kUsageError);
    return args[0] == u"dump" ? runStoreDump(args[1]) : runStoreWrite(args[1]);
}

// Reads a store, turns its songs into M3U8 bytes and writes them to the second path. A damaged
// store exports the records that could be read.
int runExport(const QStringList& args)
{
    if (args.size() != 2)
        return fail(QStringLiteral("usage: export FILE.snl OUT.m3u8"), kUsageError);
    const std::optional<StoredPlaylist> stored = readStore(args[0]);
    if (!stored)
        return kFailed;
    // Receives the files that were left out of the list; each gets a warning while the rest is
    // still exported.
    QStringList left;
    const QByteArray bytes = m3u8Bytes(stored->Songs, &left);
    for (const QString& file : left)
        std::fprintf(stderr, "sonelle-tool: warning: left out '%s': a line break in its name cannot stand in a list\n",
                     qPrintable(file));
    // Tested before writing, so an export without entries neither creates nor replaces the target
    // file.
    if (bytes.isEmpty())
        return fail(QStringLiteral("nothing to export: '%1' has no song outside a CUE sheet").arg(args[0]));
    if (!writeFileAtomically(args[1], bytes))
        return fail(QStringLiteral("cannot write '%1'").arg(args[1]));
    return 0;
}

const CommandRegistration kImport({QStringLiteral("import"), QStringLiteral("import FILE... [--json]"),
                                   QStringLiteral("the songs an M3U, M3U8, PLS or CUE file adds, in order"),
                                   runImport,
                                   {{QStringLiteral("--json"), {}, QStringLiteral("print JSON")},
                                    {QStringLiteral("--extensions"), QStringLiteral("LIST"), QStringLiteral("extensions to take, e.g. .MP3.OGG.")},
                                    {QStringLiteral("--code-page"), QStringLiteral("NAME"), QStringLiteral("code page of a file without a mark (CP950)")}}});
// Both store actions share one entry; runStore tells them apart by the first argument, and there
// are no options to list.
const CommandRegistration kStore({QStringLiteral("store"), QStringLiteral("store dump|write FILE.snl"),
                                  QStringLiteral("a playlist store file as JSON, or JSON from stdin into one"),
                                  runStore, {}});
const CommandRegistration kExport({QStringLiteral("export"), QStringLiteral("export FILE.snl OUT.m3u8"),
                                   QStringLiteral("the M3U8 export of a playlist store file"), runExport, {}});

}  // namespace
}  // namespace sonelle::tool
