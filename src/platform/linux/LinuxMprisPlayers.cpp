// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinuxMprisPlayers.h"

#include <QDBusMessage>
#include <QMutexLocker>

namespace {

// The final dot matters: the size check in isPlayerName() turns away a name with nothing after it.
const QString prefix = QStringLiteral("org.mpris.MediaPlayer2.");

bool isPlayerName(const QString &name) { return name.startsWith(prefix) && name.size() > prefix.size(); }

} // namespace

const QString LinuxMprisPlayers::spotifyName = QStringLiteral("org.mpris.MediaPlayer2.spotify");

LinuxMprisPlayers::LinuxMprisPlayers(const QDBusConnection &connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    // A trailing * becomes an arg0namespace match (the name before it, without the dot), so the bus
    // wakes us for the players' names only.
    , m_watcher(QStringLiteral("org.mpris.MediaPlayer2*"), connection, QDBusServiceWatcher::WatchForOwnerChange)
{
    // Connected before the names are listed, so a player that starts in between is reported by one
    // way or the other.
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &LinuxMprisPlayers::ownerChanged);
    if (!m_connection.isConnected())
        return;
    // Once, for the players that were there before the watch began.
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("ListNames"));
    // On an error or a timeout the list starts empty and fills only from later owner changes.
    const QDBusMessage reply = m_connection.call(message, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    QStringList names;
    for (const QString &name : reply.arguments().first().toStringList()) {
        if (isPlayerName(name))
            names.append(name);
    }
    names.sort();
    QMutexLocker lock(&m_mutex);
    // Merged rather than assigned, so a name that is already in the list is not entered twice.
    for (const QString &name : names) {
        if (!m_names.contains(name))
            m_names.append(name);
    }
    m_names.sort();
}

void LinuxMprisPlayers::ownerChanged(const QString &name, const QString &, const QString &newOwner)
{
    if (!isPlayerName(name))
        return;
    {
        QMutexLocker lock(&m_mutex);
        // Removing first handles all three cases alike: a new name is added once, a name passed to
        // another owner keeps a single entry, and one with an empty new owner is gone.
        m_names.removeAll(name);
        if (!newOwner.isEmpty()) {
            m_names.append(name);
            m_names.sort();
        }
    }
    // Emitted after the lock is released: a directly connected slot may call hasSpotify() or
    // others(), which would deadlock on this non-recursive mutex.
    emit playersChanged();
}

bool LinuxMprisPlayers::hasSpotify() const
{
    QMutexLocker lock(&m_mutex);
    // An exact match, so a longer name that merely begins with this one counts among others().
    return m_names.contains(spotifyName);
}

QStringList LinuxMprisPlayers::others() const
{
    QMutexLocker lock(&m_mutex);
    // Filtering a copy leaves the shared list whole, and removal keeps its sorted order.
    QStringList names = m_names;
    names.removeAll(spotifyName);
    return names;
}

bool LinuxMprisPlayers::isRunning(const QString &bundleIdentifier) const
{
    if (bundleIdentifier == QLatin1String("com.spotify.client"))
        return hasSpotify();
    if (bundleIdentifier == QLatin1String("com.apple.Music"))
        return !others().isEmpty();
    return false;
}

QString LinuxMprisPlayers::choose(const QList<Candidate> &candidates, const QString &previous)
{
    const Candidate *best = nullptr;
    auto rank = [](const Candidate &c) {
        return c.playbackStatus == QLatin1String("Playing") ? 2 : c.playbackStatus == QLatin1String("Paused") ? 1 : 0;
    };
    auto better = [&](const Candidate &c) {
        // A higher rank wins outright, whatever was chosen before: a playing candidate beats a
        // paused `previous`.
        if (!best || rank(c) != rank(*best))
            return !best || rank(c) > rank(*best);
        // Between two paused ones the later tick wins even over `previous`: with ticks 5 and 9,
        // the second is taken. An unknown 0 loses to any known tick.
        if (rank(c) == 1 && c.pausedAt != best->pausedAt)
            return c.pausedAt > best->pausedAt;
        // On a full tie the current best stays unless this one is `previous`. With two playing,
        // the first is kept if neither was chosen before.
        return c.name == previous;
    };
    for (const Candidate &candidate : candidates) {
        if (better(candidate))
            best = &candidate;
    }
    // Without candidates the result is an empty name.
    return best ? best->name : QString();
}
