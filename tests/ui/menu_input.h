#pragma once

// Driving a popup menu that runs its own loop: the steps are queued before the menu
// opens and act on it once it shows.

#include <QApplication>
#include <QMenu>
#include <QPoint>
#include <QTest>
#include <QTimer>

#include <functional>

namespace sonelle::testing {

// Once a popup menu is open: `inspect` sees it, then the item whose text is `text`
// (searched in the menu and its submenus) is chosen with the keyboard, or the menu is
// dismissed with Escape when `text` is empty.
inline void answerMenu(const QString& text, std::function<void(QMenu*)> inspect = {})
{
    QTimer::singleShot(50, [text, inspect] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;  // the caller's menu then runs until its test times out
        if (inspect)
            inspect(menu);
        if (text.isEmpty()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        QTest::keyClick(menu, Qt::Key_Escape);
    });
}

// The texts of a menu's items, "-" for a separator.
inline QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

}  // namespace sonelle::testing
