#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace sonelle::testing {

// A fresh folder for one test, removed afterwards.
class TempHome {
public:
    TempHome() { m_dir.setAutoRemove(true); }
    QString path() const { return m_dir.path() + u'/'; }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

}  // namespace sonelle::testing
