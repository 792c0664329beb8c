#pragma once

#include "../support/child_process.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace sonelle::testing {

// A python3 helper on 127.0.0.1 with a free port, stopped when the object goes.
// Modes: "silent" accepts and never answers; "garbage" sends random bytes and no HTTP;
// "stall" answers with ARG (a file) and then holds the socket without sending; "cut"
// answers with ARG and closes; "trickle" answers with ARG a byte a second; "redirect"
// sends every request to another address of its own, forever;
// "files" serves the folder ARG over HTTP/1.0 (and /to-file redirects to ARG/tone.mp3 as a
// file:// address).
class LoopbackServer {
public:
    LoopbackServer(const QString& mode, const QString& arg = {});
    int port() const { return m_port; }
    QString url(const QString& path = QStringLiteral("/")) const;

private:
    ChildProcess m_process;  // killed when the object goes
    int m_port = 0;
};

// A throwaway icecast2 server on 127.0.0.1 (own config, logs and pid file; it binds port 0
// and the port it got is read back from the kernel), with sources
// fed by a small PUT client (for a bit rate header) or by the ffmpeg CLI.
class IcecastServer {
public:
    IcecastServer();
    ~IcecastServer();
    bool running() const { return m_port != 0; }
    int port() const { return m_port; }
    QString url(const QString& mount) const;
    // Streams `file` in a loop to `mount` at `bytesPerSecond` with ice-name and
    // ice-bitrate headers (bitrate 0: none).
    bool startPutSource(const QString& mount, const QString& file, const QString& contentType, const QString& name,
                        int bitrate, int bytesPerSecond);
    // Encodes a sine live with the ffmpeg CLI to `mount` (an Ogg Vorbis stream).
    bool startOggSource(const QString& mount, const QString& name);
    // The admin metadata request ("song=…" or "artist=…&title=…").
    bool updateMetadata(const QString& mount, const QString& query);
    // Waits until `mount` is listed as a live source.
    bool waitForMount(const QString& mount, int timeoutMs);
    QString folder() const { return m_dir.path(); }
    // Why it did not start (its output and error log).
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    int m_port = 0;
    qint64 m_pid = 0;
    QString m_error;
    std::vector<std::unique_ptr<ChildProcess>> m_sources;
};

// Path of the helper script (written once into a private folder).
QString networkHelperScript();

}  // namespace sonelle::testing
