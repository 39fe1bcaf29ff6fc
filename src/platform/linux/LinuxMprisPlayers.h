#pragma once

#include <QDBusConnection>
#include <QString>

// Where the music players' bundle identifiers are found on the session bus (MPRIS).
namespace LinuxMprisPlayers {

// Every call to the bus or to a player waits at most this long, so a hung player stalls nothing.
constexpr int callTimeoutMs = 1000;

// The bus name that stands for the application, or empty when it is not running:
// "com.spotify.client" is org.mpris.MediaPlayer2.spotify, "com.apple.Music" the first other player.
QString busName(const QDBusConnection &connection, const QString &bundleIdentifier);

} // namespace LinuxMprisPlayers
