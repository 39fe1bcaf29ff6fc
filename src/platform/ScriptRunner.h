// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// What one script gave back: its text result, or none; and an error description when it failed.
struct ScriptResult {
    std::optional<QString> text;
    std::optional<QString> error;
};

// Runs the music player scripts. Called on the music controller's worker thread, one text at a time;
// a call may block, but never for long.
class ScriptRunner
{
public:
    virtual ~ScriptRunner() = default;
    virtual ScriptResult run(const QString &source) = 0;
};
