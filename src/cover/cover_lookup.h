#pragma once

#include "cover/cover_art.h"
#include "cover/picture_decode.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace sonelle {

struct CoverRequest;

struct CoverLookupSettings {
    // The image search service (`[Setting]` `ImageSearchUrl`, "http://host:port"); empty
    // skips the web step.
    QString imageSearchUrl;
    int timeoutMs = 10000;                      // each request: the page, the picture
    qint64 maxPageBytes = 8 * 1024 * 1024;      // a longer page is dropped
    qint64 maxPictureBytes = kMaxPictureBytes;  // a larger picture is dropped
    QSize pictureSize;                          // pictures are decoded at this size when valid
};

// Finds the picture of the song that starts playing, without ever making the window
// thread wait: the local steps (FindCoverArt) and every decode run on a worker, the web
// requests are asynchronous (QNetworkAccessManager), and each answer comes back as
// finished() on the window thread.
//
// Each start() supersedes the lookup before it: a late answer of an older song is
// dropped, so a picture lands only with the song it was asked for. Window thread only.
class CoverLookup : public QObject {
    Q_OBJECT
public:
    explicit CoverLookup(CoverLookupSettings settings, QObject* parent = nullptr);
    ~CoverLookup() override;

    void setImageSearchUrl(const QString& endpoint) { m_settings.imageSearchUrl = endpoint; }

    // Starts the lookup a request asks for: Local runs FindCoverArt on `id3v2Block` (the
    // stream's ID3v2 tag block, tag kind 1) and the song's folder, then the web search
    // from the tags; Web searches with the tags; Query with the request's whole query.
    // Returns the lookup's ticket.
    quint64 start(const CoverRequest& request, const QByteArray& id3v2Block = {});
    // Abandons the lookup in progress; it reports nothing.
    void cancel();

    quint64 ticket() const { return m_ticket; }
    bool busy() const { return m_busy; }
    // The result of the latest lookup once it finished; empty while it runs.
    const CoverArt& current() const { return m_current; }

signals:
    // Exactly once for every lookup that was not superseded or cancelled, also when
    // nothing was found (an empty CoverArt).
    void finished(quint64 ticket, const sonelle::CoverArt& art);

private:
    using BodyHandler = std::function<void(const QByteArray& body, const QUrl& address)>;

    void searchWeb(quint64 ticket, const QString& searchText);
    void fetchPicture(quint64 ticket, const QUrl& address);
    // GET `address`; `then` gets the body and the final address, or an empty body after
    // any failure: an error, a time-out, more than `maxBytes`, a redirect elsewhere than
    // http or https.
    void get(quint64 ticket, const QUrl& address, qint64 maxBytes, BodyHandler then);
    // Runs `work` on a worker; `then` runs on the window thread, unless the lookup was
    // superseded meanwhile.
    template <typename Work, typename Then>
    void onWorker(quint64 ticket, Work work, Then then);
    void finish(quint64 ticket, CoverArt art);
    void abortReply();

    CoverLookupSettings m_settings;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;  // the request in progress
    quint64 m_ticket = 0;
    bool m_busy = false;
    CoverArt m_current;
    QThreadPool m_workers;  // last: waited for before the rest goes
};

}  // namespace sonelle
