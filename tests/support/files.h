#pragma once

#include <QByteArray>
#include <QString>

namespace sonelle::testing {

QByteArray readBytes(const QString& path);
bool writeBytes(const QString& path, const QByteArray& bytes);

}  // namespace sonelle::testing
