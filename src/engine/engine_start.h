#pragma once

#include "audio/library.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

namespace sonelle::engine {

// The patterns the built-in decoder covers.
inline constexpr char16_t kBuiltInPatterns[] = u"*.mp1;*.mp2;*.mp3;*.ogg;*.wav;*.aif;*.aifc;*.aiff";

// The three texts the player recognises playable files by.
struct SupportedFormats {
    // Pairs of display text and pattern text, every item followed by one NUL, for the
    // open-file dialog: all supported files, the built-in decoder, one entry per plug-in
    // format.
    QString OpenFileFilter;
    // The built-in patterns, ";", the plug-in patterns: what folder searches look for.
    QString SupportedPatterns;
    // SupportedPatterns upper-cased without "*" and ";", with a final ".":
    // a file is supported when "." + its upper-case extension + "." occurs in it.
    QString SupportedExtensions;
};

// What StartEngine did.
struct EngineStart {
    audio::NetworkConfig network;  // the options applied to the library
    SupportedFormats formats;
    std::vector<std::uint32_t> plugins;  // handles of the plug-ins loaded, in load order
};

// Builds the supported-format texts from the plug-in formats, in the order given.
SupportedFormats buildSupportedFormats(const std::vector<audio::PluginFormat>& pluginFormats);

// The *.so files directly in `folder` (full paths), in name order without regard to
// case. Empty when the folder is missing.
QStringList pluginFiles(const QString& folder);

// Engine start, once the audio library is up (with a plug-in host attached): loads
// every plug-in of `pluginFolder` through the library in name order (files that are
// not Sonelle plug-ins are skipped without a word) and builds the supported-format
// texts from their formats; then sets the library's network options for internet
// streams (playlist addresses followed, no prebuffer, a 4000 ms buffer, 8000 ms
// time-out: the defaults of audio::NetworkConfig, which no setting changes).
EngineStart StartEngine(audio::Library& library, const QString& pluginFolder,
                        const audio::NetworkConfig& network = {});

// The (display text, patterns) pairs of an OpenFileFilter text.
QList<QPair<QString, QString>> filterEntries(const QString& openFileFilter);

}  // namespace sonelle::engine
