#pragma once

#include "playlist/cls_item.h"

#include <QString>

#include <vector>

namespace sonelle {

// A list of songs: every playlist, the folder-mode file list, the results of a file search
// and the timed lines of a lyrics file. Positions run 0 .. ListCount() - 1 and are the
// rows of the list view that shows the list. Used on the UI thread only.
//
// Reads of a position outside the list give an empty field and writes there are ignored,
// so a caller's stale row number can never corrupt memory.
class clsSongArray {
public:
    // Slots reserved at the first insertion, and the step of every later growth.
    static constexpr int kFirstCapacity = 101;
    static constexpr int kGrowthStep = 100;

    // Inserts one song. `sIndex` is the position to insert at (the songs from there on move
    // one place down), -1 to append; a value outside -1 .. ListCount() appends.
    // In Sorted mode the song goes before the first song whose File is greater than sFile
    // (ordinal comparison of UTF-16 code units, so after every equal File); only when none
    // is greater does `sIndex` apply.
    void AddItem(const QString& sFile, const QString& sTitle, const QString& sArtist,
                 const QString& sAlbum, const QString& sTrack, const QString& sYear,
                 int sTime, int sTag, int sHttp, int sCue, int sOffset, int sLength,
                 int sRanking, int sIndex = -1);
    void AddItem(clsItem song, int sIndex = -1);

    // Removes every song and releases the storage.
    void Clear();

    int ListCount() const { return int(m_songs.size()); }
    bool Sorted() const { return m_sorted; }
    void setSorted(bool sorted) { m_sorted = sorted; }
    // Slots of the list, in songs: kFirstCapacity at the first insertion, kGrowthStep more
    // whenever it is full. The storage underneath grows geometrically, so that appending
    // n songs moves O(n) songs rather than O(n * n / kGrowthStep).
    int capacity() const { return m_capacity; }
    // Reserves storage for `songs` songs at once, for a caller that knows how many it is
    // about to add (a store file being loaded), so the list is allocated once.
    void reserve(int songs) { if (songs > 0) m_songs.reserve(size_t(songs)); }

    // The whole record at a position (an empty one outside the list).
    const clsItem& Item(int nIndex) const;
    void setItem(int nIndex, const clsItem& song);

    QString File(int nIndex) const { return Item(nIndex).File; }
    QString Title(int nIndex) const { return Item(nIndex).Title; }
    QString Artist(int nIndex) const { return Item(nIndex).Artist; }
    QString Album(int nIndex) const { return Item(nIndex).Album; }
    QString Track(int nIndex) const { return Item(nIndex).Track; }
    QString Year(int nIndex) const { return Item(nIndex).Year; }
    int Time(int nIndex) const { return Item(nIndex).Time; }
    int Tag(int nIndex) const { return Item(nIndex).Tag; }
    int Http(int nIndex) const { return Item(nIndex).Http; }
    int Cue(int nIndex) const { return Item(nIndex).Cue; }
    int Offset(int nIndex) const { return Item(nIndex).Offset; }
    int Length(int nIndex) const { return Item(nIndex).Length; }
    // Decimal text; the number itself through Item(n).Ranking.
    QString Ranking(int nIndex) const { return Item(nIndex).rankingText(); }

    void setFile(int nIndex, const QString& value) { if (clsItem* s = at(nIndex)) s->File = value; }
    void setTitle(int nIndex, const QString& value) { if (clsItem* s = at(nIndex)) s->Title = value; }
    void setArtist(int nIndex, const QString& value) { if (clsItem* s = at(nIndex)) s->Artist = value; }
    void setAlbum(int nIndex, const QString& value) { if (clsItem* s = at(nIndex)) s->Album = value; }
    void setTrack(int nIndex, const QString& value) { if (clsItem* s = at(nIndex)) s->Track = value; }
    void setYear(int nIndex, const QString& value) { if (clsItem* s = at(nIndex)) s->Year = value; }
    void setTime(int nIndex, int value) { if (clsItem* s = at(nIndex)) s->Time = value; }
    void setTag(int nIndex, int value) { if (clsItem* s = at(nIndex)) s->Tag = value; }
    void setHttp(int nIndex, int value) { if (clsItem* s = at(nIndex)) s->Http = value; }
    void setCue(int nIndex, int value) { if (clsItem* s = at(nIndex)) s->Cue = value; }
    void setOffset(int nIndex, int value) { if (clsItem* s = at(nIndex)) s->Offset = value; }
    void setLength(int nIndex, int value) { if (clsItem* s = at(nIndex)) s->Length = value; }
    // From decimal text; text that is no number stores 0.
    void setRanking(int nIndex, const QString& value) { if (clsItem* s = at(nIndex)) s->setRankingText(value); }

private:
    clsItem* at(int nIndex)
    {
        return nIndex >= 0 && nIndex < ListCount() ? &m_songs[size_t(nIndex)] : nullptr;
    }

    std::vector<clsItem> m_songs;
    int m_capacity = 0;
    bool m_sorted = false;
};

}  // namespace sonelle
