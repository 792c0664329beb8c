/*
 * Builds the default settings and equalizer preset files in memory and hands them out by resource
 * name. defaultResource picks settingsLines() or presetLines(), joins the lines and encodes them;
 * WriteResourceFile sends the same bytes to disk. The order of the lines matters, because a key
 * belongs to the nearest section header above it.
 */
#include "core/embedded_defaults.h"

#include "core/atomic_file.h"
#include "core/utf16_text.h"

#include <QStringList>

#include <array>

namespace sonelle {
namespace {

// Any address of a radio station's PLS playlist will do; this one is a long-running
// listener-supported station.
constexpr char16_t kDefaultRadioPlaylist[] = u"http://somafm.com/groovesalad.pls";

// One section of the presets file: the name becomes its header and the bands its sixteen keys. A
// shorter list of bands would be filled up with zeros, a longer one would not compile.
struct Preset {
    const char16_t* name;
    std::array<int, 16> bands;  // slider positions of bands 0..15
};

// The sections are written in the order of this table.
constexpr Preset kPresets[] = {
    {u"聲樂", {0, 1, 2, 0, 0, 0, 0, 0, 2, 2, 3, 2, 0, 0, 0, 0}},
    {u"布魯斯", {-1, 0, 1, 1, 0, 0, 0, 0, -1, -3, -1, -1, 0, 0, -1, -1}},
    {u"古典", {0, 6, 6, 3, 0, 0, 1, 1, 0, 0, 2, 2, 1, 1, -2, -2}},
    {u"鄉村", {-1, 0, 0, 0, 2, 0, 0, 0, 3, 5, -1, -1, -3, -3, 3, 3}},
    {u"舞曲", {-4, 0, 3, 1, -1, -1, 0, 0, 4, 4, 2, 2, -1, -4, -4, -1}},
    {u"民俗", {-1, 0, 1, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
    {u"爵士", {0, 0, 0, 3, 3, 3, 0, 2, 4, 4, 1, 1, 0, 0, -3, -2}},
    {u"新世紀", {3, 3, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}},
    {u"老歌", {-2, 0, 2, 1, 0, 0, 0, 0, -2, -4, -2, -2, 0, 0, 0, 0}},
    {u"歌劇", {0, 0, 0, 4, 4, 1, -1, 2, 1, -1, 4, 4, 0, 0, 0, 0}},
    {u"饒舌", {1, 1, 2, 2, -1, 0, 3, 1, -1, 1, 0, 0, 0, 0, -3, -3}},
    {u"雷鬼", {-1, 1, 1, -3, -1, 0, 3, 2, -1, -3, -4, -1, 2, -1, -3, -2}},
    {u"搖滾", {-4, -2, -1, -2, -3, -1, 2, 1, 1, 2, 1, 0, -1, -2, -4, -5}},
};

// Windows virtual-key hotkey codes of the 22 commands: modifiers x 1000 + key.
constexpr int kDefaultHotKeys[22] = {1112, 1113, 1114, 1115, 1116, 117,  118,  121,
                                     122,  1069, 2117, 2118, 2119, 2112, 2070, 2079,
                                     2072, 2088, 2114, 114,  2065, 2078};

QStringList settingsLines()
{
    QStringList lines = {
        QStringLiteral("[Setting]"),
        QStringLiteral("LeftFolderBar=164"),
        QStringLiteral("LeftMainBar=95"),
        QStringLiteral("SavedVolume=15"),
        QStringLiteral("PlaylistCount=1"),
        QStringLiteral("PlatListItem=0"),
        QStringLiteral("FolderMode=1"),
        QStringLiteral("FolderPath=/"),
        QStringLiteral("PIDL=/"),
        QStringLiteral("LastSong=0"),
        QStringLiteral("XCancel=0"),
        QStringLiteral("AutoPlayer=0"),
        QStringLiteral("TagWriteType=2"),
        QStringLiteral("Lyric=1"),
        QStringLiteral("LoopIndex=1"),
        QStringLiteral("[Windows]"),
        QStringLiteral("Width=10000"),
        QStringLiteral("Height=6000"),
        QStringLiteral("Top=3330"),
        QStringLiteral("Left=690"),
        QStringLiteral("State=0"),
        QStringLiteral("[EQSetting]"),
        QStringLiteral("EQEnabled=0"),
        QStringLiteral("Gain=0"),
    };
    // These keys and the six after them belong to [EQSetting], the last header in the list above,
    // so no new section may be started before they are appended.
    for (int band = 0; band < 16; ++band)
        lines.append(QStringLiteral("EQ%1=0").arg(band));
    for (const char* key : {"Balance", "Tempo", "Pitch", "Reverb", "Echo", "Chorus"})
        lines.append(QString::fromLatin1(key) + QStringLiteral("=0"));
    lines.append(QStringLiteral("[HotKey]"));
    lines.append(QStringLiteral("Count=22"));
    // This key without a number is the on/off option that readAppSettings reads; the numbered ones
    // below hold the key codes.
    lines.append(QStringLiteral("HotKey=0"));
    // Keys count from 1 but the table from 0: index 0 gives "HotKey1=1112" (modifiers 1, key 112)
    // and index 5 gives "HotKey6=117" (no modifiers). The Count line, this bound and the table
    // size have to change together.
    for (int i = 0; i < 22; ++i)
        lines.append(QStringLiteral("HotKey%1=%2").arg(i + 1).arg(kDefaultHotKeys[i]));
    lines.append(QStringLiteral("[URLHistory]"));
    lines.append(QStringLiteral("0=") + QString::fromUtf16(kDefaultRadioPlaylist));
    return lines;
}

QStringList presetLines()
{
    QStringList lines;
    for (const Preset& preset : kPresets) {
        lines.append(u'[' + QString::fromUtf16(preset.name) + u']');
        // Band numbers start at 0 here: the first preset begins with EQPresets0=0, EQPresets1=1,
        // EQPresets2=2.
        for (int band = 0; band < 16; ++band)
            lines.append(QStringLiteral("EQPresets%1=%2").arg(band).arg(preset.bands[band]));
    }
    return lines;
}

}  // namespace

QByteArray defaultResource(const QString& name)
{
    // The comparison is exact, including letter case.
    if (name == QLatin1String(kSettingsResource))
        return toUtf16LeWithBom(settingsLines().join(QStringLiteral("\r\n")));
    if (name == QLatin1String(kPresetsResource))
        return toUtf16LeWithBom(presetLines().join(QStringLiteral("\r\n")));
    return {};
}

bool WriteResourceFile(const QString& name, const QString& path)
{
    const QByteArray bytes = defaultResource(name);
    // Both known names give non-empty bytes, so empty means an unknown name. Stopping here keeps
    // an existing file from being replaced by an empty one.
    if (bytes.isEmpty())
        return false;
    return writeFileAtomically(path, bytes);
}

}  // namespace sonelle
