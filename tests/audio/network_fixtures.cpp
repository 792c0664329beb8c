#include "network_fixtures.h"

#include "../support/files.h"
#include "../support/run_program.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <thread>

namespace sonelle::testing {
namespace {

const char kScript[] = R"PY(
import base64, os, random, socket, sys, threading, time

def serve(mode, arg):
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(('127.0.0.1', 0))
    srv.listen(256)
    print(srv.getsockname()[1], flush=True)
    held = []
    def handle(c):
        try:
            if mode == 'silent':
                held.append(c)
                return
            if mode == 'garbage':
                rnd = random.Random(7)
                while True:
                    c.sendall(bytes(rnd.getrandbits(8) for _ in range(2048)))
                    time.sleep(0.02)
            req = b''
            while b'\r\n\r\n' not in req:
                d = c.recv(4096)
                if not d:
                    return
                req += d
            path = req.split(b' ')[1].decode().split('?')[0]
            if mode == 'stall':
                c.sendall(b'HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n' + open(arg, 'rb').read())
                held.append(c)
                return
            if mode == 'cut':
                c.sendall(b'HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n' + open(arg, 'rb').read())
                c.close()
                return
            if mode == 'trickle':
                c.sendall(b'HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n')
                for byte in open(arg, 'rb').read():
                    time.sleep(1)
                    c.sendall(bytes([byte]))
                return
            if mode == 'redirect':
                c.sendall(('HTTP/1.0 302 Found\r\nLocation: %s?%d\r\n\r\n' % (path, random.randrange(1 << 30))).encode())
                c.close()
                return
            if path == '/to-file':
                c.sendall(('HTTP/1.0 302 Found\r\nLocation: file://%s/tone.mp3\r\n\r\n' % arg).encode())
                c.close()
                return
            p = os.path.join(arg, path.lstrip('/'))
            try:
                data = open(p, 'rb').read()
            except OSError:
                c.sendall(b'HTTP/1.0 404 Not Found\r\n\r\n')
                c.close()
                return
            kind = 'audio/x-scpls' if p.endswith('.pls') else 'audio/x-mpegurl' if p.endswith('.m3u') else 'audio/mpeg'
            c.sendall(('HTTP/1.0 200 OK\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n' % (kind, len(data))).encode() + data)
            c.close()
        except OSError:
            pass
    while True:
        c, _ = srv.accept()
        threading.Thread(target=handle, args=(c,), daemon=True).start()

def source(port, mount, path, kind, name, bitrate, rate):
    s = socket.create_connection(('127.0.0.1', int(port)))
    auth = base64.b64encode(b'source:hackme-src').decode()
    head = 'PUT %s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nAuthorization: Basic %s\r\nContent-Type: %s\r\nice-name: %s\r\nice-public: 0\r\n' % (mount, port, auth, kind, name)
    if int(bitrate):
        head += 'ice-bitrate: %s\r\n' % bitrate
    s.sendall((head + '\r\n').encode('utf-8', 'surrogateescape'))
    if b' 200' not in s.recv(4096):
        sys.exit(1)
    data = open(path, 'rb').read()
    chunk = int(rate) // 10
    start = time.time()
    sent = 0
    while True:
        for at in range(0, len(data), chunk):
            s.sendall(data[at:at + chunk])
            sent += chunk
            delay = start + sent / int(rate) - time.time() - 1.0  # one second ahead
            if delay > 0:
                time.sleep(delay)

if sys.argv[1] == 'source':
    source(*sys.argv[2:])
else:
    serve(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else '')
)PY";

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The loopback port a process listens on, found through its socket descriptors and the
// kernel's TCP table; 0 while it listens on none. Icecast binds port 0 when told so but
// never says which port it got.
int listeningPort(qint64 pid)
{
    QSet<QString> sockets;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        const QString name = target.mid(target.lastIndexOf(u'/') + 1);
        if (name.startsWith(QStringLiteral("socket:[")))
            sockets.insert(name.mid(8, name.size() - 9));
    }
    // Lines: "sl local_address rem_address st ... inode", addresses as HEXIP:HEXPORT,
    // state 0A = LISTEN.
    const QList<QByteArray> lines = readBytes(QStringLiteral("/proc/net/tcp")).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10 || fields[3] != "0A" || !sockets.contains(QString::fromLatin1(fields[9])))
            continue;
        const QByteArray local = fields[1];
        return local.mid(local.indexOf(':') + 1).toInt(nullptr, 16);
    }
    return 0;
}

bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

QString networkHelperScript()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("net_helper.py"));
    if (!QFile::exists(path))
        writeBytes(path, QByteArray(kScript));
    return path;
}

LoopbackServer::LoopbackServer(const QString& mode, const QString& arg)
{
    // Its errors go to the test log; its port comes on its standard output.
    if (!m_process.start(QStringLiteral("python3"), {networkHelperScript(), mode, arg}, ChildProcess::Channel::Capture,
                         ChildProcess::Channel::Forward))
        return;
    // Ready once it prints its port; a generous bound, as python starts slowly on a
    // loaded machine.
    m_port = m_process.readLine(60000).trimmed().toInt();
}

