#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace sonelle {

// The byte form of the player's own files: UTF-16LE preceded by FF FE.
QByteArray toUtf16LeWithBom(const QString& text);

// UTF-16LE code units (no mark) to text; an odd last byte is ignored.
QString fromUtf16Le(QByteArrayView bytes);

// UTF-16BE code units (no mark) to text; an odd last byte is ignored.
QString fromUtf16Be(QByteArrayView bytes);

// The text of bytes that begin with a UTF-16 byte-order mark (FF FE little-endian, FE FF
// big-endian), without the mark; nullopt when they begin with neither.
std::optional<QString> fromUtf16WithMark(QByteArrayView bytes);

}  // namespace sonelle
