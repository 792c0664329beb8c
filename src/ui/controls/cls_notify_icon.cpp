#include "ui/controls/cls_notify_icon.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace sonelle {

clsNotifyIcon::clsNotifyIcon(QObject* parent) : QObject(parent) {}

clsNotifyIcon::~clsNotifyIcon()
{
    if (m_icon)
        m_icon->hide();
    delete m_icon;
}

void clsNotifyIcon::IconInit(QWidget* form)
{
    if (!form)
        return;
    m_form = form;
    if (!m_icon) {
        m_icon = new QSystemTrayIcon();
        // Queued: the icon reports a click from inside its own mouse handler, and what a
        // click leads to (a menu with a loop of its own, hiding the icon, which deletes
        // the icon's window) must not run while that handler is still on the stack.
        connect(
            m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Context)
                    emit RButtonDown();
                else if (reason == QSystemTrayIcon::Trigger)
                    emit LButtonDown();
            },
            Qt::QueuedConnection);
    }
    m_icon->setIcon(form->windowIcon());
    m_icon->setToolTip(m_tip);
}

void clsNotifyIcon::IconAdd()
{
    if (!m_icon)
        return;
    if (m_form)
        m_icon->setIcon(m_form->windowIcon());
    m_icon->show();
}

void clsNotifyIcon::IconDelete()
{
    if (m_icon)
        m_icon->hide();
}

void clsNotifyIcon::IconTip(const QString& text)
{
    m_tip = text.left(kMaxTip);
    if (m_icon)
        m_icon->setToolTip(m_tip);
}

bool clsNotifyIcon::isShown() const
{
    return m_icon && m_icon->isVisible();
}

}  // namespace sonelle
