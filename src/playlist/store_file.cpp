#include "playlist/store_file.h"

#include "core/atomic_file.h"
#include "core/path_ops.h"
#include "core/utf16_text.h"
#include "playlist/playlist_model.h"

#include <QFile>
#include <QtEndian>

#include <array>
#include <cstring>

namespace sonelle {
namespace {

constexpr int kFlagTag = 1;
constexpr int kFlagCue = 2;
constexpr int kFlagHttp = 4;
// Flag byte, Time, Offset, Length and the seven byte counts.
constexpr qsizetype kFixedRecordBytes = 1 + 3 * 4 + 7 * 2;

// A text as stored: at most kMaxStoredChars units, and a cut never leaves the first half
// of a surrogate pair at the end.
QStringView storedText(const QString& text)
{
    if (text.size() <= kMaxStoredChars)
        return text;
    qsizetype length = kMaxStoredChars;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return QStringView(text).first(length);
}

template <typename T>
void appendLittleEndian(QByteArray& out, T value)
{
    std::array<char, sizeof(T)> bytes;
    qToLittleEndian(value, bytes.data());
    out.append(bytes.data(), qsizetype(bytes.size()));
}

void appendText(QByteArray& out, QStringView text)
{
    appendLittleEndian(out, qint16(text.size() * 2));
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
#else
    for (const QChar c : text)
        appendLittleEndian(out, quint16(c.unicode()));
#endif
}

int packFlags(const clsItem& song)
{
    return (song.Http != 0 ? kFlagHttp : 0) | (song.Cue != 0 ? kFlagCue : 0) | (song.Tag != 0 ? kFlagTag : 0);
}

// Reads the parts of a store file in order; every read checks that its bytes remain.
class StoreReader {
public:
    explicit StoreReader(QByteArrayView bytes) : m_bytes(bytes) {}

    qsizetype remaining() const { return m_bytes.size() - m_position; }
    void skip(qsizetype count) { m_position += count; }

    bool readByte(quint8& value)
    {
        if (remaining() < 1)
            return false;
        value = quint8(m_bytes[m_position++]);
        return true;
    }

    template <typename T>
    bool read(T& value)
    {
        if (remaining() < qsizetype(sizeof(T)))
            return false;
        value = qFromLittleEndian<T>(m_bytes.data() + m_position);
        m_position += qsizetype(sizeof(T));
        return true;
    }

    bool readText(QString& text)
    {
        qint16 length = 0;
        if (!read(length) || length < 0 || remaining() < length)
            return false;
        text = fromUtf16Le(m_bytes.sliced(m_position, length));
        m_position += length;
        return true;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_position = 0;
};

// ReadStoredSong: one record; false when it is incomplete or its File is empty.
bool ReadStoredSong(StoreReader& reader, clsItem& song)
{
    quint8 flags = 0;
    QString ranking;
    if (!reader.readByte(flags) || !reader.read(song.Time) || !reader.read(song.Offset)
        || !reader.read(song.Length) || !reader.readText(ranking) || !reader.readText(song.Artist)
        || !reader.readText(song.Title) || !reader.readText(song.Year) || !reader.readText(song.Album)
        || !reader.readText(song.Track) || !reader.readText(song.File) || song.File.isEmpty())
        return false;
    song.Tag = (flags & kFlagTag) ? 1 : 0;
    song.Cue = (flags & kFlagCue) ? 1 : 0;
    song.Http = (flags & kFlagHttp) ? 1 : 0;
    song.setRankingText(ranking);
    return true;
}

}  // namespace

QString storeFileName(int id)
{
    return QStringLiteral("PlayList") + QString::number(id) + QStringLiteral(".snl");
}

QByteArray encodeStoreFile(const QString& title, int marked, const clsSongArray& songs)
{
    // Texts are mostly short: reserve the fixed parts and a typical text length, and let
    // the array grow for the rest.
    QByteArray out;
    out.reserve(6 + title.size() * 2 + qsizetype(songs.ListCount()) * (kFixedRecordBytes + 160));
    appendText(out, storedText(title));
    appendLittleEndian(out, qint32(marked));
    for (int row = 0; row < songs.ListCount(); ++row) {
        const clsItem& song = songs.Item(row);
        out.append(char(packFlags(song)));
        appendLittleEndian(out, qint32(song.Time));
        appendLittleEndian(out, qint32(song.Offset));
        appendLittleEndian(out, qint32(song.Length));
        appendText(out, storedText(song.rankingText()));
        for (const QString* text : {&song.Artist, &song.Title, &song.Year, &song.Album, &song.Track, &song.File})
            appendText(out, storedText(*text));
    }
    return out;
}

std::optional<StoredPlaylist> decodeStoreFile(QByteArrayView bytes)
{
    if (bytes.size() < 6)
        return std::nullopt;
    StoreReader reader(bytes);
    qint16 nameLength = 0;
    reader.read(nameLength);
    if (nameLength < 0)
        return std::nullopt;
    StoredPlaylist stored;
    if (reader.remaining() >= nameLength) {
        reader.skip(-2);
        reader.readText(stored.Title);
    }
    if (!reader.read(stored.Marked)) {
        stored.Marked = -1;
        stored.complete = false;
        return stored;
    }
    // A record is at least kFixedRecordBytes plus a File of one character.
    stored.Songs.reserve(int(std::min<qsizetype>(reader.remaining() / (kFixedRecordBytes + 2), 1 << 24)));
    clsItem song;
    while (reader.remaining() > 0) {
        if (!ReadStoredSong(reader, song)) {
            stored.complete = false;
            break;
        }
        stored.Songs.AddItem(std::move(song));
        song = clsItem{};
    }
    return stored;
}

bool SavePlaylist(const PlaylistModel& playlist, const QString& path)
{
    return writeFileAtomically(path, encodeStoreFile(playlist.Title(), playlist.playing(), playlist.Songs()));
}

bool LoadPlaylist(PlaylistModel& playlist, const QString& path)
{
    QFile file(ApiPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::optional<StoredPlaylist> stored = decodeStoreFile(file.readAll());
    if (!stored)
        return false;
    playlist.setTitle(stored->Title);
    playlist.ClearFile();
    playlist.reserve(stored->Songs.ListCount());
    for (int row = 0; row < stored->Songs.ListCount(); ++row)
        playlist.AddFile(stored->Songs.Item(row));
    playlist.setPlaying(stored->Marked);
    if (playlist.playing() >= 0)
        playlist.selectOnly(playlist.playing());
    return true;
}

}  // namespace sonelle
