/*
 * Keeps each song in a slot numbered by its key and reorders the list by moving keys alone, so a
 * song stays in its slot until it is removed. Every change to m_keyAt is followed by rewriting
 * m_positionOf for the positions it touched, which keeps the two tables inverse to each other.
 * takeKey grows m_positionOf and m_items together, so one key indexes both.
 */
#include "playlist/cls_array.h"

#include <algorithm>
#include <utility>

namespace sonelle {

int clsArray::takeKey()
{
    if (!m_freedKeys.empty()) {
        const int key = m_freedKeys.back();
        m_freedKeys.pop_back();
        return key;
    }
    const int key = m_nextFreshKey++;
    m_positionOf.push_back(-1);
    m_items.emplace_back();
    return key;
}

void clsArray::renumber(int first, int last)
{
    for (int p = first; p <= last; ++p)
        m_positionOf[size_t(m_keyAt[size_t(p)])] = p;
}

void clsArray::Add(clsItem obj, int before)
{
    if (Count() >= kMaxCount)
        return;
    const int key = takeKey();
    m_items[size_t(key)] = std::move(obj);
    if (before >= 0 && before < Count()) {
        m_keyAt.insert(m_keyAt.begin() + before, key);
        renumber(before, Count() - 1);
    } else {
        m_keyAt.push_back(key);
        m_positionOf[size_t(key)] = Count() - 1;
    }
}

void clsArray::Remove(int index)
{
    if (index < 0 || index >= Count())
        return;
    const int key = m_keyAt[size_t(index)];
    m_freedKeys.push_back(key);
    m_positionOf[size_t(key)] = -1;
    // The slot is emptied but stays in m_items, because erasing it would shift the songs of all
    // higher keys.
    m_items[size_t(key)] = clsItem{};
    m_keyAt.erase(m_keyAt.begin() + index);
    renumber(index, Count() - 1);
}

const clsItem& clsArray::Item(int index) const
{
    static const clsItem kNone;
    return index >= 0 && index < Count() ? m_items[size_t(m_keyAt[size_t(index)])] : kNone;
}

int clsArray::keyByIndex(int index) const
{
    return index >= 0 && index < Count() ? m_keyAt[size_t(index)] : -1;
}

int clsArray::indexByKey(int key) const
{
    return key >= 0 && key < int(m_positionOf.size()) ? m_positionOf[size_t(key)] : -1;
}

void clsArray::Exchange(int i, int j)
{
    if (i < 0 || i >= Count() || j < 0 || j >= Count())
        return;
    std::swap(m_keyAt[size_t(i)], m_keyAt[size_t(j)]);
    m_positionOf[size_t(m_keyAt[size_t(i)])] = i;
    m_positionOf[size_t(m_keyAt[size_t(j)])] = j;
}

void clsArray::Sort(int key1, int key2)
{
    const int from = indexByKey(key1);
    const int to = indexByKey(key2);
    if (from < 0 || to < 0 || from == to)
        return;
    // With keys 0 1 2 3 in order, Sort(3, 1) gives 0 3 1 2 and Sort(0, 2) gives 1 2 0 3; positions
    // outside the two ends keep their keys.
    const auto base = m_keyAt.begin();
    if (to < from) {
        std::rotate(base + to, base + from, base + from + 1);
        renumber(to, from);
    } else {
        std::rotate(base + from, base + from + 1, base + to + 1);
        renumber(from, to);
    }
}

}  // namespace sonelle
