// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppDelegate.h"

#include "app/StatusItem.h"

#include "clipboard/ClipboardStore.h"
#include "model/Preferences.h"
#include "music/MusicController.h"
#include "notch/NotchController.h"
#include "platform/QtClock.h"
#include "platform/linux/DataControlPasteboard.h"
#include "platform/linux/LayerShellPanelHost.h"
#include "platform/linux/LinuxArtworkLoader.h"
#include "platform/linux/LinuxEventMonitors.h"
#include "platform/linux/LinuxLoginItem.h"
#include "platform/linux/LinuxMprisPlayers.h"
#include "platform/linux/LinuxPanelHost.h"
#include "platform/linux/LinuxPasteboard.h"
#include "platform/linux/LinuxRunningApplications.h"
#include "platform/linux/LinuxScreens.h"
#include "platform/linux/LinuxScriptRunner.h"
#include "platform/linux/LinuxSharingService.h"
#include "platform/linux/LinuxSoundPlayer.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/X11EventThrottle.h"
#include "shelf/FileShelfStore.h"
#include "tasks/FocusTimer.h"
#include "tasks/TodoStore.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>

#include <cstdlib>

namespace {

// On Wayland the compositor's data control sees every copy; Qt's clipboard there sees only
// those made while one of our windows has the keyboard.
std::unique_ptr<Pasteboard> makePasteboard()
{
    // The platform name is known only once the QGuiApplication exists, so an AppDelegate must be
    // made after it.
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return std::make_unique<LinuxPasteboard>();
    // A null result means no data control, and the function goes on to Qt's clipboard.
    if (std::unique_ptr<DataControlPasteboard> pasteboard = DataControlPasteboard::connect())
        return pasteboard;
    if (std::getenv("PELLORI_DEBUG"))
        qDebug("clipboard: the compositor offers no data control; the history records only what is copied "
               "while Pellori has the keyboard");
    return std::make_unique<LinuxPasteboard>();
}

} // namespace

// Initialisation follows the order of declaration in the header, whatever the order here, and many
// of these objects take references to earlier ones: moving a member there can hand out one not yet
// built. The running applications and the script runner share a single LinuxMprisPlayers. The
// screens, monitors, panel host, controller and tray icon stay null until
// applicationDidFinishLaunching().
AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
    , m_clock(std::make_unique<QtClock>())
    , m_defaults(Preferences::standardDefaults())
    , m_preferences(std::make_unique<Preferences>(*m_defaults))
    , m_todos(std::make_unique<TodoStore>())
    , m_workspace(std::make_unique<LinuxWorkspace>())
    , m_sharing(std::make_unique<LinuxSharingService>())
    , m_shelf(std::make_unique<FileShelfStore>(QString(), m_workspace.get(), m_sharing.get()))
    , m_mprisPlayers(std::make_unique<LinuxMprisPlayers>())
    , m_runningApplications(std::make_unique<LinuxRunningApplications>(*m_mprisPlayers))
    , m_scriptRunner(std::make_unique<LinuxScriptRunner>(*m_mprisPlayers))
    , m_artworkLoader(std::make_unique<LinuxArtworkLoader>(*m_clock))
    , m_music(std::make_unique<MusicController>(*m_clock, *m_runningApplications, *m_scriptRunner, *m_artworkLoader))
    , m_pasteboard(makePasteboard())
    , m_clipboard(std::make_unique<ClipboardStore>(*m_pasteboard, *m_clock))
    , m_sound(std::make_unique<LinuxSoundPlayer>())
    , m_focusTimer(std::make_unique<FocusTimer>(*m_clock, *m_sound))
    , m_loginItem(std::make_unique<LinuxLoginItem>(QStringLiteral(PELLORI_APP_ID ".desktop"),
                                                   QCoreApplication::applicationFilePath(),
                                                   QStringLiteral(PELLORI_APP_ID)))
    , m_settingsWindow(m_loginItem.get())
{
}

// The controller goes first: its tear-down removes the monitors it installed.
AppDelegate::~AppDelegate() { m_notch.reset(); }

// The second half of construction. The platform services come first because the controller is
// given references to them, and the controller is complete before start() is called.
void AppDelegate::applicationDidFinishLaunching()
{
    m_x11Throttle = std::make_unique<X11EventThrottle>();
    m_screens = std::make_unique<LinuxScreens>();
    m_monitors = std::make_unique<LinuxEventMonitors>();
    // The choice is made once, here; the controller knows only the PanelHost interface and works
    // the same with either.
    if (LayerShellPanelHost::isAvailable())
        m_panelHost = std::make_unique<LayerShellPanelHost>();
    else
        m_panelHost = std::make_unique<LinuxPanelHost>();
    m_notch = std::make_unique<NotchController>(
        *m_todos, *m_shelf, *m_music, *m_clipboard, *m_focusTimer, *m_preferences,
        NotchController::Services{*m_clock, *m_screens, *m_monitors, *m_panelHost});
    m_notch->start();
    installStatusItem();
    // Connected last, so a screen change reaches the controller only after it has started.
    connect(m_screens.get(), &Screens::parametersChanged, this, &AppDelegate::screensChanged);
}

void AppDelegate::installStatusItem()
{
    // Needs m_monitors, so it cannot run before the services are made. The icon is declared last
    // and is destroyed before the monitors its signal is connected to.
    m_statusItem = std::make_unique<StatusItem>();
    connect(m_statusItem.get(), &StatusItem::openSettings, this, &AppDelegate::openSettings);
    // A click on the icon in a panel's tray is no click in another application.
    m_monitors->setHoldsPanelPresses(true);
    connect(m_statusItem.get(), &StatusItem::clicked, m_monitors.get(), &LinuxEventMonitors::claimHeldPresses);
}

void AppDelegate::screensChanged()
{
    // The destructor resets m_notch while m_screens is still alive and connected, so a change
    // reported during or after that finds null here and is ignored.
    if (m_notch)
        m_notch->refreshGeometry();
}

// The tray icon and a second start of the program both end here, so they share one settings
// window.
void AppDelegate::openSettings() { m_settingsWindow.show(*m_preferences); }

void AppDelegate::applicationShouldHandleReopen() { openSettings(); }
