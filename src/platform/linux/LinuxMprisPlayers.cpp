#include "LinuxMprisPlayers.h"

#include <QDBusMessage>
#include <QStringList>

namespace {

const QString prefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString spotifyName = QStringLiteral("org.mpris.MediaPlayer2.spotify");

QDBusMessage callBus(const QDBusConnection &connection, const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    message.setArguments(arguments);
    return connection.call(message, QDBus::Block, LinuxMprisPlayers::callTimeoutMs);
}

} // namespace

QString LinuxMprisPlayers::busName(const QDBusConnection &connection, const QString &bundleIdentifier)
{
    if (!connection.isConnected())
        return {};
    if (bundleIdentifier == QLatin1String("com.spotify.client")) {
        const QDBusMessage reply = callBus(connection, QStringLiteral("NameHasOwner"), {spotifyName});
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().first().toBool())
            return spotifyName;
        return {};
    }
    if (bundleIdentifier == QLatin1String("com.apple.Music")) {
        const QDBusMessage reply = callBus(connection, QStringLiteral("ListNames"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        QStringList players;
        for (const QString &name : reply.arguments().first().toStringList()) {
            if (name.startsWith(prefix) && name.size() > prefix.size() && name != spotifyName)
                players.append(name);
        }
        // The bus lists names in no particular order; sorted, the choice stays put between polls.
        players.sort();
        return players.value(0);
    }
    return {};
}
