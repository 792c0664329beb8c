// sonelle-tool commands of the tags part: read tags as the tag editor shows them, write
// them as the editor saves them, and print the display title folder mode would show.

#include "tags/display_titles.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"
#include "tool/commands.h"
#include "tool/stream_commands.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace sonelle::tool {
namespace {

// The nine fields: the name in the output (JSON and text) and the option of `tags write`.
struct FieldName {
    const char* name;
    const char* option;
    // A pointer to member lets reading and writing share one table instead of naming each field in
    // code.
    QString TagFields::*field;
};
// The text output follows this order. The JSON output does not, since QJsonObject keeps its keys
// sorted.
const FieldName kFields[] = {
    {"Title", "--title", &TagFields::Title},
    {"Artist", "--artist", &TagFields::Artist},
    {"Album", "--album", &TagFields::Album},
    {"AlbumArtist", "--album-artist", &TagFields::AlbumArtist},
    {"Year", "--year", &TagFields::Year},
    {"Comment", "--comment", &TagFields::Comment},
    {"Track", "--track", &TagFields::Track},
    {"Genre", "--genre", &TagFields::Genre},
    {"Lyrics", "--lyrics", &TagFields::Lyrics},
};

void print(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
}

int readTags(const QStringList& args)
{
    QStringList rest = args;
    // removeAll() accepts --json before or after the file and drops repeats, so exactly one
    // argument, the path, must remain.
    const bool json = rest.removeAll(QStringLiteral("--json")) > 0;
    if (rest.size() != 1)
        return fail(QStringLiteral("usage: tags read FILE [--json]"), kUsageError);
    const QString& path = rest.first();
    // isFile() is false for a folder as well, which gets the same error as a missing path.
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no such file: %1").arg(path));
    const TagFields fields = ReadTagFields(path);
    if (json) {
        QJsonObject object;
        for (const auto& [name, option, field] : kFields)
            object.insert(QLatin1String(name), fields.*field);
        print(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
        return 0;
    }
    // One field a line; the further lines of a multi-line text are indented.
    for (const auto& [name, option, field] : kFields) {
        QString value = fields.*field;
        // "a\r\nb" comes out as "a" and, on the next line, "b" behind two spaces, so a
        // continuation is not mistaken for a new field.
        value.replace(QStringLiteral("\r\n"), QStringLiteral("\n  "));
        print(QStringLiteral("%1: %2\n").arg(QLatin1String(name), value));
    }
    return 0;
}

// Option values may carry line breaks as "\n" in the shell's own quoting; a CR LF pair
// is what the editor holds, so a lone LF is widened to CR LF.
QString editorText(QString text)
{
    // Existing pairs are narrowed first so that the widening cannot double their CR: "a\r\nb\nc"
    // becomes "a\nb\nc" and then "a\r\nb\r\nc". Without this step the first break would end up as
    // "\r\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

int writeTags(const QStringList& args)
{
    static const QString kUsage = QStringLiteral(
        "usage: tags write FILE --type N [--title T --artist A --album B --album-artist X "
        "--year Y --comment C --track N --genre G --lyrics L]");
    QString path;
    // 0 is a valid type, so "not given" has to be negative; --type is mandatory and is checked
    // after the loop.
    int writeType = -1;
    // Nothing is read from the file here: fields missing from the command line stay empty and are
    // handed to SaveTags() like that.
    TagFields fields;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QStringLiteral("--"))) {
            if (!path.isEmpty())
                return fail(kUsage, kUsageError);
            path = arg;
            continue;
        }
        // Every option of this command takes a value, so this test can precede the name lookup; an
        // unknown option at the very end is reported as lacking a value.
        if (i + 1 >= args.size())
            return fail(QStringLiteral("%1 needs a value").arg(arg), kUsageError);
        // The value is taken as it stands, even with leading dashes: "--title --x" sets the title
        // to "--x".
        const QString& value = args[++i];
        if (arg == QLatin1String("--type")) {
            bool number = false;
            writeType = value.toInt(&number);
            // The range test needs kWriteId3v23 to be the lowest type and kWriteId3v24Ape the
            // highest. The number also indexes TagWriteTypeNames() after a save, so that list
            // needs an entry for each type.
            if (!number || writeType < kWriteId3v23 || writeType > kWriteId3v24Ape)
                return fail(QStringLiteral("--type must be 0..4 (%1)").arg(TagWriteTypeNames().join(", ")), kUsageError);
            continue;
        }
        bool known = false;
        for (const auto& [name, option, field] : kFields) {
            if (arg == QLatin1String(option)) {
                // A repeated option overwrites the earlier value, so the last one counts.
                fields.*field = editorText(value);
                known = true;
            }
        }
        if (!known)
            return fail(QStringLiteral("unknown option %1").arg(arg), kUsageError);
    }
    if (path.isEmpty() || writeType < 0)
        return fail(kUsage, kUsageError);
    const TagSaveResult result = SaveTags(path, fields, writeType);
    // A file type that takes no tags is reported but still counts as success, with exit code 0.
    // InUse and Failed leave the switch and share the error exit, which prints the message from
    // SaveTags().
    switch (result.status) {
    case TagSaveResult::Saved:
        print(QStringLiteral("%1: saved (%2)\n").arg(path, TagWriteTypeNames().at(writeType)));
        return 0;
    case TagSaveResult::NotTagged:
        print(QStringLiteral("%1: tags of this file type are not written; left unchanged\n").arg(path));
        return 0;
    case TagSaveResult::InUse:
    case TagSaveResult::Failed:
        break;
    }
    return fail(QStringLiteral("%1: %2").arg(path, result.message));
}

