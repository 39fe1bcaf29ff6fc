// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/StatusItem.h"
#include "app/CommandLine.h"
#include "app/GraphicsBackend.h"
#include "platform/linux/PlatformChoice.h"
#include "platform/QtClock.h"
#include "platform/linux/SingleInstance.h"
#include "app/TerminateRequests.h"

#include <QApplication>
#include <QFontDatabase>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

#include <thread>

Q_IMPORT_QML_PLUGIN(PelloriPlugin)

int main(int argc, char *argv[])
{
    if (const std::optional<int> exitCode = CommandLine::handle(argc, argv))
        return *exitCode;
    if (!PlatformChoice::apply())
        return 1;
    // Widgets only for Qt's own tray icon, which an XEmbed tray needs; the platform's tray, where
    // a StatusNotifierItem host runs, and every window of ours do without.
    const std::unique_ptr<QGuiApplication> application = StatusItem::platformTrayExpected()
        ? std::make_unique<QGuiApplication>(argc, argv)
        : std::make_unique<QApplication>(argc, argv);
    QGuiApplication &app = *application;
    GraphicsBackend::answerProbe();
    // The tray host shows this as the item's title.
    QGuiApplication::setApplicationName(QStringLiteral("Pellori"));
    // A tray utility: closing the settings window must not end the process.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // A second start only brings up the first one's settings; it must not load or poll anything.
    QtClock instanceClock;
    SingleInstance instance(instanceClock, QStringLiteral(PELLORI_APP_ID));
    if (!instance.claim())
        return 0;
    // Before the first window; a second start, which shows none, never pays for the probe.
    GraphicsBackend::choose();
    TerminateRequests::quitOnSignals(app);
    // The card's first text reads the whole font configuration, a few milliseconds in one piece;
    // read here, alongside the strip's start, it holds up nothing when the card is built after
    // the first frame. Joined before the application goes.
    const std::jthread fonts([] { QFontDatabase::families(); });
    AppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::activated, &delegate, &AppDelegate::applicationShouldHandleReopen);
    delegate.applicationDidFinishLaunching();
    return QGuiApplication::exec();
}
