#pragma once

#include <QObject>

class QSocketNotifier;

namespace sonelle {

// Turns SIGTERM, SIGINT and SIGHUP (a session logout, Ctrl+C in a terminal) into the
// signal quitRequested() on the UI thread, so the player shuts down in order and
// saves what it saves at exit. One instance per process.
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
