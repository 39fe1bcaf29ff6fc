// SPDX-License-Identifier: GPL-3.0-or-later
#include "MusicScripts.h"

#include <QStringList>

namespace MusicScripts {

// Builds the AppleScript texts that query and steer the two players. rawValue supplies the
// application name that both script builders insert, and sourceFromRaw inverts it by searching
// allSources. The builders branch on the source where the players' vocabularies differ, and
// repeatCount decides how often a command's line appears.
QString rawValue(Source source)
{
    switch (source) {
    case Source::spotify:
        return QStringLiteral("Spotify");
    case Source::appleMusic:
        return QStringLiteral("Music");
    }
    return {};
}

std::optional<Source> sourceFromRaw(const QString &raw)
{
    for (Source source : allSources) {
        if (rawValue(source) == raw)
            return source;
    }
    return std::nullopt;
}

QString bundleIdentifier(Source source)
{
    switch (source) {
    case Source::spotify:
        return QStringLiteral("com.spotify.client");
    case Source::appleMusic:
        return QStringLiteral("com.apple.Music");
    }
    return {};
}

int repeatCount(Source source, Command command)
{
    // Once only restarts the current track in Spotify.
    return source == Source::spotify && command == Command::previous ? 2 : 1;
}

QString statusScript(Source source)
{
    const QString name = rawValue(source);
    const bool spotify = source == Source::spotify;
    // The result is one line of seven tab-separated fields: state, title, artist, artwork,
    // position, duration, shuffle. Music fills the artwork field with an empty literal, so the
    // later fields keep their places. Duration is passed on unconverted. The outer running test
    // matters because a bare tell would launch the player.
    return QStringLiteral("if application \"") + name + QStringLiteral("\" is running then\n\ttell application \"")
        + name
        + QStringLiteral("\"\n\t\tif player state is stopped then return \"\"\n\t\treturn (player state as text) & tab & "
                         "(name of current track) & tab & (artist of current track) & tab & ")
        + (spotify ? QStringLiteral("(artwork url of current track)") : QStringLiteral("\"\""))
        + QStringLiteral(" & tab & ((player position) as text) & tab & ((duration of current track) as text) & tab & (")
        + (spotify ? QStringLiteral("(shuffling)") : QStringLiteral("(shuffle enabled)"))
        + QStringLiteral(" as text)\n\tend tell\nend if");
}

QString commandScript(Source source, Command command)
{
    const bool spotify = source == Source::spotify;
    QString line;
    switch (command) {
    case Command::playPause:
        line = QStringLiteral("playpause");
        break;
    case Command::next:
        line = QStringLiteral("next track");
        break;
    case Command::previous:
        line = QStringLiteral("previous track");
        break;
    case Command::toggleShuffle:
        line = spotify ? QStringLiteral("set shuffling to not shuffling")
                       : QStringLiteral("set shuffle enabled to not shuffle enabled");
        break;
    }
    // The line is repeated inside one tell block, so Spotify's previous becomes two "previous
    // track" lines in a single script, while every other combination yields one.
    const QString text = QStringList(repeatCount(source, command), line).join(QStringLiteral("\n\t\t"));
    const QString name = rawValue(source);
    return QStringLiteral("if application \"") + name + QStringLiteral("\" is running then\n\ttell application \"")
        + name + QStringLiteral("\"\n\t\t") + text + QStringLiteral("\n\tend tell\nend if");
}

} // namespace MusicScripts
