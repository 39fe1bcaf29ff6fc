#include "LinuxArtworkLoader.h"

#include "platform/Clock.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

LinuxArtworkLoader::LinuxArtworkLoader(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QUrl LinuxArtworkLoader::fetchAddress(const QUrl &reported)
{
    const QString imagePath = QStringLiteral("/image/");
    if (reported.host().compare(QLatin1String("open.spotify.com"), Qt::CaseInsensitive) == 0
        && reported.path().startsWith(imagePath)) {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(QStringLiteral("i.scdn.co"));
        url.setPath(reported.path());
        url.setQuery(reported.query());
        return url;
    }
    return reported;
}

void LinuxArtworkLoader::load(const QUrl &reported, Done done)
{
    const QUrl url = fetchAddress(reported);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        QMetaObject::invokeMethod(this, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }

    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply *reply = m_network.get(request);
    // The network thread stops reading while this much waits for us, so a body without a
    // Content-Length cannot pile up beyond the cap before we see it.
    reply->setReadBufferSize(chunkBytes);

    struct State {
        bool refused = false; // too large or too slow: what came is not the image
        QByteArray data;
        std::unique_ptr<ClockTimer> deadline;
    };
    auto state = std::make_shared<State>();
    QPointer<QNetworkReply> weakReply(reply);
    // Weak: the deadline belongs to the state and must not keep it alive.
    auto refuse = [weak = std::weak_ptr<State>(state), weakReply] {
        if (auto state = weak.lock()) {
            state->refused = true;
            state->data.clear();
        }
        if (weakReply)
            weakReply->abort();
    };
    state->deadline = m_clock.singleShot(timeoutSeconds, refuse);
    // Takes what has come so far; false once the body is past the cap.
    auto take = [reply, state, refuse] {
        if (state->refused)
            return false;
        while (reply->bytesAvailable() > 0) {
            state->data += reply->read(chunkBytes);
            if (state->data.size() > maximumBytes) {
                refuse();
                return false;
            }
        }
        return true;
    };

    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
        bool ok = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && length > maximumBytes)
            refuse();
    });
    connect(reply, &QNetworkReply::readyRead, reply, take);
    connect(reply, &QNetworkReply::finished, this, [reply, state, done, take] {
        state->deadline.reset();
        reply->deleteLater();
        // An HTTP answer carries its body whatever its status; a broken transfer carries nothing.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        const QNetworkReply::NetworkError error = reply->error();
        const bool transportFailed = error != QNetworkReply::NoError
            && !(error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
            && !(error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
        if (!take() || !answered || transportFailed || state->data.isEmpty()) {
            done(std::nullopt);
            return;
        }
        done(std::move(state->data));
    });
}
