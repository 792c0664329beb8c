#include "playlist/cls_song_array.h"

#include <string_view>
#include <utility>

namespace sonelle {
namespace {

// Ordinal order by UTF-16 code units, case-sensitive.
bool ordinalGreater(const QString& a, const QString& b)
{
    const std::u16string_view x(reinterpret_cast<const char16_t*>(a.utf16()), size_t(a.size()));
    const std::u16string_view y(reinterpret_cast<const char16_t*>(b.utf16()), size_t(b.size()));
    return x > y;
}

}  // namespace

void clsSongArray::AddItem(const QString& sFile, const QString& sTitle, const QString& sArtist,
                           const QString& sAlbum, const QString& sTrack, const QString& sYear,
                           int sTime, int sTag, int sHttp, int sCue, int sOffset, int sLength,
                           int sRanking, int sIndex)
{
    AddItem(clsItem{sFile, sTitle, sArtist, sAlbum, sTrack, sYear,
                    sTime, sTag, sHttp, sCue, sOffset, sLength, sRanking},
            sIndex);
}

void clsSongArray::AddItem(clsItem song, int sIndex)
{
    if (m_sorted) {
        // The first song greater than the new one, walked from the top: the lists kept
        // sorted (lyric lines) are short, and a list sorted by hand stays in its order.
        for (int i = 0; i < ListCount(); ++i) {
            if (ordinalGreater(m_songs[size_t(i)].File, song.File)) {
                sIndex = i;
                break;
            }
        }
    }
    if (m_songs.empty()) {
        m_songs.reserve(kFirstCapacity);
        m_capacity = kFirstCapacity;
    } else if (ListCount() == m_capacity) {
        m_capacity += kGrowthStep;
    }

    if (sIndex >= 0 && sIndex < ListCount())
        m_songs.insert(m_songs.begin() + sIndex, std::move(song));
    else
        m_songs.push_back(std::move(song));
}

void clsSongArray::Clear()
{
    std::vector<clsItem>().swap(m_songs);
    m_capacity = 0;
}

const clsItem& clsSongArray::Item(int nIndex) const
{
    static const clsItem kNone;
    return nIndex >= 0 && nIndex < ListCount() ? m_songs[size_t(nIndex)] : kNone;
}

void clsSongArray::setItem(int nIndex, const clsItem& song)
{
    if (clsItem* s = at(nIndex))
        *s = song;
}

}  // namespace sonelle
