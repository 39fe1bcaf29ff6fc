// SPDX-License-Identifier: GPL-3.0-or-later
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
// A player's texts are one line each and bounded before they are joined into the reply, so no
// value can shift the reply's fields or carry a player's megabytes into the program.
class LinuxScriptRunner : public ScriptRunner
{
public:
    // Title and artist: at most this many UTF-16 units, cut where a character ends.
    static constexpr qsizetype maximumTextLength = 4096;
    // A cover address longer than this is dropped; a cut address would name something else.
    // data: addresses carry the image itself and may be longer.
    static constexpr qsizetype maximumUrlLength = qsizetype{16} * 1024;
    static constexpr qsizetype maximumDataUrlLength = qsizetype{2} * 1024 * 1024;
    // No status reply is longer: two texts, one address and four short fields with their tabs.
    static constexpr qsizetype maximumReplyLength = 2 * maximumTextLength + maximumDataUrlLength + 256;

    // One line of at most `maximumTextLength` units: control characters and line or paragraph
    // separators become spaces.
    static QString oneLine(QStringView text);
    // The address as it is, or nothing when it is too long or holds a control character.
    static QString boundedUrl(const QString &url);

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
