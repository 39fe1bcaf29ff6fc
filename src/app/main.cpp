// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/GraphicsBackend.h"
#include "platform/linux/PlatformChoice.h"
#include "platform/QtClock.h"
#include "platform/linux/SingleInstance.h"
#include "app/TerminateRequests.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PelloriPlugin)

int main(int argc, char *argv[])
{
    if (const std::optional<int> exitCode = CommandLine::handle(argc, argv))
        return *exitCode;
    if (!PlatformChoice::apply())
        return 1;
    QApplication app(argc, argv);
    GraphicsBackend::answerProbe();
    // The tray host shows this as the item's title.
    QApplication::setApplicationName(QStringLiteral("Pellori"));
    // A tray utility: closing the settings window must not end the process.
    QApplication::setQuitOnLastWindowClosed(false);
    // A second start only brings up the first one's settings; it must not load or poll anything.
    QtClock instanceClock;
    SingleInstance instance(instanceClock, QStringLiteral(PELLORI_APP_ID));
    if (!instance.claim())
        return 0;
    // Before the first window; a second start, which shows none, never pays for the probe.
    GraphicsBackend::choose();
    TerminateRequests::quitOnSignals(app);
    AppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::activated, &delegate, &AppDelegate::applicationShouldHandleReopen);
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
