/*
 * Walks folders, filters the names and collects full paths in a fixed order. findFilePaths
 * prepares one Search and starts scan(), which lists a level, tests files with passes(), sorts the
 * entries and then descends; the found paths and the set of visited folders are shared by all
 * levels. matchesPattern does the wildcard work, with matchOne and matchSet testing one name
 * character against one pattern item. The cancel flag is polled for each folder and each entry,
 * and paths found before it was set are kept.
 */
#include "core/file_find.h"

#include "core/path_ops.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <utility>

namespace sonelle {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// One "[...]" item starting at pattern[at] == '['. Returns the index after "]" and
// whether `c` is in the set; -1 when the set is not closed.
qsizetype matchSet(QStringView pattern, qsizetype at, QChar c, bool& matched)
{
    qsizetype i = at + 1;
    bool negate = false;
    // "!" negates only directly after "["; further on it is an ordinary member.
    if (i < pattern.size() && pattern[i] == u'!') {
        negate = true;
        ++i;
    }
    bool inSet = false;
    // A "]" right at the start closes the set, so "[]" matches nothing and "[!]" matches any
    // character.
    for (; i < pattern.size() && pattern[i] != u']'; ++i) {
        const QChar low = pattern[i];
        // "-" makes a range only between two members: "[A-]" holds "A" and "-". A reversed range
        // such as "[Z-A]" takes nothing.
        if (i + 2 < pattern.size() && pattern[i + 1] == u'-' && pattern[i + 2] != u']') {
            const QChar high = pattern[i + 2];
            if (c >= low && c <= high)
                inSet = true;
            i += 2;
        } else if (c == low) {
            inSet = true;
        }
    }
    if (i >= pattern.size())
        return -1;
    matched = inSet != negate;
    return i + 1;
}

// Whether one single-character item of the pattern at `p` takes `c`; `next` receives the
// index after the item.
bool matchOne(QStringView pattern, qsizetype p, QChar c, qsizetype& next)
{
    const QChar item = pattern[p];
    if (item == u'?') {
        next = p + 1;
        return true;
    }
    if (item == u'#') {
        next = p + 1;
        return c >= u'0' && c <= u'9';
    }
    if (item == u'[') {
        bool matched = false;
        const qsizetype after = matchSet(pattern, p, c, matched);
        if (after >= 0) {
            next = after;
            return matched;
        }
    }
    next = p + 1;  // a literal, also an unclosed "["
    return item == c;
}

// The state of one search, shared through the whole recursion. When `everything` is set, filter
// and patterns stay empty and passes() never looks at them.
struct Search {
    bool recursive = false;
    bool everything = false;
    bool patternMode = false;
    QString filter;  // upper-cased, ";" appended
    QStringList patterns;
    std::set<std::pair<dev_t, ino_t>> seenFolders;
    QStringList found;
    const std::atomic<bool>* cancel = nullptr;

    // Relaxed order is enough: the flag only asks for a stop and announces no other data to this
    // thread.
    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }

    bool passes(const QString& name) const
    {
        if (everything)
            return true;
        const QString upper = name.toUpper();
        if (patternMode) {
            for (const QString& pattern : patterns) {
                if (matchesPattern(upper, pattern))
                    return true;
            }
            return false;
        }
        const qsizetype dot = upper.lastIndexOf(u'.');
        if (dot < 0 || dot == upper.size() - 1)
            return false;  // no extension; "name." has none either
        // The ";" pins down the end of the extension but not its start: "AIFF;" accepts "a.iff" as
        // "IFF;" but refuses "a.aif" as "AIF;".
        return filter.contains(upper.sliced(dot + 1).append(u';'));
    }

