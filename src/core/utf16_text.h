#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace sonelle {

// The byte form of the player's own files: UTF-16LE preceded by FF FE.
QByteArray toUtf16LeWithBom(const QString& text);

// UTF-16LE code units (no mark) to text; an odd last byte is ignored.
QString fromUtf16Le(QByteArrayView bytes);

}  // namespace sonelle
