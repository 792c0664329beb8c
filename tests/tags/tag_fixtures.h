#pragma once

#include "tags/tag_fields.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace sonelle::testing {

// Makes a short sine tone with the ffmpeg CLI: `ffmpeg -f lavfi -i sine=d=SECONDS ARGS PATH`.
// Returns false (and the test should fail) when ffmpeg fails.
bool makeAudio(const QString& path, const QStringList& args, double seconds = 1.0);

// The bytes of the file between its measured tags.
QByteArray audioBytes(const QString& path);

// Fields with Chinese, accented and emoji texts and multi-line comment and lyrics.
TagFields richFields();

// What python3-mutagen reads: {"id3": {"version": N, "TIT2": "...", ...} or absent,
// "ape": {"Title": "...", ...} or absent}.
QJsonObject mutagenTags(const QString& path);

// What the mediainfo command shows of the general stream, for the given field names.
QStringList mediainfoFields(const QString& path, const QStringList& names);

}  // namespace sonelle::testing
