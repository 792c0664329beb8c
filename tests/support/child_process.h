#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace sonelle::testing {

// A program the tests start (ffmpeg, curl, a python helper, the compiler, our own tool),
// started with posix_spawn. Qt's process class starts children with a raw clone() that
// shares the address space; ThreadSanitizer handles every clone() as a fork and runs its
// child-side bookkeeping in that shared memory, which corrupts its view of the test
// process (mutexes held by the main thread then look free). posix_spawn clones inside
// the C library, where the sanitizer does not look, and the child only runs the C
// library's own code before exec.
//
// Used from one thread. The child's standard input is /dev/null; SIGPIPE is back to its
// default in the child, whatever the test process does with it.
class ChildProcess {
public:
    // Where the child's standard output or error goes.
    enum class Channel {
        Capture,  // a pipe read by this object (out(), err(), readLine())
        Forward,  // the test's own stream, for messages worth seeing in the test log
        Discard,  // /dev/null
    };
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running is killed and reaped.
    ~ChildProcess();

    // Starts `program` (looked up in PATH unless it holds a '/'). False when it could not
    // be started (no such program, not executable); the reason is in error().
    bool start(const QString& program, const QStringList& args, Channel out = Channel::Capture,
               Channel err = Channel::Capture);
    // The same with both streams written to the file `path` (created or truncated).
    bool startWritingTo(const QString& path, const QString& program, const QStringList& args);

    // Collects the captured output until the child ends. False when it did not end
    // within `timeoutMs`; it keeps running then (kill() it).
    bool waitForFinished(int timeoutMs);
    // The next line of the captured standard output without its line end, once it is
    // complete (or the output ended); empty when none came within `timeoutMs`.
    QByteArray readLine(int timeoutMs);
    // SIGKILL, then waits for the child to end.
    void kill();

    bool running() const { return m_pid > 0 && !m_finished; }
    pid_t pid() const { return m_pid; }
    // The exit code of a child that ended by itself; -1 while it runs, when it was killed
    // or crashed, or when it never started.
    int exitCode() const { return m_exitCode; }
    // Everything captured so far (the part readLine() has not taken for standard output).
    const QByteArray& out() const { return m_out; }
    const QByteArray& err() const { return m_err; }
    QString error() const { return m_error; }

private:
    bool spawn(const QString& program, const QStringList& args, Channel out, Channel err, const QString& outputFile);
    // Reads the pipes and watches the child until `done()` holds, the child has ended
    // and its pipes are drained, or the deadline passes. True when `done()` held.
    template <class Done>
    bool pump(int timeoutMs, Done done);
    void readPipe(int& fd, QByteArray& into);
    void reap(bool block);
    void closeAll();

    pid_t m_pid = 0;
    int m_pidFd = -1;  // readable once the child has ended
    int m_outFd = -1;  // read ends of the capture pipes; -1 when not captured or at end
    int m_errFd = -1;
    bool m_finished = false;
    int m_exitCode = -1;
    QByteArray m_out;
    QByteArray m_err;
    QString m_error;
};

}  // namespace sonelle::testing
