// SPDX-License-Identifier: GPL-3.0-or-later
// The anchor the program's memory is measured against: a bare Qt Quick window, drawn by the same
// software scene graph the program picks here. "modules" also loads the Qt Quick modules the
// program's views import, so the difference is the program's own. Prints "shown" once exposed.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    const bool modules = app.arguments().contains(QStringLiteral("modules"));
    QByteArray qml = "import QtQuick\nimport QtQuick.Window\n";
    if (modules)
        qml += "import QtQuick.Layouts\nimport QtQuick.Templates as T\n";
    qml += "Window { visible: true; width: 200; height: 32; color: \"black\"\n"
           "    Text { text: \"Anchor\"; color: \"white\" }\n"
           "    onFrameSwapped: { if (!shown) { shown = true; console.info(\"shown\") } }\n"
           "    property bool shown: false }\n";
    QQmlApplicationEngine engine;
    engine.loadData(qml);
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
