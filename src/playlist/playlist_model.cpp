/*
 * Keeps one playlist's songs in step with a selection flag and an id for each row, beside the
 * focused row, the playing row and the total time. Methods that change rows, selection or the
 * playing row work inside a Batch, and their signals go out when the outermost Batch ends; SetFile
 * and setSongTags report each changed song at once instead. Deleting, sorting and dragging copy
 * the songs into a keyed clsArray, rearrange that and rebuild the list from it. The rebuild clears
 * the mark and the selection, so these operations find the playing song again by its key before
 * their Batch ends.
 */
#include "playlist/playlist_model.h"

#include "core/time_text.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace sonelle {
namespace {

// Ordinal order by UTF-16 code units, case-sensitive.
int ordinalCompare(const QString& a, const QString& b)
{
    // The views carry explicit lengths, so an embedded null does not end the comparison. "Z"
    // (0x5A) sorts before "a" (0x61).
    const std::u16string_view x(reinterpret_cast<const char16_t*>(a.utf16()), size_t(a.size()));
    const std::u16string_view y(reinterpret_cast<const char16_t*>(b.utf16()), size_t(b.size()));
    return x.compare(y);
}

}  // namespace

// Scope guard to be created before the first change of an operation. Nested guards only count the
// depth: selectOnly calls three setters that each open their own, yet a single selectionChanged
// follows.
class PlaylistModel::Batch {
public:
    explicit Batch(PlaylistModel& model) : m_model(model)
    {
        // Only the outermost guard notes the playing row and starts with clean flags; an inner one
        // doing so would lose what was already collected.
        if (m_model.m_batchDepth++ == 0) {
            m_model.m_playingBefore = m_model.m_playing;
            m_model.m_dirty = 0;
        }
    }
    ~Batch()
    {
        if (--m_model.m_batchDepth != 0)
            return;
        // The flags are taken out before the first signal, because the depth is already 0 and a
        // slot that changes the model opens a new outermost batch.
        const unsigned dirty = std::exchange(m_model.m_dirty, 0);
        if (dirty & kRows)
            emit m_model.rowsChanged();
        if (dirty & kSelection)
            emit m_model.selectionChanged();
        // The row is compared with the one at the start, so a rebuild that sets it to -1 and back
        // to 3 stays silent.
        if (m_model.m_playing != m_model.m_playingBefore)
            emit m_model.playingChanged(m_model.m_playing);
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    PlaylistModel& m_model;
};

void PlaylistModel::setPlaying(int row)
{
    const Batch batch(*this);
    m_playing = row >= 0 && row < ListCount() ? row : -1;
}

void PlaylistModel::AddFile(const QString& sFile, const QString& sTitle, const QString& sArtist,
                            const QString& sAlbum, const QString& sTrack, const QString& sYear,
                            int sTime, int sTag, int sHttp, int sCue, int sOffset, int sLength,
                            int sRanking, int sIndex)
{
    // The braces fill clsItem by position, so the order of these values matters.
    AddFile(clsItem{sFile, sTitle, sArtist, sAlbum, sTrack, sYear,
                    sTime, sTag, sHttp, sCue, sOffset, sLength, sRanking},
            sIndex);
}

void PlaylistModel::AddFile(clsItem song, int sIndex)
{
    const Batch batch(*this);
    markDirty(kRows);
    m_totalSeconds += song.Time;
    // An index equal to ListCount() is not an insertion and takes the append branch, as -1 does.
    if (sIndex >= 0 && sIndex < ListCount()) {
        m_songs.AddItem(std::move(song), sIndex);
        m_selected.insert(m_selected.begin() + sIndex, 0);
        m_ids.insert(m_ids.begin() + sIndex, ++m_lastId);
        // Inserting at 5 moves a mark on row 5 to 6, since its song moved down; inserting at 6
        // leaves it.
        if (m_playing >= sIndex)
            ++m_playing;
        if (m_focused >= sIndex)
            ++m_focused;
    } else {
        m_songs.AddItem(std::move(song), -1);
        m_selected.push_back(0);
        m_ids.push_back(++m_lastId);
    }
}

int PlaylistModel::appendSongs(std::vector<clsItem> songs)
{
    const Batch batch(*this);
    // Space is made for all the songs up front, and the guards of the single AddFile calls nest in
    // this one, so rowsChanged is sent once.
    reserve(ListCount() + int(songs.size()));
    for (clsItem& song : songs)
        AddFile(std::move(song));
    // Moving the songs out does not shorten the vector, so its size is still the number appended.
    return int(songs.size());
}

void PlaylistModel::reserve(int rows)
{
    m_songs.reserve(rows);
    // A negative count is raised to 0 first, as it would turn into a huge size_t.
    m_selected.reserve(size_t(std::max(rows, 0)));
    m_ids.reserve(size_t(std::max(rows, 0)));
}

quint64 PlaylistModel::songId(int row) const
{
    return row >= 0 && row < int(m_ids.size()) ? m_ids[size_t(row)] : 0;
}

int PlaylistModel::rowOfSong(quint64 id, int hint) const
{
    if (id == 0)
        return -1;
    // The hint needs no range check: songId gives 0 for a row outside, and id 0 has been turned
    // away above.
    if (songId(hint) == id)
        return hint;
    const auto found = std::find(m_ids.begin(), m_ids.end(), id);
    return found == m_ids.end() ? -1 : int(found - m_ids.begin());
}

void PlaylistModel::SetFile()
{
    // The total is the sum of every song's Time: a song read again counts 0 until its new
    // Time lands in setSongTags.
    for (int row = nextSelected(-1); row >= 0; row = nextSelected(row)) {
        // The old Time must leave the total before it is set to 0: a 200-second song takes a total
        // of 1000 to 800.
        m_songs.setTag(row, 0);
        m_totalSeconds -= m_songs.Time(row);
        m_songs.setTime(row, 0);
        emit songChanged(row);
    }
}

void PlaylistModel::setSongTags(int row, const clsItem& tags)
{
    if (row < 0 || row >= ListCount())
        return;
    clsItem song = m_songs.Item(row);
    // A song added with a Time (from a store file, say) counted it already: only the
    // difference changes the total.
    m_totalSeconds += qint64(tags.Time) - song.Time;
    // Only these fields are taken from `tags`; the path, stream and cue fields and the ranking
    // remain those of the stored song.
    song.Title = tags.Title;
    song.Artist = tags.Artist;
    song.Album = tags.Album;
    song.Track = tags.Track;
    song.Year = tags.Year;
    song.Time = tags.Time;
    song.Tag = 1;
    m_songs.setItem(row, song);
    emit songChanged(row);
}

void PlaylistModel::ClearFile()
{
    const Batch batch(*this);
    markDirty(kRows | kSelection);
    m_songs.Clear();
    // Swapping with an empty vector releases the memory, which clear() would keep. m_lastId is
    // left alone, so ids of removed songs are not given out again.
    std::vector<char>().swap(m_selected);
    std::vector<quint64>().swap(m_ids);
    m_selCount = 0;
    m_focused = -1;
    m_playing = -1;
    m_totalSeconds = 0;
}

QString PlaylistModel::GetListTimes() const
{
    if (ListCount() == 0)
        return {};
    return QStringLiteral("共 ") + QString::number(ListCount()) + QStringLiteral(" 首音樂、總時間：")
        + FormatDuration(double(m_totalSeconds));
}

bool PlaylistModel::Selected(int row) const
{
    return row >= 0 && row < ListCount() && m_selected[size_t(row)];
}

void PlaylistModel::setSelected(int row, bool selected)
{
    const Batch batch(*this);
    // Leaving when the flag already has this value keeps m_selCount exact; selecting a row twice
    // would otherwise count it twice.
    if (row < 0 || row >= ListCount() || bool(m_selected[size_t(row)]) == selected)
        return;
    markDirty(kSelection);
    m_selected[size_t(row)] = selected;
    m_selCount += selected ? 1 : -1;
}

int PlaylistModel::nextSelected(int row) const
{
    if (m_selCount == 0)
        return -1;
    // With rows 2 and 5 selected, starting from -1 gives 2, then 5, then -1, which is how the
    // loops over the selection run.
    for (int r = std::max(row + 1, 0); r < ListCount(); ++r) {
        if (m_selected[size_t(r)])
            return r;
    }
    return -1;
}

std::vector<int> PlaylistModel::selectedRows() const
{
    std::vector<int> rows;
    rows.reserve(size_t(m_selCount));
    for (int row = nextSelected(-1); row >= 0; row = nextSelected(row))
        rows.push_back(row);
    return rows;
}

void PlaylistModel::SetSelectList(bool selected)
{
    const Batch batch(*this);
    // The count alone shows whether any flag will change, so selecting all when all are selected
    // announces nothing.
    if (m_selCount != (selected ? ListCount() : 0))
        markDirty(kSelection);
    std::fill(m_selected.begin(), m_selected.end(), char(selected));
    m_selCount = selected ? ListCount() : 0;
}

void PlaylistModel::selectOnly(int row)
{
    const Batch batch(*this);
    if (m_selCount == 1 && Selected(row) && m_focused == row)
        return;  // already so: nothing to announce
    // A row outside the list also gets here: the selection is cleared and the focus becomes -1.
    SetSelectList(false);
    setSelected(row, true);
    setFocusedRow(row);
}

void PlaylistModel::setFocusedRow(int row)
{
    const Batch batch(*this);
    const int focused = row >= 0 && row < ListCount() ? row : -1;
    if (focused != m_focused)
        markDirty(kSelection);
    m_focused = focused;
}

bool PlaylistModel::nFind(const QString& text)
{
    const int count = ListCount();
    if (count == 0)
        return false;
    int start = m_focused + 1;
    if (start >= count)
        start = 0;
    for (int n = 0; n < count; ++n) {
        // The focused row is tried last: with 5 rows and the focus on 3, the order is 4, 0, 1, 2,
        // 3.
        const int row = (start + n) % count;
        const clsItem& song = m_songs.Item(row);
        if (song.Title.contains(text, Qt::CaseInsensitive) || song.Artist.contains(text, Qt::CaseInsensitive)
            || song.Album.contains(text, Qt::CaseInsensitive) || song.Track.contains(text, Qt::CaseInsensitive)) {
            selectOnly(row);
            return true;
        }
    }
    return false;
}

int PlaylistModel::CopyPlayList(PlaylistModel* target) const
{
    if (target == nullptr || target == this || target->id() == m_id || m_selCount == 0)
        return 0;
    int copied = 0;
    for (int row = nextSelected(-1); row >= 0; row = nextSelected(row)) {
        // The song is copied, so this list and its selection stay as they are, and the copy gets
        // an id from the target's own counter.
        target->AddFile(m_songs.Item(row));
        ++copied;
    }
    return copied;
}

void PlaylistModel::copyInto(clsArray& items) const
{
    for (int row = 0; row < ListCount(); ++row)
        items.Add(m_songs.Item(row), -1);
}

// Callers hold a Batch around this, since the clearing and each added song would otherwise be
// announced separately.
void PlaylistModel::rebuildFrom(const clsArray& items)
{
    // The keys of `items` are the rows the songs had (copyInto), so each song takes its
    // identity along to its new row.
    const int focused = m_focused;
    // The ids are moved out before ClearFile, which discards them.
    std::vector<quint64> ids = std::move(m_ids);
    const quint64 lastId = m_lastId;
    ClearFile();
    reserve(items.Count());
    for (int position = 0; position < items.Count(); ++position) {
        AddFile(items.Item(position));
        const int key = items.keyByIndex(position);
        // AddFile has just given the row a fresh id, which is replaced by the song's own. With ids
        // 4, 7, 9 and row 1 removed, the keys left are 0 and 2, so the rows get 4 and 9.
        m_ids[size_t(position)] = key >= 0 && key < int(ids.size()) ? ids[size_t(key)] : 0;
    }
    // The ids used up during the rebuild were all overwritten, so the counter goes back and the
    // next new song continues from the old value.
    m_lastId = lastId;
    // The focus stays on the row number, not on the song, and becomes -1 when the list is now too
    // short for it. It is set last because the row must exist.
    setFocusedRow(focused);
}

bool PlaylistModel::deleteSelected()
{
    const Batch batch(*this);
    if (m_selCount == 0 || !fitsKeyedCollection())
        return false;
    clsArray items;
    copyInto(items);
    const int playingKey = items.keyByIndex(m_playing);
    // From the last selected row up: the same songs go as when the first selected row is
    // taken again and again, with shorter block moves.
    const std::vector<int> rows = selectedRows();
    // With rows 1 and 3 of A B C D selected, D goes first and then B, so the row still to be
    // removed has not shifted.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        items.Remove(*row);
    rebuildFrom(items);
    // This follows the rebuild, which cleared the mark and set the new row count. In the example
    // above, a mark on C moves from row 2 to row 1.
    setPlaying(items.indexByKey(playingKey));
    return true;
}

bool PlaylistModel::sortByColumn(int column)
{
    const Batch batch(*this);
    if (column < kTitleColumn || column > kTimeColumn || ListCount() < 2 || !fitsKeyedCollection())
        return false;
    // The sort steps work on this member rather than on a local array. Starting from a fresh one
    // makes the keys equal the present rows.
    SortItems = clsArray();
    copyInto(SortItems);
    const int playingKey = SortItems.keyByIndex(m_playing);
    const int last = SortItems.Count() - 1;
    switch (column) {
    case kTitleColumn: QuickSort1(0, last); break;
    case kArtistColumn: QuickSort2(0, last); break;
    case kAlbumColumn: QuickSort3(0, last); break;
    default: QuickSort4(0, last); break;
    }
    rebuildFrom(SortItems);
    setPlaying(SortItems.indexByKey(playingKey));
    // The copies are released only now, because the lookup of the playing song above still needs
    // their keys.
    SortItems = clsArray();
    SetSelectList(false);
    // Without a playing row this is -1, which setSelected ignores, so nothing ends up selected.
    setSelected(m_playing, true);
    return true;
}

bool PlaylistModel::dropSelectionOn(int target)
{
    const Batch batch(*this);
    if (m_selCount == 0 || target < 0 || target >= ListCount() || Selected(target) || !fitsKeyedCollection())
        return false;
    clsArray items;
    copyInto(items);
    const int playingKey = items.keyByIndex(m_playing);
    const std::vector<int> keys = selectedRows();  // keys are the old rows
    // The rows are in ascending order, so the first selected one alone decides the direction, even
    // when others lie beyond the target.
    const bool downwards = keys.front() < target;
    int onto = items.keyByIndex(target);
    for (const int key : keys) {
        items.Sort(key, onto);
        // Downwards, each song follows the one just moved: in A B C D E, dropping A and B on D
        // gives C D A B E. Upwards the target stays the reference: dropping D and E on B gives A D
        // E B C.
        if (downwards)
            onto = key;
    }
    rebuildFrom(items);
    // The rebuild left nothing selected, so the moved songs are found by key and selected at their
    // new rows.
    for (const int key : keys)
        setSelected(items.indexByKey(key), true);
    setPlaying(items.indexByKey(playingKey));
    return true;
}

void PlaylistModel::quickSort(QString clsItem::*key, int first, int last)
{
    // The partition steps as the column sort defines them; the smaller part is sorted by
    // recursion and the larger one by the loop, which gives the same order with a stack
    // depth that stays logarithmic.
    while (first < last) {
        // The pivot is a copy, because the exchanges below can move the song it came from. For
        // positions 0 to 5 it is taken from position 2.
        const QString pivot = SortItems.Item((first + last) / 2).*key;
        int i = first;
        int j = last;
        do {
            while (ordinalCompare(SortItems.Item(i).*key, pivot) < 0)
                ++i;
            while (ordinalCompare(SortItems.Item(j).*key, pivot) > 0)
                --j;
            if (i <= j) {
                // Songs equal to the pivot stop both scans and are exchanged too, so equal keys
                // can change their order. When i equals j, the exchange changes nothing but both
                // still step on, which ends the loop.
                SortItems.Exchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        // With first 0, last 9, j 2 and i 3, the part 0 to 2 is sorted by recursion and the loop
        // goes on with 3 to 9. Positions between j and i already hold the pivot's key.
        if (j - first < last - i) {
            if (first < j)
                quickSort(key, first, j);
            first = i;
        } else {
            if (i < last)
                quickSort(key, i, last);
            last = j;
        }
    }
}

// The four sorts differ only in the member pointer that picks the key. They reorder SortItems
// alone; the list itself changes when sortByColumn rebuilds it.
void PlaylistModel::QuickSort1(int first, int last) { quickSort(&clsItem::Title, first, last); }
void PlaylistModel::QuickSort2(int first, int last) { quickSort(&clsItem::Artist, first, last); }
void PlaylistModel::QuickSort3(int first, int last) { quickSort(&clsItem::Album, first, last); }
void PlaylistModel::QuickSort4(int first, int last) { quickSort(&clsItem::File, first, last); }

}  // namespace sonelle
