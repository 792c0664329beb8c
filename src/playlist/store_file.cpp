#include "playlist/store_file.h"

#include "core/atomic_file.h"
#include "core/path_ops.h"
#include "core/utf16_text.h"
#include "playlist/playlist_import.h"
#include "playlist/playlist_model.h"

#include <QtEndian>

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

// The decimal text of a number, as QString::number writes it, into `out`; its length.
int decimalDigits(int value, char (&out)[12])
{
    char reversed[12];
    int length = 0;
    quint32 magnitude = value < 0 ? 0u - quint32(value) : quint32(value);
    do {
        reversed[length++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int n = 0;
    if (value < 0)
        out[n++] = '-';
    while (length > 0)
        out[n++] = reversed[--length];
    return n;
}

// Writes into a buffer sized beforehand to the exact length of the file.
class StoreWriter {
public:
    explicit StoreWriter(char* out) : m_out(out) {}

    template <typename T>
    void put(T value)
    {
        qToLittleEndian(value, m_out);
        m_out += sizeof(T);
    }

    void putText(QStringView text)
    {
        put(qint16(text.size() * 2));
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        if (!text.isEmpty())  // a null text has no buffer, and memcpy takes none
            std::memcpy(m_out, text.utf16(), size_t(text.size()) * 2);
        m_out += text.size() * 2;
#else
        for (const QChar c : text)
            put(quint16(c.unicode()));
#endif
    }

    // Ranking as decimal text, the digits written straight into the file.
    void putDecimal(int value)
    {
        char digits[12];
        const int length = decimalDigits(value, digits);
        put(qint16(length * 2));
        for (int i = 0; i < length; ++i)
            put(quint16(uchar(digits[i])));
    }

    char* end() const { return m_out; }

private:
    char* m_out;
};

int decimalLength(int value)
{
    char digits[12];
    return decimalDigits(value, digits);
}

int packFlags(const clsItem& song)
{
    return (song.Http != 0 ? kFlagHttp : 0) | (song.Cue != 0 ? kFlagCue : 0) | (song.Tag != 0 ? kFlagTag : 0);
}

// UTF-16LE bytes (no mark) as text; an odd last byte is ignored.
QString textOf(QByteArrayView bytes)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const qsizetype units = bytes.size() / 2;
    if (units == 0)
        return {};
    QString text(units, Qt::Uninitialized);
    std::memcpy(text.data(), bytes.data(), size_t(units) * 2);
    return text;
#else
    return fromUtf16Le(bytes);
#endif
}

bool sameUnits(QByteArrayView bytes, const QString& text)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return std::memcmp(bytes.data(), text.utf16(), size_t(bytes.size())) == 0;
#else
    return fromUtf16Le(bytes) == text;
#endif
}

// The Ranking text as a number: the plain decimal digits of a saved song are read
// directly; anything else goes through clsItem's own reading of the text.
void setRankingFrom(clsItem& song, QByteArrayView bytes)
{
    const qsizetype units = bytes.size() / 2;
    if (units > 0 && units <= 9) {
        int value = 0;
        bool digits = true;
        for (qsizetype i = 0; i < units && digits; ++i) {
            const int c = uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8);
            digits = c >= u'0' && c <= u'9';
            value = value * 10 + (c - u'0');
        }
        if (digits) {
            song.Ranking = value;
            return;
        }
    }
    song.setRankingText(textOf(bytes));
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

    // A text's bytes, without decoding them.
    bool readTextBytes(QByteArrayView& bytes)
    {
        qint16 length = 0;
        if (!read(length) || length < 0 || remaining() < length)
            return false;
        bytes = m_bytes.sliced(m_position, length);
        m_position += length;
        return true;
    }

    bool readText(QString& text)
    {
        QByteArrayView bytes;
        if (!readTextBytes(bytes))
            return false;
        text = textOf(bytes);
        return true;
    }

    // Like readText, but a text equal to `previous` shares its storage: the artist, album
    // and year of neighbouring songs are mostly the same, and a long list then loads with
    // far fewer allocations.
    bool readTextLike(QString& text, const QString& previous)
    {
        QByteArrayView bytes;
        if (!readTextBytes(bytes))
            return false;
        if (bytes.size() == previous.size() * 2 && sameUnits(bytes, previous))
            text = previous;
        else
            text = textOf(bytes);
        return true;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_position = 0;
};

// ReadStoredSong: one record into `song`; false when it is incomplete or its File is
// empty. `previous` is the song read before (texts equal to its texts share storage).
bool ReadStoredSong(StoreReader& reader, clsItem& song, const clsItem& previous)
{
    quint8 flags = 0;
    QByteArrayView ranking;
    if (!reader.readByte(flags) || !reader.read(song.Time) || !reader.read(song.Offset)
        || !reader.read(song.Length) || !reader.readTextBytes(ranking)
        || !reader.readTextLike(song.Artist, previous.Artist) || !reader.readText(song.Title)
        || !reader.readTextLike(song.Year, previous.Year) || !reader.readTextLike(song.Album, previous.Album)
        || !reader.readText(song.Track) || !reader.readText(song.File) || song.File.isEmpty())
        return false;
    song.Tag = (flags & kFlagTag) ? 1 : 0;
    song.Cue = (flags & kFlagCue) ? 1 : 0;
    song.Http = (flags & kFlagHttp) ? 1 : 0;
    setRankingFrom(song, ranking);
    return true;
}