QString LoopbackServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

IcecastServer::IcecastServer()
{
    QDir(m_dir.path()).mkdir(QStringLiteral("log"));
    QFile::setPermissions(m_dir.path(), QFile::Permissions(0x7777));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("log")), QFile::Permissions(0x7777));
    const QString config = QStringLiteral(R"(<icecast>
  <limits><clients>50</clients><sources>4</sources><burst-size>16384</burst-size></limits>
  <authentication>
    <source-password>hackme-src</source-password>
    <admin-user>admin</admin-user><admin-password>hackme-adm</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>0</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>0</fileserve>
  <paths>
    <basedir>/usr/share/icecast2</basedir>
    <logdir>%1</logdir>
    <webroot>/usr/share/icecast2/web</webroot>
    <adminroot>/usr/share/icecast2/admin</adminroot>
    <pidfile>%1/icecast.pid</pidfile>
  </paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot><changeowner><user>icecast2</user><group>icecast</group></changeowner></security>
</icecast>
)")
                               .arg(m_dir.filePath(QStringLiteral("log")));
    const QString configPath = m_dir.filePath(QStringLiteral("icecast.xml"));
    writeBytes(configPath, config.toUtf8());
    QFile::setPermissions(configPath, QFile::Permissions(0x7744));
    // The daemon writes to its console after detaching: a file, not a pipe that closes.
    ChildProcess starter;
    const bool started = starter.startWritingTo(m_dir.filePath(QStringLiteral("log/console.txt")), QStringLiteral("icecast2"),
                                                {QStringLiteral("-c"), configPath, QStringLiteral("-b")})
        && starter.waitForFinished(10000) && starter.exitCode() == 0;
    m_error = QString::fromUtf8(readBytes(m_dir.filePath(QStringLiteral("log/console.txt"))));
    if (!started)
        return;
    const QString pidPath = m_dir.filePath(QStringLiteral("log/icecast.pid"));
    for (int i = 0; i < 100 && m_pid == 0; ++i) {
        m_pid = readBytes(pidPath).trimmed().toLongLong();
        if (m_pid == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int i = 0; i < 100 && m_pid != 0; ++i) {
        const int port = listeningPort(m_pid);
        if (port != 0 && accepts(port)) {
            m_port = port;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

IcecastServer::~IcecastServer()
{
    m_sources.clear();  // each source is killed as it goes; their errors went to the test log
    if (m_pid > 0) {
        ::kill(pid_t(m_pid), SIGTERM);
        for (int i = 0; i < 100 && ::kill(pid_t(m_pid), 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

QString IcecastServer::url(const QString& mount) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(mount);
}

bool IcecastServer::startPutSource(const QString& mount, const QString& file, const QString& contentType,
                                   const QString& name, int bitrate, int bytesPerSecond)
{
    auto process = std::make_unique<ChildProcess>();
    const bool started = process->start(QStringLiteral("python3"),
                                        {networkHelperScript(), QStringLiteral("source"), QString::number(m_port), mount, file,
                                         contentType, name, QString::number(bitrate), QString::number(bytesPerSecond)},
                                        ChildProcess::Channel::Discard, ChildProcess::Channel::Forward);
    m_sources.push_back(std::move(process));
    // Generous: the wait ends as soon as the mount is listed.
    return started && waitForMount(mount, 30000);
}

bool IcecastServer::startOggSource(const QString& mount, const QString& name)
{
    auto process = std::make_unique<ChildProcess>();
    const bool started = process->start(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-re"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=44100:duration=120"),
                    QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
                    QStringLiteral("-content_type"), QStringLiteral("application/ogg"), QStringLiteral("-ice_name"), name,
                    QStringLiteral("-f"), QStringLiteral("ogg"),
                    QStringLiteral("icecast://source:hackme-src@127.0.0.1:%1%2").arg(m_port).arg(mount)},
                   ChildProcess::Channel::Discard, ChildProcess::Channel::Forward);
    m_sources.push_back(std::move(process));
    return started && waitForMount(mount, 30000);
}

bool IcecastServer::updateMetadata(const QString& mount, const QString& query)
{
    const QString address = QStringLiteral("http://127.0.0.1:%1/admin/metadata?mount=%2&mode=updinfo&%3")
                                .arg(m_port)
                                .arg(mount, query);
    const ProgramRun run = runProgram(QStringLiteral("curl"), {QStringLiteral("-sf"), QStringLiteral("-u"),
                                                               QStringLiteral("admin:hackme-adm"), address}, 10000);
    return run.status == 0;
}

bool IcecastServer::waitForMount(const QString& mount, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        const ProgramRun run = runProgram(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-u"),
                                                                   QStringLiteral("admin:hackme-adm"),
                                                                   url(QStringLiteral("/admin/listmounts"))}, 5000);
        if (run.out.contains(QStringLiteral("<source mount=\"%1\"").arg(mount)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace sonelle::testing
