#pragma once

#include "platform/ArtworkLoader.h"

#include <QNetworkAccessManager>
#include <QObject>

class Clock;

// Cover downloads over http and https, bounded in size and time.
class LinuxArtworkLoader : public QObject, public ArtworkLoader
{
    Q_OBJECT
public:
    static constexpr qint64 maximumBytes = 8 * 1024 * 1024;
    static constexpr double timeoutSeconds = 10.0;
    // What the network layer may hold for us at a time, and what one read takes.
    static constexpr qint64 chunkBytes = 64 * 1024;

    explicit LinuxArtworkLoader(Clock &clock, QObject *parent = nullptr);
    void load(const QUrl &url, Done done) override;

    // The address actually fetched: Spotify's open.spotify.com/image/ covers do not load, their
    // i.scdn.co/image/ twins do.
    static QUrl fetchAddress(const QUrl &reported);

private:
    Clock &m_clock;
    QNetworkAccessManager m_network;
};
