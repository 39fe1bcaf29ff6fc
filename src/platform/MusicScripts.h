// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// The scripts the music controller hands to the script runner: the players they address, the
// commands they carry and their exact texts. Both sides build them from here, so a runner needs
// no feature code to recognise them.
namespace MusicScripts {

// The players, in the order they are examined. The raw value is the name used in the scripts.
enum class Source { spotify, appleMusic };
inline constexpr Source allSources[] = {Source::spotify, Source::appleMusic};
QString rawValue(Source source);
std::optional<Source> sourceFromRaw(const QString &raw);
QString bundleIdentifier(Source source);

enum class Command { playPause, next, previous, toggleShuffle };
inline constexpr Command allCommands[] = {Command::playPause, Command::next, Command::previous,
                                          Command::toggleShuffle};
// How many times a command's line is said in its script.
int repeatCount(Source source, Command command);

// The only texts ever given to the script runner; the Linux runner recognises exactly these.
QString statusScript(Source source);
QString commandScript(Source source, Command command);

} // namespace MusicScripts
