// SPDX-License-Identifier: GPL-3.0-or-later
#include "RendererKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace {

// Size and change time: a driver update replaces the file.
QByteArray stamp(const QString &path)
{
    // QFileInfo follows links, so a library's link is stamped by its target: 2048 bytes changed
    // one second after the epoch give "2048@1000". A missing file or a dangling link gives "-",
    // and installing it later changes the key.
    const QFileInfo info(path);
    if (!info.exists())
        return "-";
    return QByteArray::number(info.size()) + '@'
        + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
}

QByteArray firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "-";
    // Trimmed of its newline, so the value fits inside one line of the key; the limit bounds what
    // an unexpected file can add.
    return file.readLine(256).trimmed();
}

QByteArray xcbDisplay()
{
    // Null without an application or away from X11; the key then says "xcb ?" in place of the
    // server.
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return "xcb ?";
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // The vendor string in the setup data has no terminating zero, so its length must be passed.
    QByteArray line = "xcb " + QByteArray(xcb_setup_vendor(setup), xcb_setup_vendor_length(setup)) + ' '
        + QByteArray::number(setup->release_number);
    // Xvfb and a remote display offer no DRI3, and Mesa then renders on the CPU.
    const char *names[] = {"GLX", "DRI3"};
    xcb_query_extension_cookie_t cookies[2];
    // Both requests go out before either reply is awaited, which makes them share one round trip.
    for (int i = 0; i < 2; ++i)
        cookies[i] = xcb_query_extension(connection, uint16_t(qstrlen(names[i])), names[i]);
    for (int i = 0; i < 2; ++i) {
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(connection, cookies[i], nullptr);
        // The server also replies for an extension it lacks, so `present` decides; a failed
        // request counts as absent.
        line += ' ' + QByteArray(names[i]) + '=' + (reply && reply->present ? '1' : '0');
        free(reply);
    }
    return line;
}

} // namespace

// Builds the key one line per item, in a fixed order, so that equal machines give equal text.
// `libraryFolder` loses its first slash to be looked up under `root`: "/usr/lib" under "/tmp/x" is
// "/tmp/x/usr/lib".
QByteArray RendererKey::fromFiles(const QString &root, const QString &libraryFolder)
{
    const QDir top(root);
    QByteArray key;
    // The GPUs: each card's vendor, device and driver.
    const QDir drm(top.filePath(QStringLiteral("sys/class/drm")));
    // Sorted by name, since the order a folder is read in is not fixed.
    for (const QString &card : drm.entryList({QStringLiteral("card*")}, QDir::AllEntries | QDir::System, QDir::Name)) {
        if (card.contains(QLatin1Char('-')))
            continue; // a connector, not a card
        const QString device = drm.filePath(card + QStringLiteral("/device"));
        // The driver's name is the last part of its link's target: ".../drivers/abc" gives "abc",
        // and no link gives an empty name.
        key += "gpu " + card.toUtf8() + ' ' + firstLine(device + QStringLiteral("/vendor")) + ' '
            + firstLine(device + QStringLiteral("/device")) + ' '
            + QFileInfo(QFileInfo(device + QStringLiteral("/driver")).symLinkTarget()).fileName().toUtf8() + '\n';
    }
    const QDir dri(top.filePath(QStringLiteral("dev/dri")));
    // QDir::System is needed to list device nodes, which are neither plain files nor folders.
    key += "nodes " + dri.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name).join(QLatin1Char(' ')).toUtf8() + '\n';
    // The GL stack: the vendor libraries glvnd may load and Mesa's drivers.
    const QDir lib(top.filePath(QDir(libraryFolder).path().mid(1)));
    // Absent libraries get a line too, ending in "-".
    for (const char *name : {"libGLX_mesa.so.0", "libEGL_mesa.so.0", "libGLX_nvidia.so.0", "libEGL_nvidia.so.0",
                             "dri/swrast_dri.so", "dri/iris_dri.so", "dri/radeonsi_dri.so", "dri/nouveau_dri.so"})
        key += "lib " + QByteArray(name) + ' ' + stamp(lib.filePath(QLatin1String(name))) + '\n';
    // A folder's change time moves when an entry is added, removed or renamed in it.
    for (const char *folder : {"usr/share/glvnd/egl_vendor.d", "etc/glvnd/egl_vendor.d"})
        key += "vendors " + QByteArray(folder) + ' ' + stamp(top.filePath(QLatin1String(folder))) + '\n';
    return key;
}

QByteArray RendererKey::current()
{
    QByteArray key = "qt " + QByteArray(qVersion()) + '\n';
    // Empty until a QGuiApplication exists, so the key describes the display only after that.
    const QString platform = QGuiApplication::platformName();
    key += "display " + (platform == QLatin1String("xcb") ? xcbDisplay() : platform.toUtf8()) + '\n';
    for (const char *name : {"LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE",
                             "__GLX_VENDOR_LIBRARY_NAME", "__EGL_VENDOR_LIBRARY_FILENAMES", "QT_XCB_GL_INTEGRATION",
                             "QT_OPENGL", "DRI_PRIME"}) {
        // Set but empty differs from unset: the first adds a line ending in "=", the second none.
        if (qEnvironmentVariableIsSet(name))
            key += "env " + QByteArray(name) + '=' + qgetenv(name) + '\n';
    }
    return key + fromFiles(QStringLiteral("/"), QLibraryInfo::path(QLibraryInfo::LibrariesPath));
}