int runTags(const QStringList& args)
{
    // value(0) is empty when there are no arguments, so a bare "tags" matches no subcommand and
    // reaches the usage text. mid(1) strips the subcommand's name before its handler parses the
    // rest.
    const QString sub = args.value(0);
    if (sub == QLatin1String("read"))
        return readTags(args.mid(1));
    if (sub == QLatin1String("write"))
        return writeTags(args.mid(1));
    if (sub == QLatin1String("stream"))
        return runStreamTags(args.mid(1));
    return fail(QStringLiteral("usage: tags read FILE [--json] | tags write FILE --type N [fields] | "
                               "tags stream ADDRESS [--seconds N]"),
                kUsageError);
}

int runTitle(const QStringList& args)
{
    if (args.size() != 1)
        return fail(QStringLiteral("usage: title FILE"), kUsageError);
    if (!QFileInfo(args.first()).isFile())
        return fail(QStringLiteral("no such file: %1").arg(args.first()));
    // The fields are gathered by the folder mode's own reader and then formatted, with only the
    // line end added here.
    print(FileDisplayTitle(FolderModeTitleFields(args.first())) + u'\n');
    return 0;
}

// One option list serves all three subcommands: --json belongs to read, --seconds to stream and
// the others to write. A new tag field needs a row here as well as in kFields.
const CommandRegistration kTags({
    QStringLiteral("tags"),
    QStringLiteral("tags read FILE [--json] | tags write FILE --type N [--title T ...] | "
                   "tags stream ADDRESS [--seconds N]"),
    QStringLiteral("read tags as the tag editor shows them, or save them as it does"),
    runTags,
    {{QStringLiteral("--json"), {}, QStringLiteral("print JSON")},
     {QStringLiteral("--type"), QStringLiteral("N"), QStringLiteral("tag kind to write, 0..4")},
     {QStringLiteral("--title"), QStringLiteral("T"), QStringLiteral("title")},
     {QStringLiteral("--artist"), QStringLiteral("A"), QStringLiteral("artist")},
     {QStringLiteral("--album"), QStringLiteral("B"), QStringLiteral("album")},
     {QStringLiteral("--album-artist"), QStringLiteral("X"), QStringLiteral("album artist")},
     {QStringLiteral("--year"), QStringLiteral("Y"), QStringLiteral("year")},
     {QStringLiteral("--comment"), QStringLiteral("C"), QStringLiteral("comment")},
     {QStringLiteral("--track"), QStringLiteral("N"), QStringLiteral("track number")},
     {QStringLiteral("--genre"), QStringLiteral("G"), QStringLiteral("genre")},
     {QStringLiteral("--lyrics"), QStringLiteral("L"), QStringLiteral("lyrics")},
     {QStringLiteral("--seconds"), QStringLiteral("N"), QStringLiteral("tags stream: listen for N seconds")}},
});

const CommandRegistration kTitle({
    QStringLiteral("title"),
    QStringLiteral("title FILE"),
    QStringLiteral("the display title folder mode shows for a file"),
    runTitle,
    {},
});

}  // namespace
}  // namespace sonelle::tool
