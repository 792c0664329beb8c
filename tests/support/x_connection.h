#pragma once

// A connection of the test's own to the run's X server. Xvfb resets itself when its last
// client leaves, and refuses connections while it does: the connection is tried again for
// a few seconds before the test gives up.

#include <QThread>

#include <xcb/xcb.h>

#include <memory>

namespace sonelle::testing {

struct XDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XConnection = std::unique_ptr<xcb_connection_t, XDisconnect>;

// Null when no connection came within `timeoutMs`.
inline XConnection connectToX(const char* display = nullptr, int timeoutMs = 10000)
{
    for (int waited = 0;; waited += 50) {
        XConnection connection{xcb_connect(display, nullptr)};
        if (!xcb_connection_has_error(connection.get()))
            return connection;
        if (waited >= timeoutMs)
            return nullptr;
        QThread::msleep(50);
    }
}

}  // namespace sonelle::testing
