// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

// The MPRIS players on the session bus. Follows the bus's name-owner changes, so asking whether a
// player runs costs no round trip; read from any thread.
class LinuxMprisPlayers : public QObject
{
    Q_OBJECT
public:
    // Every call to the bus or to a player waits at most this long, so a hung player stalls nothing.
    static constexpr int callTimeoutMs = 1000;
    static const QString spotifyName;

    explicit LinuxMprisPlayers(const QDBusConnection &connection = QDBusConnection::sessionBus(),
                               QObject *parent = nullptr);

    QDBusConnection connection() const { return m_connection; }
    bool hasSpotify() const;
    // The players other than Spotify, sorted by bus name.
    QStringList others() const;
    // "com.spotify.client" runs while org.mpris.MediaPlayer2.spotify is on the bus, "com.apple.Music"
    // while any other player is.
    bool isRunning(const QString &bundleIdentifier) const;

    // What is known of one of the other players for choosing the one that stands for "com.apple.Music".
    struct Candidate {
        QString name;
        QString playbackStatus; // "Playing", "Paused", "Stopped", or empty when it did not answer
        quint64 pausedAt = 0;   // when it was seen to pause, in ticks of any rising count; 0 unknown
    };
    // The playing one, else the one paused most recently, else the first; `previous` wins ties, so
    // the choice holds still while nothing changes. `candidates` are sorted by name.
    static QString choose(const QList<Candidate> &candidates, const QString &previous);

signals:
    // A player came onto the bus or left it (on the thread this object lives in).
    void playersChanged();

private:
    void ownerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

    QDBusConnection m_connection;
    QDBusServiceWatcher m_watcher;
    mutable QMutex m_mutex;
    QStringList m_names; // sorted
};
