#pragma once

#include <QString>
#include <QWidget>

namespace sonelle {

// A plain box of the main window that a room fills: named for lookups (objectName) and,
// when given, for assistive technologies.
inline QWidget* makePictureBox(QWidget* parent, const char* name, const QString& accessibleName = {})
{
    auto* box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    if (!accessibleName.isEmpty())
        box->setAccessibleName(accessibleName);
    return box;
}

}  // namespace sonelle
