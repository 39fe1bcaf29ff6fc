#include "app/AppDelegate.h"
#include "app/GraphicsBackend.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(PelloriPlugin)

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    GraphicsBackend::choose();
    // The tray host shows this as the item's title.
    QApplication::setApplicationName(QStringLiteral("Pellori"));
    // A tray utility: closing the settings window must not end the process.
    QApplication::setQuitOnLastWindowClosed(false);
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
