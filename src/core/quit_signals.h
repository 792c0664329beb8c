#pragma once

#include <QObject>

class QSocketNotifier;

namespace sonelle {

// Turns SIGTERM, SIGINT and SIGHUP (a session logout, Ctrl+C in a terminal) into the
// signal quitRequested() on the UI thread, so the player shuts down in order and
// saves what it saves at exit. One instance per process.
// Call first in main(), before any thread starts: SIGTERM, SIGINT and SIGHUP then wait
// (blocked, in every thread started later too) until QuitSignals takes them, so a quit
// asked for during start-up is carried out once the window is up instead of killing
// the process half-started.
void holdQuitSignals();

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace sonelle
