/*
 * Runs one child program with posix_spawnp and collects its output through pipes. Both start
 * functions lead to spawn(), which sets up the streams and signals; waitForFinished() and
 * readLine() then run pump(), which polls the pipes and the process descriptor, appends to m_out
 * and m_err and calls reap() to notice the child's end. Pipes are read only inside these waits and
 * in reap(), so a child that writes a lot can stall on a full pipe between calls. A descriptor of
 * -1 means closed throughout.
 */
#include "support/child_process.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

extern char** environ;

namespace sonelle::testing {
namespace {

// Owners of the spawn attribute and file-action objects, freed on every path.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

// Resetting to -1 makes a second call harmless, and pump() and readLine() rely on it to see that a
// stream has ended.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Points `target` (1 or 2) of the child at what `channel` asks for; a captured stream gets
// a pipe whose read end lands in `readEnd`.
bool routeChannel(ChildProcess::Channel channel, int target, SpawnActions& spawn, int& readEnd, int& writeEnd)
{
    switch (channel) {
    case ChildProcess::Channel::Capture: {
        int ends[2];
        // Close-on-exec keeps both ends out of other programs started meanwhile; a stray copy of
        // the write end would hold back end-of-file on the read end.
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        readEnd = ends[0];
        writeEnd = ends[1];
        // dup2 onto the standard stream drops close-on-exec there only.
        return posix_spawn_file_actions_adddup2(&spawn.actions, writeEnd, target) == 0;
    }
    case ChildProcess::Channel::Discard:
        return posix_spawn_file_actions_addopen(&spawn.actions, target, "/dev/null", O_WRONLY, 0) == 0;
    case ChildProcess::Channel::Forward:
        return true;
    }
    return false;
}

}  // namespace

ChildProcess::~ChildProcess()
{
    // Killing comes first because it also reaps the child, which leaves no zombie and still uses
    // the descriptors that closeAll() closes.
    kill();
    closeAll();
}

bool ChildProcess::start(const QString& program, const QStringList& args, Channel out, Channel err)
{
    return spawn(program, args, out, err, {});
}

bool ChildProcess::startWritingTo(const QString& path, const QString& program, const QStringList& args)
{
    // The two Forward values count only for an empty path; otherwise spawn() sends both streams to
    // the file.
    return spawn(program, args, Channel::Forward, Channel::Forward, path);
}

bool ChildProcess::spawn(const QString& program, const QStringList& args, Channel out, Channel err,
                         const QString& outputFile)
{
    // m_pid stays set after the child has ended, so an object runs one child in its life; only a
    // failed start, which resets it to 0, can be tried again.
    if (m_pid > 0) {
        m_error = QStringLiteral("already started");
        return false;
    }
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& arg : args)
        words.push_back(QFile::encodeName(arg));
    // argv points into the buffers of words, which must therefore stay unchanged until the spawn
    // call is done.
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    SpawnActions spawn;
    int outWrite = -1;
    int errWrite = -1;
    const QByteArray outputPath = QFile::encodeName(outputFile);
    bool routed = posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0) == 0;
    if (!outputPath.isEmpty()) {
        // Duplicating 1 onto 2 after the open makes both streams share one file offset, so neither
        // overwrites the other's text.
        routed = routed
            && posix_spawn_file_actions_addopen(&spawn.actions, 1, outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644) == 0
            && posix_spawn_file_actions_adddup2(&spawn.actions, 1, 2) == 0;
    } else {
        routed = routed && routeChannel(out, 1, spawn, m_outFd, outWrite)
            && routeChannel(err, 2, spawn, m_errFd, errWrite);
    }

    SpawnAttributes attributes;
    // Ignored and blocked signals pass on to a spawned program. SIGPIPE gets its default action
    // back and the mask is emptied, so the child does not depend on the parent's settings; the two
    // flags are what make these attributes take effect.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigdefault(&attributes.attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes.attributes, &noneBlocked);
    posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // posix_spawnp reports a program that cannot be run by its result (the C library's
    // child tells the parent before it goes).
    const int failure = routed ? posix_spawnp(&m_pid, argv[0], &spawn.actions, &attributes.attributes, argv.data(), environ)
                               : (errno != 0 ? errno : EINVAL);
    // The parent must drop its copies of the write ends, or the read ends would never report
    // end-of-file.
    closeFd(outWrite);
    closeFd(errWrite);
    if (!routed || failure != 0) {
        m_pid = 0;
        m_error = QStringLiteral("cannot start %1: %2").arg(program, QString::fromLocal8Bit(std::strerror(failure)));
        closeAll();
        return false;
    }
    // -1 on kernels without process descriptors: pump() then looks with waitpid.
    m_pidFd = int(::syscall(SYS_pidfd_open, m_pid, 0));
    return true;
}

