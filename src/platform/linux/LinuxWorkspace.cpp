// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinuxWorkspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace {
// Long enough for a file manager that D-Bus has to start first.
constexpr int showItemsTimeoutMs = 10000;
}

LinuxWorkspace::LinuxWorkspace(QObject *parent) : QObject(parent) {}

void LinuxWorkspace::activateFileViewerSelecting(const QUrl &url)
{
    if (!url.isLocalFile())
        return;
    // Without the trailing slash a folder is selected in its parent rather than opened.
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QUrl item = QUrl::fromLocalFile(path);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(item);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1(item.toEncoded())} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, showItemsTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [item](QDBusPendingCallWatcher *w) {
        if (w->isError())
            openContainingFolder(item);
        w->deleteLater();
    });
}

void LinuxWorkspace::openContainingFolder(const QUrl &url)
{
    // QDesktopServices hands the URL to xdg-open as an argument, never to a shell.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath()));
}
