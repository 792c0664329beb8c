#pragma once

#include "tags/tag_fields.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace sonelle {

// Write types, in the order of the editor's list; the setting TagWriteType stores the index.
enum TagWriteType {
    kWriteId3v23 = 0,
    kWriteId3v24 = 1,
    kWriteApe = 2,
    kWriteId3v23Ape = 3,
    kWriteId3v24Ape = 4,
};
// "ID3v2.3", "ID3v2.4", "APEv2", "ID3v2.3-APE-v2", "ID3v2.4-APE-v2".
const QStringList& TagWriteTypeNames();

// What a save writes into a file of a given type.
struct TagTargets {
    int id3Version = 0;  // 0: no ID3v2 tag; 3 or 4
    bool ape = false;
    bool writes() const { return id3Version != 0 || ape; }
};
// By the upper-cased extension: MP1, MP2, MP3, TTA as the write type says; APE, MPC, WV,
// OFR, TAK, SPX always APEv2 only; any other type (OGG, FLAC, MP4, ...) nothing.
TagTargets tagTargetsFor(const QString& path, int writeType);

inline constexpr char kFileInUseMessage[] = "此音樂正在播放中，若要儲存 ID3 標籤請先停止播放";

struct TagSaveResult {
    enum Status { Saved, NotTagged, InUse, Failed };
    Status status = Failed;
    QString message;  // for InUse and Failed: the text the editor shows
    bool ok() const { return status == Saved || status == NotTagged; }
};

// Called between the pieces of a large copy, so that the caller's windows stay
// responsive (e.g. processing pending events); may be empty.
using PumpEvents = std::function<void()>;

// True when the file may not be rewritten now: it is one of `filesInPlay` (the files the
// player holds open for playing), or it cannot be opened for reading and writing
// (missing, read-only, no access).
bool IsFileLocked(const QString& path, const QStringList& filesInPlay = {});

// The editor's save: replaces every tag of the file (the leading ID3v2, the trailing
// ID3v1 and APEv2 with header) by new ones, as `tagTargetsFor` says; files of other types
// are left untouched (NotTagged). The audio bytes between the tags stay as they are.
// The new file is written beside the original in its own folder and renamed over it, so
// the file always exists under its own name, old or new; on any failure the old file is
// untouched and the result says why. A symbolic link is refused (Failed). A file with
// other hard links, or whose owner or extended attributes the new file cannot take, gets
// the finished new content written over it in place instead, so every name and attribute
// stays; owner, permission bits and extended attributes survive either way.
TagSaveResult SaveTags(const QString& path, const TagFields& fields, int writeType,
                       const QStringList& filesInPlay = {}, const PumpEvents& pump = {});

// The single steps, each one rewrite of the file in the same safe way (true on success):
// cut away every measured tag;
bool StripTags(const QString& path, const PumpEvents& pump = {});
// put a new ID3v2 tag (version 3 or 4) in front of the file's bytes;
bool WriteId3v2Tag(const QString& path, const TagFields& fields, int version);
// append a new APEv2 tag.
bool AppendApeTag(const QString& path, const TagFields& fields);

// The first free name among "PATH_old.EXT", "PATH_old1.EXT", "PATH_old2.EXT", ...
// (PATH without its extension; no "." when the name has no extension).
QString BackupName(const QString& path);

}  // namespace sonelle
