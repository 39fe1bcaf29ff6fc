#pragma once

#include "platform/MusicScripts.h"
#include "platform/ScriptRunner.h"
#include "LinuxMprisPlayers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <optional>

// Runs the music controller's scripts against MPRIS players on the session bus. It knows the
// exact texts the controller builds and refuses every other text, so no text is ever interpreted.
// Of the players other than Spotify it asks the one that plays, else the one paused last.
class LinuxScriptRunner : public ScriptRunner
{
public:
    explicit LinuxScriptRunner(const LinuxMprisPlayers &players);
    ScriptResult run(const QString &source) override;

private:
    struct Script {
        QString bundleIdentifier;
        bool isSpotify = false;
        // None for a status script.
        std::optional<MusicScripts::Command> command;
        int times = 1;
    };

    ScriptResult status(const QDBusMessage &reply, const QString &busName, const Script &script);
    ScriptResult command(const QString &busName, const Script &script);
    // Reads every other player at once (hung ones cost one timeout together) and picks one.
    QString chooseOther(const QStringList &names, QHash<QString, QDBusMessage> *replies = nullptr);

    const LinuxMprisPlayers &m_players;
    QDBusConnection m_connection;
    QHash<QString, Script> m_scripts;
    // What the other players said when last asked, and the one chosen then.
    QHash<QString, LinuxMprisPlayers::Candidate> m_seen;
    quint64 m_ticks = 0;
    QString m_chosen;
};
