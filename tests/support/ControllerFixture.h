// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeMusicPorts.h"
#include "FakePasteboard.h"
#include "FakePlatform.h"
#include "FakeSoundPlayer.h"
#include "ManualClock.h"

#include "clipboard/ClipboardStore.h"
#include "model/Preferences.h"
#include "music/MusicController.h"
#include "notch/NotchController.h"
#include "shelf/FileShelfStore.h"
#include "tasks/FocusTimer.h"
#include "tasks/TodoStore.h"

#include <QSettings>
#include <QTemporaryDir>

// A complete object graph over fakes, in a temporary folder, for tests that need a controller.
struct ControllerFixture {
    // Members are built from the top down and destroyed in reverse, so the folder exists before
    // any path below is made from it and is removed only after the stores and settings are gone.
    QTemporaryDir dir;
    ManualClock clock;
    FakeScreens screens;
    FakeEventMonitors monitors;
    FakePanelHost panelHost;
    QSettings defaults{dir.filePath(QStringLiteral("Pellori.json")), Preferences::jsonFormat()};
    Preferences preferences{defaults};
    TodoStore store{dir.filePath(QStringLiteral("todos.json"))};
    FileShelfStore shelf{dir.filePath(QStringLiteral("shelf.json"))};
    // A test first reaches these fakes when music below is already built, with reportsChanges
    // still false.
    FakeMusicPorts musicPorts;
    MusicController music{clock, musicPorts.applications, musicPorts.scripts, musicPorts.artwork};
    FakePasteboard pasteboard;
    ClipboardStore clipboard{pasteboard, clock, dir.filePath(QStringLiteral("clipboard.json"))};
    FakeSoundPlayer sound;
    FocusTimer focusTimer{clock, sound};
    // Stays last: it is built from nearly everything above, and is destroyed first, while what it
    // was given still exists.
    NotchController controller{store, shelf, music, clipboard, focusTimer, preferences,
                               NotchController::Services{clock, screens, monitors, panelHost}};
};
