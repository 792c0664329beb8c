#pragma once

#include "core/path_ops.h"
#include "core/text_codec.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace sonelle {

// Length of an audio file in seconds as the audio library measures it, or nothing when
// the file cannot be opened as a stream. The composition root passes the audio
// library's measurement; the CUE reader asks it for the end of the last track.
using StreamSecondsFn = std::function<std::optional<double>(const QString& path)>;

// Whether a file (or folder) exists at a path; FileExists unless a test says otherwise.
using FileExistsFn = std::function<bool(const QString& path)>;

// What the playlist importers need from the rest of the player.
struct ImportOptions {
    // The engine's SupportedExtensions: dotted upper-case extensions with a final dot,
    // ".MP1.MP2.MP3.OGG.". M3U entries must have one of them.
    QString supportedExtensions;
    // Code page of lists and sheets that are not UTF-8 ([Setting] CodePage).
    QString codePage = QString::fromLatin1(kDefaultCodePage);
    // Folder that relative PLS values are taken from (the player's working folder, its
    // application folder); empty for the process's current folder.
    QString workingFolder;
    FileExistsFn fileExists = [](const QString& path) { return FileExists(path); };
    // Without it every CUE audio file counts as one that cannot be opened.
    StreamSecondsFn streamSeconds;
    // Told of a file a CUE sheet names that exists but is no regular file (a named pipe,
    // a device, a folder): the sheet gives no songs, and nothing is opened.
    std::function<void(const QString& path)> notRegularFile;
    // Set from another thread when the work is no longer wanted (the player quits): the
    // importers and the adder stop at the next entry, file or folder and give what they
    // have, which the caller drops.
    std::shared_ptr<const std::atomic<bool>> cancel;

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

}  // namespace sonelle
