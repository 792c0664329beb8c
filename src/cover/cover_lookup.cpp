/*
 * Finds a song's cover in steps that hand over by callback: local search on a worker, then the
 * image search page, its first picture address, the picture itself and its decoding. The current
 * ticket ties the steps together: each start() or cancel() advances it, and a step that comes back
 * with an older one is dropped. Ticket, busy flag and result are touched on the window thread
 * only; worker jobs get copies of what they need.
 */
#include "cover/cover_lookup.h"

#include "cover/find_cover_art.h"
#include "cover/web_picture.h"
#include "tags/display_titles.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace sonelle {

namespace {

constexpr int kMaxRedirects = 5;

}  // namespace

CoverLookup::CoverLookup(CoverLookupSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_network(new QNetworkAccessManager(this))
{
    // One thread means jobs run one after another, so a superseded job still running delays the
    // next one.
    m_workers.setMaxThreadCount(1);
}

CoverLookup::~CoverLookup()
{
    // The order matters: cancel() makes results stale and ends the request, clear() drops jobs not
    // yet begun, and waitForDone() lets the running one finish, as it still uses this object.
    cancel();
    m_workers.clear();
    m_workers.waitForDone();
}

quint64 CoverLookup::start(const CoverRequest& request, const QByteArray& id3v2Block)
{
    cancel();
    // Read after cancel() has advanced the counter, so the first lookup gets 1. If a second
    // start() makes it 2, an answer carrying 1 no longer matches.
    const quint64 ticket = m_ticket;
    m_busy = true;
    switch (request.kind) {
    case CoverRequest::Local:
        // Everything the job uses is captured by value, the search text included, because the
        // request may be gone by the time the worker or its answer runs.
        onWorker(
            ticket,
            [block = id3v2Block, folder = request.folder, album = request.album, artist = request.artist,
             size = m_settings.pictureSize] { return FindCoverArt(block, folder, album, artist, size); },
            [this, ticket, text = CoverSearchText(request.album, request.artist, request.title)](CoverArt art) {
                if (art.source == CoverSource::None)
                    searchWeb(ticket, text);
                else
                    finish(ticket, std::move(art));
            });
        break;
    case CoverRequest::Web:
        searchWeb(ticket, CoverSearchText(request.album, request.artist, request.title));
        break;
    case CoverRequest::Query:
        searchWeb(ticket, request.query);
        break;
    }
    return ticket;
}

void CoverLookup::cancel()
{
    // Must come before abortReply(): aborting can run the reply's finished handler at once, and
    // that handler must already see an outdated ticket.
    ++m_ticket;
    m_busy = false;
    m_current = {};
    abortReply();
}

void CoverLookup::abortReply()
{
    if (QNetworkReply* reply = m_reply) {
        // Cleared before abort(), which can emit finished() from inside the call, so the handler
        // finds no current reply.
        m_reply = nullptr;
        reply->abort();
    }
}

void CoverLookup::searchWeb(quint64 ticket, const QString& searchText)
{
    const QUrl address = ImageSearchAddress(m_settings.imageSearchUrl, searchText);
    // Here finished() is emitted at once; for a Web or Query request that happens before start()
    // has returned its ticket.
    if (!address.isValid()) {
        finish(ticket, {});
        return;
    }
    get(ticket, address, m_settings.maxPageBytes, [this, ticket](const QByteArray& page, const QUrl& pageAddress) {
        if (page.isEmpty()) {
            finish(ticket, {});
            return;
        }
        onWorker(
            ticket, [page] { return PictureAddresses(QString::fromUtf8(page)); },
            [this, ticket, pageAddress](const QStringList& addresses) {
                // Only the first address is tried; an address of the page may be relative.
                const QUrl picture = addresses.isEmpty() ? QUrl() : pageAddress.resolved(QUrl(addresses.first()));
                // Checked after resolving, since a relative address has no scheme of its own until
                // it is joined to the page's.
                if (IsWebAddress(picture))
                    fetchPicture(ticket, picture);
                else
                    finish(ticket, {});
            });
    });
}

void CoverLookup::fetchPicture(quint64 ticket, const QUrl& address)
{
    get(ticket, address, m_settings.maxPictureBytes, [this, ticket, address](const QByteArray& body, const QUrl&) {
        if (body.isEmpty()) {
            finish(ticket, {});
            return;
        }
        onWorker(
            ticket,
            [body, address, size = m_settings.pictureSize] {
                CoverArt art;
                art.source = CoverSource::Web;
                art.address = address;
                art.encoded = body;
                art.picture = LoadPictureFromBytes(body, size);
                return art;
            },
            [this, ticket](CoverArt art) { finish(ticket, std::move(art)); });
    });
}

void CoverLookup::get(quint64 ticket, const QUrl& address, qint64 maxBytes, BodyHandler then)
{
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kCoverUserAgent));
    // Never an answer from a cache: the page is asked for afresh every time.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // With this policy a redirect waits until redirectAllowed() is emitted, which lets the handler
    // below check each target first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // This limit starts again whenever data moves, so it catches only a stalled transfer; the
    // deadline timer below bounds the total.
    request.setTransferTimeout(m_settings.timeoutMs);

    abortReply();
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    // Shared between the handlers, which outlive this call.
    auto body = std::make_shared<QByteArray>();
    auto failed = std::make_shared<bool>(false);
    // The flag is set before abort() because the finished handler, which reads it, can run inside
    // that call.
    const auto fail = [reply, failed] {
        *failed = true;
        reply->abort();
    };
    // The whole request, however slowly a server drips its answer, ends by the time-out.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, fail);
    deadline->start(m_settings.timeoutMs);

    connect(reply, &QNetworkReply::redirected, reply, [reply, fail](const QUrl& next) {
        if (IsWebAddress(next))
            emit reply->redirectAllowed();
        else
            fail();
    });
    // Refuses a body announced as too long before it is collected. An answer without a length is
    // caught by the count in readyRead.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, fail] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            fail();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, maxBytes, fail] {
        // Counts the waiting bytes before taking them, so an oversized piece is not copied into
        // the body.
        if (body->size() + reply->bytesAvailable() > maxBytes) {
            fail();
            return;
        }
        body->append(reply->readAll());
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, failed, ticket, then = std::move(then)] {
        // Released later, as the reply is still emitting this signal, and ahead of the ticket
        // test, so that superseded replies are freed too.
        reply->deleteLater();
        if (m_reply == reply)
            m_reply = nullptr;
        if (ticket != m_ticket)
            return;
        if (*failed || reply->error() != QNetworkReply::NoError) {
            then({}, {});
            return;
        }
        body->append(reply->readAll());
        // The reply's own address is the one after redirects, which is what relative picture
        // addresses must be resolved against.
        then(*body, reply->url());
    });
}

template <typename Work, typename Then>
void CoverLookup::onWorker(quint64 ticket, Work work, Then then)
{
    m_workers.start([this, ticket, work = std::move(work), then = std::move(then)]() mutable {
        auto result = work();
        // Queued to the window thread; dropped with this object if it goes first (the
        // destructor waits for the worker, so the object is alive while this is posted).
        QMetaObject::invokeMethod(
            this,
            [this, ticket, then = std::move(then), result = std::move(result)]() mutable {
                // Compared on the window thread, where the ticket changes, so no lock is needed
                // and nothing can supersede the lookup between test and call.
                if (ticket == m_ticket)
                    then(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void CoverLookup::finish(quint64 ticket, CoverArt art)
{
    if (ticket != m_ticket)
        return;
    // State is updated before the signal, so a slot already sees busy() false and the new
    // current().
    m_busy = false;
    m_current = std::move(art);
    emit finished(ticket, m_current);
}

}  // namespace sonelle
