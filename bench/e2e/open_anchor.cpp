// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the card's open and close: a bare Qt Quick window of the open panel's size,
// borderless and blended like the panel, whose one rounded rectangle grows from the closed
// strip to the open card and back in the same time. It draws as the program does on a machine
// without a GPU (the software scene graph, threaded). "open" and "close" on standard input
// start the animations.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QSurfaceFormat>

#include <unistd.h>

namespace {

constexpr char kCard[] = R"(
import QtQuick
Item {
    function openCard() { closing.stop(); opening.start() }
    function closeCard() { opening.stop(); closing.start() }
    Rectangle {
        id: card
        anchors.horizontalCenter: parent.horizontalCenter
        width: 190
        height: 24
        radius: 26
        color: "black"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }
    ParallelAnimation {
        id: opening
        NumberAnimation { target: card; property: "width"; to: 560; duration: 220; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.9, 0.25, 1, 1, 1] }
        NumberAnimation { target: card; property: "height"; to: 174; duration: 220; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.9, 0.25, 1, 1, 1] }
    }
    ParallelAnimation {
        id: closing
        NumberAnimation { target: card; property: "width"; to: 190; duration: 220; easing.type: Easing.InQuad }
        NumberAnimation { target: card; property: "height"; to: 24; duration: 220; easing.type: Easing.InQuad }
    }
}
)";

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "threaded");
    QGuiApplication app(argc, argv);

    QQuickWindow window;
    window.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    QSurfaceFormat surface = window.format();
    surface.setAlphaBufferSize(8);
    window.setFormat(surface);
    window.setColor(Qt::transparent);
    const QRect screen = window.screen()->geometry();
    window.setGeometry(screen.x() + (screen.width() - 560) / 2, screen.y(), 560, 190);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kCard, QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root) {
        qWarning("%s", qPrintable(component.errorString()));
        return 1;
    }
    root->setParentItem(window.contentItem());
    root->setSize(window.size());
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        const QByteArray command = QByteArray(buffer, int(n)).trimmed();
        if (command.endsWith("open"))
            QMetaObject::invokeMethod(root, "openCard");
        else if (command.endsWith("close"))
            QMetaObject::invokeMethod(root, "closeCard");
    });
    return app.exec();
}