// The header, then every record handed to `append` (a clsItem&&); false when the file is
// not used at all. Sets Title, Marked and complete of `stored`, not its songs.
template <typename Append>
bool decodeInto(QByteArrayView bytes, StoredPlaylist& stored, Append&& append)
{
    if (bytes.size() < 6)
        return false;
    StoreReader reader(bytes);
    qint16 nameLength = 0;
    reader.read(nameLength);
    if (nameLength < 0)
        return false;
    if (reader.remaining() >= nameLength) {
        reader.skip(-2);
        reader.readText(stored.Title);
    }
    if (!reader.read(stored.Marked)) {
        stored.Marked = -1;
        stored.complete = false;
        return true;
    }
    clsItem previous;
    while (reader.remaining() > 0) {
        clsItem song;
        if (!ReadStoredSong(reader, song, previous)) {
            stored.complete = false;
            break;
        }
        previous = song;
        append(std::move(song));
    }
    return true;
}

// The number of whole records after the header, found by walking their length fields
// without decoding anything, so the list is allocated once at its final size.
int countRecords(QByteArrayView bytes)
{
    StoreReader reader(bytes);
    qint16 nameLength = 0;
    if (!reader.read(nameLength) || nameLength < 0)
        return 0;
    if (reader.remaining() >= nameLength)
        reader.skip(nameLength);
    qint32 marked = 0;
    if (!reader.read(marked))
        return 0;
    int count = 0;
    while (reader.remaining() >= kFixedRecordBytes) {
        reader.skip(1 + 3 * 4);
        QByteArrayView text;
        for (int i = 0; i < 7; ++i) {
            if (!reader.readTextBytes(text))
                return count;
        }
        if (text.isEmpty())
            return count;
        ++count;
    }
    return count;
}

}  // namespace

QString storeFileName(int id)
{
    return QStringLiteral("PlayList") + QString::number(id) + QStringLiteral(".snl");
}

QByteArray encodeStoreFile(const QString& title, int marked, const clsSongArray& songs)
{
    // The exact length first, so the file is built in one buffer without moving it.
    qsizetype size = 2 + storedText(title).size() * 2 + 4;
    for (int row = 0; row < songs.ListCount(); ++row) {
        const clsItem& song = songs.Item(row);
        size += kFixedRecordBytes + decimalLength(song.Ranking) * 2;
        for (const QString* text : {&song.Artist, &song.Title, &song.Year, &song.Album, &song.Track, &song.File})
            size += storedText(*text).size() * 2;
    }
    QByteArray out(size, Qt::Uninitialized);
    StoreWriter writer(out.data());
    writer.putText(storedText(title));
    writer.put(qint32(marked));
    for (int row = 0; row < songs.ListCount(); ++row) {
        const clsItem& song = songs.Item(row);
        writer.put(quint8(packFlags(song)));
        writer.put(qint32(song.Time));
        writer.put(qint32(song.Offset));
        writer.put(qint32(song.Length));
        writer.putDecimal(song.Ranking);
        for (const QString* text : {&song.Artist, &song.Title, &song.Year, &song.Album, &song.Track, &song.File})
            writer.putText(storedText(*text));
    }
    Q_ASSERT(writer.end() == out.data() + out.size());
    return out;
}

std::optional<StoredPlaylist> decodeStoreFile(QByteArrayView bytes)
{
    StoredPlaylist stored;
    stored.Songs.reserve(countRecords(bytes));
    if (!decodeInto(bytes, stored, [&stored](clsItem&& song) { stored.Songs.AddItem(std::move(song)); }))
        return std::nullopt;
    return stored;
}

bool SavePlaylist(const PlaylistModel& playlist, const QString& path)
{
    return writeFileAtomically(path, encodeStoreFile(playlist.Title(), playlist.playing(), playlist.Songs()));
}

bool LoadPlaylist(PlaylistModel& playlist, const QString& path, bool* complete)
{
    // Read, not mapped: a mapped file that another process truncates meanwhile ends the
    // player with SIGBUS at the first page past the new end. A read of a shrinking file
    // just gives fewer bytes, which the record walk treats as a cut file.
    const QByteArray read = listFileBytes(path, kMaxStoreFileBytes);
    const QByteArrayView bytes(read);

    // The header decides whether the file is used before the playlist is touched.
    if (bytes.size() < 6 || qFromLittleEndian<qint16>(bytes.data()) < 0)
        return false;
    StoredPlaylist header;
    playlist.ClearFile();
    playlist.reserve(countRecords(bytes));
    decodeInto(bytes, header, [&playlist](clsItem&& song) { playlist.AddFile(std::move(song)); });
    if (complete)
        *complete = header.complete;
    playlist.setTitle(header.Title);
    playlist.setPlaying(header.Marked);
    if (playlist.playing() >= 0)
        playlist.selectOnly(playlist.playing());
    return true;
}

}  // namespace sonelle
