#pragma once

#include "core/ini_file.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace sonelle {

// The settings file held in memory (an IniFile): read once, shared by every component,
// written whole and atomically within a second of a change, and on flush().
//
// The composition root builds one store for Setting.ini and hands it to every piece that
// reads or writes settings; nothing else opens that file. UI thread only: the store is
// not locked, and its write timer runs on the thread that owns it.
//
// Writing: the first change after a write starts a single-shot timer of kWriteDelayMs;
// further changes do not restart it, so a slider dragged through a hundred steps writes
// about once a second. The bytes are those IniFile gives (UTF-16LE with a byte-order
// mark, CR LF, lines not touched kept as they were), written to a temporary file and
// renamed over the target. A settings file that is a symbolic link stays one: the new
// contents replace the file it points to, in that file's folder. A failed write keeps the
// change pending and is retried later (a second, then longer, up to kRetryMaxMs).
class SettingsStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kWriteDelayMs = 1000;
    static constexpr int kRetryMaxMs = 30000;

    // Reads `path` (a missing file gives an empty store). An empty path: memory only.
    explicit SettingsStore(const QString& path, QObject* parent = nullptr);
    ~SettingsStore() override;  // flushes
    const QString& path() const;
    // As ReadIni: at most kIniValueLimit characters; empty when missing.
    QString value(const QString& section, const QString& key) const;
    // As ReadIniNumber.
    int number(const QString& section, const QString& key) const;
    bool contains(const QString& section, const QString& key) const;
    // A value equal to the stored one (as value() would read it back, names compared
    // without regard to case) changes nothing: no signal, no write.
    void setValue(const QString& section, const QString& key, const QString& value);
    void setValue(const QString& section, const QString& key, int value);
    // The shortest decimal text that reads back as the same number.
    void setValue(const QString& section, const QString& key, double value);
    // False when there is no such section (nothing changes then). Emits changed() with
    // an empty key.
    bool removeSection(const QString& section);
    // Writes now when something changed since the last write; false when the write failed
    // (the change stays pending and is retried).
    bool flush();
    bool hasPendingChanges() const;
    int writeCount() const;  // whole-file writes done so far (for tests and diagnostics)

    // The first write after a change waits this long (at most kWriteDelayMs is the
    // contract; tests may shorten it).
    void setWriteDelayMs(int ms);

signals:
    void changed(const QString& section, const QString& key);

private:
    void markChanged(const QString& section, const QString& key);
    void onTimer();

    const QString m_path;
    IniFile m_ini;
    QTimer m_timer;            // single shot: the pending write, or its retry
    bool m_pending = false;    // m_ini differs from what was last written
    int m_writeCount = 0;
    int m_writeDelayMs = kWriteDelayMs;
    int m_retryDelayMs = kWriteDelayMs;  // doubles after each failed write, up to kRetryMaxMs
};

}  // namespace sonelle
