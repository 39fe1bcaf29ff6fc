#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/PlatformChoice.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QtQml/qqmlextensionplugin.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(PelloriPlugin)

namespace {

int quitPipe[2] = {-1, -1};

void requestQuit(int)
{
    const char byte = 1;
    if (::write(quitPipe[1], &byte, 1) < 0) {
        // The pipe is full: a quit is on its way already.
    }
}

// A terminate request (logout, kill, Ctrl+C) ends the event loop as "Quit Pellori" does, so that
// the objects are torn down and the last clipboard save reaches the disk.
void quitOnTerminateRequests(QApplication &app)
{
    if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action {};
    action.sa_handler = requestQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> exitCode = CommandLine::handle(argc, argv))
        return *exitCode;
    if (!PlatformChoice::apply())
        return 1;
    QApplication app(argc, argv);
    // The tray host shows this as the item's title.
    QApplication::setApplicationName(QStringLiteral("Pellori"));
    // A tray utility: closing the settings window must not end the process.
    QApplication::setQuitOnLastWindowClosed(false);
    // A second start only brings up the first one's settings; it must not load or poll anything.
    SingleInstance instance(QStringLiteral(PELLORI_APP_ID));
    if (!instance.claim())
        return 0;
    quitOnTerminateRequests(app);
    AppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::activated, &delegate, &AppDelegate::applicationShouldHandleReopen);
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
