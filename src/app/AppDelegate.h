// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SettingsWindow.h"

#include <QObject>
#include <memory>

class QSettings;
class QtClock;
class Preferences;
class TodoStore;
class LinuxWorkspace;
class LinuxSharingService;
class FileShelfStore;
class LinuxMprisPlayers;
class LinuxRunningApplications;
class LinuxScriptRunner;
class LinuxArtworkLoader;
class MusicController;
class Pasteboard;
class ClipboardStore;
class LinuxSoundPlayer;
class FocusTimer;
class X11EventThrottle;
class LinuxScreens;
class LinuxEventMonitors;
class PanelHost;
class NotchController;
class StatusItem;
class LinuxLoginItem;

// Builds every object of the program once, in a fixed order, and owns them for the whole run.
// Members are declared in construction order; each outlives the ones after it that use it.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Starts the controller (panel, monitors, polling), installs the tray icon and follows screen changes.
    void applicationDidFinishLaunching();
    // Another start of the program asked for this one: shows the settings window.
    void applicationShouldHandleReopen();

private:
    void installStatusItem();
    void screensChanged();
    void openSettings();

    std::unique_ptr<QtClock> m_clock;
    std::unique_ptr<QSettings> m_defaults;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<TodoStore> m_todos;
    std::unique_ptr<LinuxWorkspace> m_workspace;
    std::unique_ptr<LinuxSharingService> m_sharing;
    std::unique_ptr<FileShelfStore> m_shelf;
    std::unique_ptr<LinuxMprisPlayers> m_mprisPlayers;
    std::unique_ptr<LinuxRunningApplications> m_runningApplications;
    std::unique_ptr<LinuxScriptRunner> m_scriptRunner;
    std::unique_ptr<LinuxArtworkLoader> m_artworkLoader;
    std::unique_ptr<MusicController> m_music;
    std::unique_ptr<Pasteboard> m_pasteboard;
    std::unique_ptr<ClipboardStore> m_clipboard;
    std::unique_ptr<LinuxSoundPlayer> m_sound;
    std::unique_ptr<FocusTimer> m_focusTimer;
    std::unique_ptr<LinuxLoginItem> m_loginItem;
    SettingsWindow m_settingsWindow; // the window itself comes with the first show

    std::unique_ptr<X11EventThrottle> m_x11Throttle;
    std::unique_ptr<LinuxScreens> m_screens;
    std::unique_ptr<LinuxEventMonitors> m_monitors;
    std::unique_ptr<PanelHost> m_panelHost;
    std::unique_ptr<NotchController> m_notch;
    std::unique_ptr<StatusItem> m_statusItem;
};
