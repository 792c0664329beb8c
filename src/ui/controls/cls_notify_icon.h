#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QSystemTrayIcon;
class QWidget;

namespace sonelle {

// The tray icon of a window: bound to the window by IconInit (its icon is the window's
// icon), shown by IconAdd and removed by IconDelete or when the object ends. Raises
// RButtonDown and LButtonDown for the right and left button on the icon, from the event
// loop once the icon's own click handling has returned, so a handler may hide or remove
// the icon. UI thread only.
class clsNotifyIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxTip = 127;

    explicit clsNotifyIcon(QObject* parent = nullptr);
    ~clsNotifyIcon() override;

    void IconInit(QWidget* form);
    void IconAdd();
    void IconDelete();
    // Changes the tooltip; text beyond 127 characters is cut.
    void IconTip(const QString& text);
    QString tip() const { return m_tip; }
    bool isShown() const;
    QSystemTrayIcon* trayIcon() const { return m_icon; }

signals:
    void RButtonDown();
    void LButtonDown();

private:
    QPointer<QWidget> m_form;
    QSystemTrayIcon* m_icon = nullptr;
    QString m_tip;
};

}  // namespace sonelle
