#pragma once

#include "platform/ScriptRunner.h"

#include <QDBusConnection>
#include <QHash>

// Runs the music controller's scripts against MPRIS players on the session bus. It knows the
// exact texts the controller builds and refuses every other text, so no text is ever interpreted.
class LinuxScriptRunner : public ScriptRunner
{
public:
    explicit LinuxScriptRunner(const QDBusConnection &connection = QDBusConnection::sessionBus());
    ScriptResult run(const QString &source) override;

private:
    enum class Kind { status, playPause, next, previous, toggleShuffle };
    struct Script {
        QString bundleIdentifier;
        bool isSpotify = false;
        Kind kind = Kind::status;
        int times = 1;
    };

    ScriptResult status(const QString &busName, const Script &script);
    ScriptResult command(const QString &busName, const Script &script);

    QDBusConnection m_connection;
    QHash<QString, Script> m_scripts;
};
