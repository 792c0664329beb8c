#pragma once

#include "playlist/cls_array.h"
#include "playlist/cls_item.h"
#include "playlist/cls_song_array.h"

#include <QObject>
#include <QString>

#include <vector>

namespace sonelle {

// One playlist without its window: the songs, the name, the position in the collection,
// the marked (playing) row, the running total of the durations and a selection with a
// focused row. The playlist view is a thin Qt model over it; every row of the view is the
// song at the same position of Songs(). Used on the UI thread only.
//
// Every change is announced once it is complete (an operation that rebuilds the list
// announces it once, not per row), so that views follow what the player and the other
// windows change.
//
// The reordering operations (deletion, column sort, dragging) take the songs apart into a
// clsArray and rebuild the list from it, so the marked song keeps its mark at its new
// position. A clsArray holds at most 65,536 songs: on a longer list these operations
// change nothing rather than rebuild a list that would lose its later songs.
class PlaylistModel : public QObject {
    Q_OBJECT

public:
    explicit PlaylistModel(QObject* parent = nullptr) : QObject(parent) {}

    // The sort columns of the view: 1 Title, 2 Artist, 3 Album, 4 File (the time column
    // sorts by path). Column 0 is the hidden number column and sorts nothing.
    enum SortColumn { kTitleColumn = 1, kArtistColumn = 2, kAlbumColumn = 3, kTimeColumn = 4 };

    const clsSongArray& Songs() const { return m_songs; }
    int ListCount() const { return m_songs.ListCount(); }

    const QString& Title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    // The position in the playlist collection; the store file is named after it.
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

    // The marked (playing) row, -1 for none. A row outside the list marks none.
    int playing() const { return m_playing; }
    void setPlaying(int row);

    // Sum of Time over the songs as far as known, in seconds.
    qint64 TotalSeconds() const { return m_totalSeconds; }

    // Appends one song (callers pass -1 as sIndex; a position inserts there and moves the
    // later rows, their selection and the mark one down) and adds its Time to the total.
    void AddFile(const QString& sFile, const QString& sTitle, const QString& sArtist,
                 const QString& sAlbum, const QString& sTrack, const QString& sYear,
                 int sTime, int sTag, int sHttp, int sCue, int sOffset, int sLength,
                 int sRanking, int sIndex = -1);
    void AddFile(clsItem song, int sIndex = -1);
    // Appends imported songs in order through AddFile; the number appended.
    int appendSongs(std::vector<clsItem> songs);
    // Room for `rows` songs, so that a long list loads with one allocation.
    void reserve(int rows);

    // Every selected song gets Tag 0 and Time 0 and so leaves the total (the sum of every
    // song's Time), so its tags are read again the next time its row is drawn.
    void SetFile();
    // Stores tags read from a song's file (Title, Artist, Album, Track, Year, Time of
    // `tags`) and sets Tag 1; the total changes by the new Time less the song's old one.
    void setSongTags(int row, const clsItem& tags);
    // Empties the list: no songs, no mark, no selection, total 0.
    void ClearFile();

    // --- song identity ---
    // A number that stays with a song while the list is sorted, reordered or shortened
    // around it: given when the song is added (1, 2, 3 ... for this list, never reused),
    // so work started on a song (a tag read) finds it again, or finds it gone. 0 outside.
    quint64 songId(int row) const;
    // The row of the song with `id`, -1 when it has left the list. `hint`, the row it was
    // last seen at, is tried first.
    int rowOfSong(quint64 id, int hint = -1) const;

    // The count-and-time line: "共 N 首音樂、總時間：" and the total as m:ss or h:mm:ss;
    // empty for an empty list (the strip is cleared).
    QString GetListTimes() const;

    // --- selection ---
    bool Selected(int row) const;
    void setSelected(int row, bool selected);
    int SelCount() const { return m_selCount; }
    // The first selected row after `row` (-1 starts at row 0); -1 when there is none.
    int nextSelected(int row) const;
    std::vector<int> selectedRows() const;
    // Selects every row (true) or none (false).
    void SetSelectList(bool selected);
    // Selects the row alone and makes it the focused row.
    void selectOnly(int row);
    // The focused row, -1 for none.
    int focusedRow() const { return m_focused; }
    void setFocusedRow(int row);

    // --- operations of the view ---
    // Searches from the row after the focused one to the end, then from row 0, for the
    // first song whose Title, Artist, Album or Track contains `text` without regard to
    // case; that row is selected alone and focused. False, nothing changed, without one.
    bool nFind(const QString& text);
    // Appends every selected song, in row order and with all its fields, to `target`.
    // Nothing for no selection, no target, or the same playlist (same id). Gives the
    // number of songs copied.
    int CopyPlayList(PlaylistModel* target) const;
    // Removes every selected song; the mark stays on the marked song at its new position,
    // and is gone when that song was removed. False when nothing was removed.
    bool deleteSelected();
    // Sorts ascending by a column's key (ordinal comparison, not stable), keeps the mark
    // on its song, and selects the marked row alone. False for column 0, an unknown column
    // or fewer than two rows.
    bool sortByColumn(int column);
    // Drops the selected rows on `target`: a block dragged downwards lands after the
    // target, one dragged upwards before it, in its former order; the moved songs end up
    // selected and the mark stays on its song. Nothing moves when the target is selected,
    // nothing is selected or the target is not a row. False when nothing moved.
    bool dropSelectionOn(int target);

    // The quicksorts of the column sort, on SortItems positions first .. last, by Title,
    // Artist, Album and File. Public as the sort steps they are; sortByColumn fills
    // SortItems and calls them.
    void QuickSort1(int first, int last);
    void QuickSort2(int first, int last);
    void QuickSort3(int first, int last);
    void QuickSort4(int first, int last);

signals:
    // Rows were added, removed or reordered, or the list was emptied.
    void rowsChanged();
    // The fields of one song changed (its tags were read, or it is to be read again).
    void songChanged(int row);
    // The marked (playing) row moved; -1 for none.
    void playingChanged(int row);
    // The selection or the focused row changed.
    void selectionChanged();

private:
    // Collects what an operation changes and announces it when the outermost operation
    // ends.
    class Batch;
    enum Dirty : unsigned { kRows = 1, kSelection = 2 };
    void markDirty(unsigned what) { m_dirty |= what; }

    // Whether the keyed operations can take this list apart without losing songs.
    bool fitsKeyedCollection() const { return ListCount() <= clsArray::kMaxCount; }
    // Every song into a fresh clsArray in list order, so keys equal the old positions.
    void copyInto(clsArray& items) const;
    // Songs, selection and total from the array in its order; nothing selected.
    void rebuildFrom(const clsArray& items);
    void quickSort(QString clsItem::*key, int first, int last);

    clsSongArray m_songs;
    std::vector<char> m_selected;  // one flag a row, same length as m_songs
    std::vector<quint64> m_ids;    // songId of each row, same length as m_songs
    quint64 m_lastId = 0;
    int m_selCount = 0;
    int m_focused = -1;
    int m_playing = -1;
    qint64 m_totalSeconds = 0;
    QString m_title;
    int m_id = 0;
    clsArray SortItems;  // the songs during a column sort
    int m_batchDepth = 0;
    int m_playingBefore = -1;  // at the start of the outermost operation
    unsigned m_dirty = 0;
};

}  // namespace sonelle
