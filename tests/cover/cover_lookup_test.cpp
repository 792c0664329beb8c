// The cover lookup as the player runs it: local steps on a worker, the web step against
// an HTTP server on the loopback interface that the test starts and stops.

#include "cover_fixtures.h"

#include "cover/cover_lookup.h"
#include "support/temp_home.h"
#include "tags/display_titles.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

using namespace sonelle;
using namespace sonelle::testing;

namespace {

// A small HTTP/1.0 server on 127.0.0.1: each path answers with fixed bytes, or by a
// handler that gets the socket (to stall, or to send without end).
class LoopbackHttp : public QObject {
public:
    using Handler = std::function<void(QTcpSocket*)>;

    // Each accepted socket feeds request() whenever bytes arrive and deletes itself once
    // disconnected. The loop drains the queue, as several connections may be pending when the
    // signal is handled.
    LoopbackHttp()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { request(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system choose a free port, so tests can run in parallel. endpoint()
        // reads the chosen port back, which is why addresses are built at run time.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    ~LoopbackHttp() override { m_server.close(); }

    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // The path is given without a query, because request() cuts the target at '?' before the
    // lookup. Routing the same path again replaces the earlier answer.
    void route(const QByteArray& path, Handler handler) { m_routes[path] = std::move(handler); }
    void route(const QByteArray& path, const QByteArray& contentType, const QByteArray& body)
    {
        // The type and body are captured by value, since the handler runs later from the event
        // loop, when the caller's temporaries are gone.
        m_routes[path] = [contentType, body](QTcpSocket* socket) {
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Closes only after the queued bytes have been sent, so the body is not cut short.
            socket->disconnectFromHost();
        };
    }
    QList<QByteArray> requests;   // the request lines, in order
    QList<QByteArray> userAgents;

private:
    void request(QTcpSocket* socket)
    {
        // A request may arrive in pieces, so the bytes are collected per socket until the blank
        // line that ends the headers. This reference dies with the remove() below; the lines and
        // target are separate copies and outlive it.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> lines = buffer.split('\n');
        // For "GET /first.jpg HTTP/1.1" this is "/first.jpg". value() gives an empty array when a
        // part is missing, so a malformed line ends in the 404 answer and not in an out-of-range
        // access.
        const QByteArray target = lines.value(0).split(' ').value(1);
        requests << target;
        for (const QByteArray& line : lines) {
            // Header names are case-insensitive, hence the lowered copy. The name and colon take
            // 11 characters, and trimmed() also drops the CR left by splitting at LF.
            if (line.toLower().startsWith("user-agent:"))
                userAgents << line.mid(11).trimmed();
        }
        m_buffers.remove(socket);
        const QByteArray path = target.split('?').value(0);
        const auto route = m_routes.find(path);
        // The failure case that routes only "/other" relies on this answer: its search for
        // "/images" gets the 404.
        if (route == m_routes.end()) {
            socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        route->second(socket);
    }

    QTcpServer m_server;
    std::map<QByteArray, Handler> m_routes;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// Builds a results page in which the text bottom" src=" stands before each picture address. The
// stray quote is deliberate markup for the lookup to find, so tidying the HTML would break the
// tests. An empty second address leaves an empty src.
QByteArray pageWithMarkers(const QString& first, const QString& second)
{
    return QStringLiteral("<html><body><div>結果</div><img class=\"x\" bottom\" src=\"%1\">"
                          "<img bottom\" src=\"%2\"></body></html>")
        .arg(first, second)
        .toUtf8();
}

// Runs the event loop until the lookup reports (false after `limitMs`). `repaints`
// counts how often a 20 ms timer got to run meanwhile: the window thread stays free.
bool waitFor(CoverLookup& lookup, int limitMs, int* repaints = nullptr)
{
    // A lookup that has already ended will not signal again, and the loop would run to its limit.
    // `repaints` is left untouched on this path, so callers set it beforehand.
    if (!lookup.busy())
        return true;
    QEventLoop loop;
    QObject::connect(&lookup, &CoverLookup::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    QTimer repaint;
    int ticks = 0;
    QObject::connect(&repaint, &QTimer::timeout, [&ticks] { ++ticks; });
    repaint.start(20);
    loop.exec();
    if (repaints)
        *repaints = ticks;
    // The signal and the time limit both quit the loop; busy() tells which of them it was.
    return !lookup.busy();
}

// The search text checked below joins the fourth field and the third with " - "; the title in the
// fifth is not part of it.
CoverRequest webRequest()
{
    return {CoverRequest::Web, {}, QStringLiteral("范特西"), QStringLiteral("周杰倫"), QStringLiteral("開不了口"), {}};
}

class CoverWeb : public ::testing::Test {
protected:
    LoopbackHttp server;
};

TEST_F(CoverWeb, APageWithTwoMarkersGivesTheFirstPicture)
{
    const QString base = server.endpoint();
    server.route("/images", "text/html; charset=utf-8", pageWithMarkers(base + "/first.jpg", base + "/second.jpg"));
    server.route("/first.jpg", "image/jpeg", jpegOf(Qt::red));
    server.route("/second.jpg", "image/jpeg", jpegOf(Qt::blue));
    CoverLookupSettings settings;
    settings.imageSearchUrl = base;
    settings.pictureSize = QSize(170, 170);
    // The lookup, and the spy on it, exist before start(), so no report can be missed.
    CoverLookup lookup(settings);
    QSignalSpy finished(&lookup, &CoverLookup::finished);

    const quint64 ticket = lookup.start(webRequest());
    ASSERT_TRUE(waitFor(lookup, 30000));
    ASSERT_EQ(finished.size(), 1);
    // The signal's first argument is the ticket that start() returned, which ties a report to its
    // request.
    EXPECT_EQ(finished.first().at(0).toULongLong(), ticket);
    const CoverArt& art = lookup.current();
    EXPECT_EQ(art.source, CoverSource::Web);
    EXPECT_EQ(art.address, QUrl(base + "/first.jpg"));
    ASSERT_TRUE(art.hasPicture());
    EXPECT_TRUE(nearColour(centreColour(art.picture), Qt::red));
    // The search asked for the tags' text, with the browser's User-Agent.
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(server.requests[0].startsWith("/images?hl=zh-TW&gbv=2&tbs=isch:1&q="));
    // The target arrives percent-encoded, so it is decoded before being compared with the Chinese
    // text.
    EXPECT_TRUE(QUrl::fromPercentEncoding(server.requests[0]).contains(QStringLiteral("q=周杰倫 - 范特西&aq=f")));
    // With two requests in all, this also shows that the second picture was never fetched.
    EXPECT_EQ(server.requests[1], "/first.jpg");
    ASSERT_FALSE(server.userAgents.isEmpty());
    EXPECT_EQ(server.userAgents[0], "Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-en; rv:1.9.2) Gecko/20100115 Firefox/3.6");
}

// Each ends with no picture, in time, and without keeping the window thread.
struct FailureCase {
    const char* name;
    // Takes the running server, because some pages must contain its address and the port is known
    // only then.
    std::function<void(LoopbackHttp&)> setUp;
};

class CoverWebFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CoverWebFailures, EndWithoutAPictureAndWithoutAHang)
{
    LoopbackHttp server;
    GetParam().setUp(server);
    CoverLookupSettings settings;
    settings.imageSearchUrl = server.endpoint();
    settings.timeoutMs = 1500;  // the player's is 10 s; the rule is the same
    CoverLookup lookup(settings);

    QElapsedTimer clock;
    clock.start();
    lookup.start(webRequest());
    int repaints = 0;
    // Generous: each request ends by its own time-out at the latest.
    ASSERT_TRUE(waitFor(lookup, 30000, &repaints)) << "the lookup did not end";
    EXPECT_FALSE(lookup.current().hasPicture());
    EXPECT_LT(clock.elapsed(), 20000);
    // The window thread ran its timers all along (a 20 ms timer, however loaded the machine).
    if (clock.elapsed() > 1000) {
        // Checked only for lookups that lasted over a second, since a quick failure leaves the
        // timer no time to tick. An idle machine would give about 50 ticks in that second, so more
        // than 5 allows for heavy load.
        EXPECT_GT(repaints, 5);
    }
}

const QByteArray kStallPath = "/stall";

INSTANTIATE_TEST_SUITE_P(
    Pages, CoverWebFailures,
    ::testing::Values(
        FailureCase{"pageWithoutMarker",
                    [](LoopbackHttp& s) { s.route("/images", "text/html", "<img src=\"http://127.0.0.1/x.jpg\">"); }},
        FailureCase{"serverNeverAnswers", [](LoopbackHttp& s) { s.route("/images", [](QTcpSocket*) {}); }},
        FailureCase{"pageOf50MbAnnounced",
                    [](LoopbackHttp& s) {
                        s.route("/images", [](QTcpSocket* socket) {
                            // Announces 52428800 bytes but sends only 64 KiB and leaves the
                            // connection open, so waiting for the rest would never end.
                            socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 52428800\r\n\r\n");
                            socket->write(QByteArray(64 * 1024, 'x'));
                        });
                    }},
        FailureCase{"pageOf50MbStreamed",
                    [](LoopbackHttp& s) {
                        s.route("/images", [](QTcpSocket* socket) {
                            // No Content-Length here: the client can learn the size only by
                            // counting what arrives.
                            socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n");
                            auto* feed = new QTimer(socket);
                            // Shared because the timer's lambda keeps counting after this handler
                            // has returned. The timer itself is a child of the socket and goes
                            // with it.
                            auto sent = std::make_shared<qint64>(0);
                            QObject::connect(feed, &QTimer::timeout, socket, [socket, sent, feed] {
                                if (socket->state() != QAbstractSocket::ConnectedState || *sent >= 50 * 1024 * 1024) {
                                    feed->stop();
                                    socket->disconnectFromHost();
                                    return;
                                }
                                // Adds 1 MiB only while less than 4 MiB is waiting, so a client
                                // that reads slowly or stops reading cannot make the server's
                                // queue grow beyond 5 MiB.
                                if (socket->bytesToWrite() < 4 * 1024 * 1024) {
                                    socket->write(QByteArray(1024 * 1024, 'y'));
                                    *sent += 1024 * 1024;
                                }
                            });
                            feed->start(1);
                        });
                    }},
        FailureCase{"redirectToAFile",
                    [](LoopbackHttp& s) {
                        s.route("/images", [](QTcpSocket* socket) {
                            socket->write("HTTP/1.0 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
                            socket->disconnectFromHost();
                        });
                    }},
        FailureCase{"pictureThatIsNoImage",
                    [](LoopbackHttp& s) {
                        s.route("/images", "text/html", pageWithMarkers(s.endpoint() + "/p.jpg", {}));
                        // The type says JPEG and the transfer succeeds, so the failure has to come
                        // from decoding the bytes.
                        s.route("/p.jpg", "image/jpeg", QByteArray(5000, '\x7f'));
                    }},
        FailureCase{"pictureAddressToAFile",
                    [](LoopbackHttp& s) { s.route("/images", "text/html", pageWithMarkers("file:///etc/x.jpg", {})); }},
        FailureCase{"pageOfGarbage",
                    [](LoopbackHttp& s) {
                        QByteArray garbage;
                        // 7919 is odd, so every run of 256 bytes holds each byte value once, NUL
                        // and quotes included. The largest product, about 1.58 billion, still fits
                        // an int.
                        for (int i = 0; i < 200000; ++i)
                            garbage += char((i * 7919) % 256);
                        // The marker text sits after the garbage, so the search does find an
                        // address, and that address is garbage too.
                        s.route("/images", "text/html", garbage + "bottom\" src=\"" + garbage.left(300));
                    }},
        FailureCase{"serverMissing", [](LoopbackHttp& s) { s.route("/other", "text/html", "x"); }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(CoverLookup, AnEmptyEndpointSkipsTheWebStep)
{
    TempHome home;
    CoverLookup lookup(CoverLookupSettings{});
    QSignalSpy finished(&lookup, &CoverLookup::finished);
    // Nothing was put into the folder, so the local steps find no picture either. The lookup must
    // still report once, with the source None.
    lookup.start({CoverRequest::Local, home.path(), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("T"), {}});
    ASSERT_TRUE(waitFor(lookup, 30000));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(lookup.current().source, CoverSource::None);
}

TEST(CoverLookup, ALaterSongSupersedesTheEarlierLookup)
{
    LoopbackHttp server;
    // The first song's page comes late; the second song's folder has a cover.
    server.route("/images", [](QTcpSocket* socket) {
        // The socket is the timer's context object: if the client drops the connection and the
        // socket is deleted, the late answer is not run on a dead pointer.
        QTimer::singleShot(300, socket, [socket] {
            socket->write("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
            socket->disconnectFromHost();
        });
    });
    TempHome first;
    TempHome second;
    ASSERT_TRUE(writeJpeg(second.file(QStringLiteral("folder.jpg")), Qt::green));
    CoverLookupSettings settings;
    settings.imageSearchUrl = server.endpoint();
    CoverLookup lookup(settings);
    QSignalSpy finished(&lookup, &CoverLookup::finished);

    lookup.start({CoverRequest::Local, first.path(), {}, QStringLiteral("A"), QStringLiteral("T"), {}});
    // Gives the first lookup time to get under way before it is replaced.
    QTest::qWait(50);
    const quint64 ticket = lookup.start({CoverRequest::Local, second.path(), {}, {}, QStringLiteral("T2"), {}});
    ASSERT_TRUE(waitFor(lookup, 30000));
    // Longer than the 300 ms delay of the page, and placed before the count is checked, so a late
    // report from the first lookup would show up as a second signal.
    QTest::qWait(500);  // the first page's answer would come in here
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().at(0).toULongLong(), ticket);
    // The cover found in the second folder must still be the current one after the late answer.
    EXPECT_EQ(lookup.current().source, CoverSource::Folder);
    EXPECT_TRUE(lookup.current().hasPicture());
}

}  // namespace
