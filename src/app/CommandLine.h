// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

// The program's few command-line options, answered before anything touches the display or a file.
namespace CommandLine {

// Prints the help or the version, or an error for an argument the program does not take, and
// returns the exit code; returns nothing when the program should start.
std::optional<int> handle(int argc, char **argv);

} // namespace CommandLine