    // `folder` must end with the separator, since names are appended to it directly.
    void scan(const QString& folder)
    {
        if (cancelled())
            return;
        DirHandle dir(opendir(QFile::encodeName(ApiPath(folder)).constData()));
        if (!dir)
            return;
        const int fd = dirfd(dir.get());
        struct stat self;
        // Device and inode identify a folder whatever path led to it, so a link that points back
        // to a parent ends here instead of recursing forever.
        if (fstat(fd, &self) != 0 || !seenFolders.insert({self.st_dev, self.st_ino}).second)
            return;

        QStringList entries;  // "0" & name for a file, "1" & name for a folder
        while (const dirent* entry = readdir(dir.get())) {
            if (cancelled())
                return;
            const char* raw = entry->d_name;
            if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
                continue;
            bool folderEntry;
            // The entry type spares a stat call for plain files and folders. Links, and file
            // systems that report no type, need fstatat, which follows links when its flags are 0.
            switch (entry->d_type) {
            case DT_DIR:
                folderEntry = true;
                break;
            case DT_REG:
                folderEntry = false;
                break;
            case DT_LNK:
            case DT_UNKNOWN: {
                struct stat target;
                if (fstatat(fd, raw, &target, 0) != 0)
                    continue;  // a dangling link
                if (S_ISDIR(target.st_mode))
                    folderEntry = true;
                else if (S_ISREG(target.st_mode))
                    folderEntry = false;
                else
                    continue;
                break;
            }
            default:
                continue;  // pipes, sockets, devices: opening one could hang the player
            }
            const QString name = QFile::decodeName(raw);
            if (folderEntry)
                entries.append(u'1' + name);
            else if (passes(name))
                entries.append(u'0' + name);
        }
        // Closed before descending, so a deep tree does not hold one open descriptor per level.
        // `fd` is not valid after this.
        dir.reset();

        // The leading "0" or "1" puts files ahead of folders in a single sort. An empty list
        // passes last = -1, which SortNames returns from at once.
        SortNames(entries, 0, int(entries.size()) - 1);
        for (const QString& entry : entries) {
            QString path = folder;
            path.append(QStringView(entry).sliced(1));
            if (entry.front() == u'0')
                found.append(std::move(path));
            else if (recursive)
                scan(path.append(kPathSeparator));
        }
    }
};

}  // namespace

// Matches greedily and remembers only the latest "*". An earlier one need not be retried, because
// the latest can take up whatever characters the earlier one would have.
bool matchesPattern(QStringView name, QStringView pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starP = -1;  // pattern index after the last "*"
    qsizetype starN = 0;   // name index that "*" is to take next on backtracking
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            // The "*" starts by taking nothing; each later failure makes it take one character
            // more.
            starP = ++p;
            starN = n;
            continue;
        }
        qsizetype next = 0;
        if (p < pattern.size() && matchOne(pattern, p, name[n], next)) {
            p = next;
            ++n;
            continue;
        }
        if (starP < 0)
            return false;
        // With "*AC" against "ABAC", the first "A" fits but "B" is not "C", so the "*" takes "A",
        // then "B", and the final "AC" matches.
        p = starP;
        n = ++starN;
    }
    // The name is used up; only "*" may be left over, since it can stand for nothing.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

void SortNames(QStringList& texts, int first, int last)
{
    while (first < last) {
        // R((first + last) / 2): the nearest whole number, halves to even.
        const int sum = first + last;
        int middle = sum / 2;
        // A sum of 3 is 1.5 and goes up to 2, while a sum of 5 is 2.5 and stays at 2.
        if (sum % 2 != 0 && middle % 2 != 0)
            ++middle;
        texts.swapItemsAt(first, middle);
        // With the pivot parked at `first`, the texts in first+1..d sort before it and those from
        // d+1 to i-1 do not. The swap after the loop puts the pivot at d, its final place. Names
        // equal but for case may change their relative order.
        int d = first;
        for (int i = first + 1; i <= last; ++i) {
            if (texts[first].compare(texts[i], Qt::CaseInsensitive) > 0)
                texts.swapItemsAt(++d, i);
        }
        texts.swapItemsAt(first, d);
        // Recurse into the smaller side, loop on the larger, so the depth stays logarithmic.
        if (d - first < last - d) {
            SortNames(texts, first, d - 1);
            first = d + 1;
        } else {
            SortNames(texts, d + 1, last);
            last = d - 1;
        }
    }
}

QStringList findFilePaths(const QString& folder, bool recursive, const QString& filter, bool patternMode,
                          const std::atomic<bool>* cancel)
{
    Search search;
    search.cancel = cancel;
    search.recursive = recursive;
    search.patternMode = patternMode;
    const QString text = filter.isEmpty() ? QStringLiteral("*.*") : filter;
    if (text == u"*.*") {
        search.everything = true;
    } else {
        // The added ";" ends the last extension like the others; the split drops the empty part it
        // leaves.
        search.filter = text.toUpper() + u';';
        search.patterns = search.filter.split(u';', Qt::SkipEmptyParts);
    }
    search.scan(WithBackslash(folder));
    // A member of a local object is not moved by a plain return, so without std::move the list
    // object would be copied.
    return std::move(search.found);
}

}  // namespace sonelle
