#pragma once

#include "playlist/cls_item.h"

#include <vector>

namespace sonelle {

// An ordered collection of at most 65,536 songs, each under a key that stays the same
// while the order changes. Built for one reordering, deletion or sort of a song list:
// the songs are added in list order (so keys 0, 1, 2 ... equal the old positions), moved
// around, and read back; indexByKey then gives the new position of a noted song.
//
// Keys are handed out 0, 1, 2 ...; a freed key is the next one handed out. The order is
// held in two tables (key of each position, position of each key), so every lookup is
// direct and every move is one block move.
class clsArray {
public:
    static constexpr int kMaxCount = 65536;

    // Inserts at position `before`; any value outside 0 .. Count() - 1 appends. A full
    // collection ignores the call.
    void Add(clsItem obj, int before = -1);
    // Removes the song at a position; its key becomes free. Positions outside the
    // collection are ignored.
    void Remove(int index);
    // The song at a position (an empty record outside the collection).
    const clsItem& Item(int index) const;
    // -1 when the position is outside 0 .. Count() - 1.
    int keyByIndex(int index) const;
    // -1 when the key is outside 0 .. 65535 or not in use.
    int indexByKey(int key) const;
    int Count() const { return int(m_keyAt.size()); }
    // Swaps the songs at two positions; ignored unless both lie in the collection.
    void Exchange(int i, int j);
    // Moves the song of key1 to the position now held by the song of key2: before it when
    // it comes from further down, after it when it comes from further up. Nothing happens
    // when either key is not in use or both are the same.
    void Sort(int key1, int key2);

private:
    int takeKey();
    // Writes the position-of-key entries for positions first .. last.
    void renumber(int first, int last);

    std::vector<int> m_keyAt;       // position -> key
    std::vector<int> m_positionOf;  // key -> position, -1 unused; grows with the keys
    std::vector<int> m_freedKeys;   // freed keys, the last one freed on top
    int m_nextFreshKey = 0;         // keys from here up were never handed out
    std::vector<clsItem> m_items;   // by key
};

}  // namespace sonelle