bool ChildProcess::waitForFinished(int timeoutMs)
{
    return pump(timeoutMs, [this] { return m_finished; });
}

QByteArray ChildProcess::readLine(int timeoutMs)
{
    // Waiting also stops when stdout closes, so a last line without a newline is still returned.
    // For "ab\ncd" the calls give "ab" and, once the stream has ended, "cd". An empty result can
    // mean a blank line, a timeout or the end of the output.
    pump(timeoutMs, [this] { return m_out.contains('\n') || m_outFd < 0; });
    const qsizetype end = m_out.indexOf('\n');
    if (end < 0 && m_outFd >= 0)
        return {};  // the line is not complete yet
    QByteArray line = m_out.left(end < 0 ? m_out.size() : end);
    m_out.remove(0, end < 0 ? m_out.size() : end + 1);
    return line;
}

void ChildProcess::kill()
{
    if (!running())
        return;
    ::kill(m_pid, SIGKILL);
    // Blocking is short here, since SIGKILL cannot be caught or ignored.
    reap(true);
}

// Works until done() holds, and returns false on timeout, on a poll error or when nothing is left
// to wait for. The condition is tested before the deadline, so one that already holds succeeds
// even with a timeout of 0.
template <class Done>
bool ChildProcess::pump(int timeoutMs, Done done)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (m_pid <= 0 || (m_finished && m_outFd < 0 && m_errFd < 0))
            return false;  // nothing more can come
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fds[3];
        nfds_t count = 0;
        for (const int fd : {m_outFd, m_errFd, m_finished ? -1 : m_pidFd}) {
            if (fd >= 0)
                fds[count++] = pollfd{fd, POLLIN, 0};
        }
        // Without a process descriptor the child's end is looked for every 20 ms.
        const bool watchEnd = !m_finished && m_pidFd < 0;
        // With 500 ms left and no process descriptor the wait is 20 ms; with 5 ms left it is 5.
        const int waitMs = int(watchEnd ? std::min<long long>(left, 20) : left);
        if (::poll(fds, count, waitMs) < 0 && errno != EINTR)
            return false;
        for (nfds_t i = 0; i < count; ++i) {
            // Any event leads to a read, not just POLLIN: a closed write end may report only
            // POLLHUP, and the read that returns 0 then closes our end. Otherwise poll would keep
            // returning at once.
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == m_outFd)
                readPipe(m_outFd, m_out);
            else if (fds[i].fd == m_errFd)
                readPipe(m_errFd, m_err);
        }
        if (!m_finished)
            reap(false);
    }
    return true;
}

void ChildProcess::readPipe(int& fd, QByteArray& into)
{
    char chunk[65536];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0)
        into.append(chunk, got);
    else if (got == 0 || (errno != EINTR && errno != EAGAIN))
        closeFd(fd);
}

void ChildProcess::reap(bool block)
{
    int status = 0;
    pid_t ended;
    do
        ended = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    while (ended < 0 && errno == EINTR);
    // With WNOHANG, waitpid gives 0 while the child still runs.
    if (ended != m_pid)
        return;
    m_finished = true;
    // A child ended by a signal has no exit code and gets -1.
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    closeFd(m_pidFd);
    // What the child wrote is in the pipes now; take it without waiting for a
    // grandchild that may still hold them open.
    for (auto [fd, into] : {std::pair{&m_outFd, &m_out}, std::pair{&m_errFd, &m_err}}) {
        if (*fd < 0)
            continue;
        ::fcntl(*fd, F_SETFL, ::fcntl(*fd, F_GETFL) | O_NONBLOCK);
        // A pass that adds nothing means the pipe is empty or closed, which ends the loop.
        qsizetype before;
        do {
            before = into->size();
            readPipe(*fd, *into);
        } while (*fd >= 0 && into->size() > before);
        // Closing even a pipe that a grandchild still holds lets readLine() see the end of the
        // stream; what the grandchild writes later is not collected.
        closeFd(*fd);
    }
}

void ChildProcess::closeAll()
{
    closeFd(m_pidFd);
    closeFd(m_outFd);
    closeFd(m_errFd);
}

}  // namespace sonelle::testing
