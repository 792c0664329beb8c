/*
 * Builds each message box on the stack and runs it modally, so a call returns once the user has
 * answered; without an owner the box has no parent.
 */
#include "ui/playlist/message_boxes.h"

#include "core/app_title.h"

#include <QMessageBox>

namespace sonelle {

void showInformation(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok,
                    owner ? owner->window() : nullptr);
    box.exec();
}

bool askYesNo(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kAppTitle), text, QMessageBox::Yes | QMessageBox::No,
                    owner ? owner->window() : nullptr);
    box.setDefaultButton(QMessageBox::Yes);
    // Any result other than Yes gives false.
    return box.exec() == QMessageBox::Yes;
}

}  // namespace sonelle
