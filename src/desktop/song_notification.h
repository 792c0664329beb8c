#pragma once

#include "desktop/mpris_values.h"

#include <QDBusConnection>
#include <QObject>

namespace sonelle::desktop {

// The now-playing notice on the desktop: one notification (org.freedesktop.Notifications
// Notify) naming a song, its title as the summary and its artist and album as the body,
// each replacing the one before so they do not pile up. Nothing waits for the bus: the
// call is sent and its answer (the id to replace next) read when it comes; without a
// notification server the call fails and nothing else happens. UI thread only.
class SongNotification : public QObject {
    Q_OBJECT
public:
    explicit SongNotification(QObject* parent = nullptr) : QObject(parent), m_bus(QString()) {}

    // The bus to send on; until set (or when it is not connected) show() does nothing.
    void setBus(QDBusConnection bus) { m_bus = bus; }
    // Shows `song`; a song without a title shows nothing.
    void show(const MprisSong& song);

private:
    QDBusConnection m_bus;
    uint m_shownId = 0;  // the server's id of the last notice, 0 before one was shown
};

}  // namespace sonelle::desktop
