#pragma once

// Typing into a widget as a user does: plain keys for ASCII, an input method's commit
// for every other character (as a Chinese input method hands them over).

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

namespace sonelle::testing {

inline void typeText(QWidget* widget, const QString& text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c.unicode() < 0x80 && c.isPrint()) {
            QTest::keyClick(widget, char(c.unicode()));
        } else if (c == u'\n') {
            QTest::keyClick(widget, Qt::Key_Return);
        } else {
            QInputMethodEvent commit;
            // A surrogate pair arrives as one commit: its high half waits for the low.
            if (c.isHighSurrogate())
                continue;
            commit.setCommitString(c.isLowSurrogate() ? text.mid(at - 1, 2) : QString(c));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

}  // namespace sonelle::testing
