// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ArtworkLoader.h"

#include <QNetworkAccessManager>
#include <memory>
#include <QObject>
#include <functional>

class Clock;

// Covers over http and https, bounded in size and time; covers in local files (file://, read on a
// pool thread: regular files only, never under /proc, /sys or /dev); covers carried in the address
// itself (data:image/...;base64). Every kind is held to the same size.
class LinuxArtworkLoader : public QObject, public ArtworkLoader
{
    Q_OBJECT
public:
    static constexpr qint64 maximumBytes = qint64{8} * 1024 * 1024;
    static constexpr double timeoutSeconds = 10.0;
    // What the network layer may hold for us at a time, and what one read takes.
    static constexpr qint64 chunkBytes = qint64{64} * 1024;

    explicit LinuxArtworkLoader(Clock &clock, QObject *parent = nullptr);
    void load(const QUrl &url, Done done) override;

    // The address actually fetched: Spotify's open.spotify.com/image/ covers do not load, their
    // i.scdn.co/image/ twins do.
    static QUrl fetchAddress(const QUrl &reported);

    // The bytes of a local cover file, or none: see the class comment. Blocks; any thread.
    static std::optional<QByteArray> readLocalFile(const QString &path);
    // The image bytes a data: address carries, or none when it is no base64 image or too large.
    static std::optional<QByteArray> decodeDataUrl(const QUrl &url);

private:
    void loadHttp(const QUrl &url, Done done);
    // Runs `work` on a pool thread and hands its answer to `done` on this one.
    void loadOffThread(std::function<std::optional<QByteArray>()> work, Done done);

    Clock &m_clock;
    // Made for the first cover from the network: most runs fetch none.
    std::unique_ptr<QNetworkAccessManager> m_network;
};
