// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinuxSharingService.h"

#include <QCursor>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Takes a list of URLs and hands the plain files among them to another device over D-Bus, step by
// step as replies arrive. perform asks the first daemon for its devices and falls back to
// askGsConnect when that service is not on the bus. devicesFound then filters by plugin, while the
// GSConnect path goes straight to offer. offer sends to a lone device, or lets choose put up a
// menu whose pick leads to send. No state is kept between requests but the menu: the file list
// travels inside the reply callbacks. Results end in report.
const QString kService = QStringLiteral("org.kde.kdeconnect");
const QString kDaemonPath = QStringLiteral("/modules/kdeconnect");
const QString kDevicePathPrefix = QStringLiteral("/modules/kdeconnect/devices/");
const QString kSharePlugin = QStringLiteral("kdeconnect_share");
const QString kGsService = QStringLiteral("org.gnome.Shell.Extensions.GSConnect");
const QString kGsPath = QStringLiteral("/org/gnome/Shell/Extensions/GSConnect");
const QString kGsDevicePathPrefix = QStringLiteral("/org/gnome/Shell/Extensions/GSConnect/Device/");
const QString kGsDeviceInterface = QStringLiteral("org.gnome.Shell.Extensions.GSConnect.Device");

// A daemon busy with a transfer still answers well within this.
constexpr int defaultTimeoutMs = 5000;
// More than anyone pairs; a daemon that lists more gets no more calls.
constexpr qsizetype mostDevices = 32;

// The service defaults to the KDE Connect daemon, so calls meant for GSConnect must pass
// kGsService as well as their own path.
QDBusMessage methodCall(const QString &path, const QString &interface, const QString &method,
                        const QString &service = kService)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    // A click must not start the daemon: freshly up, it has not found any device yet.
    call.setAutoStartService(false);
    return call;
}

// The ids become object paths: anything else is no device of a daemon that behaves.
bool isDeviceId(const QString &id)
{
    // The slash is not in the set, so an id cannot add a level to the object path it is appended
    // to. The expression is static, hence compiled on the first call only.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]{1,128}$"));
    return valid.match(id).hasMatch();
}

// Tells an absent daemon from one that failed. With auto-start off, a call to a name nobody owns
// comes back as such an error. The second case is compared by name because QDBusError has no type
// for it.
bool isNoService(const QDBusError &error)
{
    return error.type() == QDBusError::ServiceUnknown
        || error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

QByteArray errorText(const QDBusError &error)
{
    // simplified() folds line breaks and runs of spaces, so an error stays on one debug line.
    return (error.name() + QStringLiteral(": ") + error.message()).toUtf8().simplified();
}

// The devices that are to answer, and those that did with the share plugin loaded.
struct Lookup {
    // Set to the number of devices asked and lowered by each answer, good or bad; the answer that
    // brings it to 0 carries the request on.
    qsizetype waiting = 0;
    QList<LinuxSharingService::Device> withShare;
    QStringList files;
};

} // namespace

LinuxSharingService::LinuxSharingService(QObject *parent)
    : LinuxSharingService(QDBusConnection::sessionBus(), defaultTimeoutMs, parent)
{
}

// The timeout holds for each call, not for the whole request. With 5000 ms, the device list and
// then the plugin questions, which run side by side, can take about 10 s before a menu shows. The
// debug variable is read here once, so setting it later has no effect.
LinuxSharingService::LinuxSharingService(const QDBusConnection &bus, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_timeoutMs(timeoutMs)
    , m_debug(qEnvironmentVariableIsSet("PELLORI_DEBUG"))
{
}

// The menu is created without a parent, so nothing else would delete it with the service. m_menu
// is null when no menu is up, and deleting null does nothing.
LinuxSharingService::~LinuxSharingService() { delete m_menu; }

void LinuxSharingService::perform(const QList<QUrl> &urls)
{
    // The share plugin sends files; a folder would arrive as a broken file.
    QStringList files;
    for (const QUrl &url : urls) {
        // A missing file fails isFile() too and is skipped. The URL goes out in its encoded form,
        // so a space in a name travels as %20.
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files << QString::fromUtf8(url.toEncoded());
    }
    // Nothing to send ends the request without a reported line.
    if (files.isEmpty())
        return;
    if (!m_bus.isConnected()) {
        report("share unavailable");
        return;
    }
    QDBusMessage call = methodCall(kDaemonPath, QStringLiteral("org.kde.kdeconnect.daemon"), QStringLiteral("deviceNames"));
    call << true << true; // reachable, paired
    // The watcher is a child of the service, so destroying the service drops the callback with it.
    // The callback holds its own copy of the files, as perform has long returned when it runs.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, files](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            const QDBusError error(reply);
            // Only an absent service leads to GSConnect. A daemon that is there but times out or
            // refuses ends the request here.
            if (isNoService(error))
                askGsConnect(files);
            else
                report("share failed: " + errorText(error));
            return;
        }
        QMap<QString, QString> names;
        const QVariant first = reply.arguments().value(0);
        // The signature is checked before the reply is unpacked, since the >> below reads it as a
        // map of strings whatever it holds.
        if (reply.signature() != QLatin1String("a{ss}") || !first.canConvert<QDBusArgument>()) {
            report("share failed: device list of type " + reply.signature().toUtf8());
            return;
        }
        first.value<QDBusArgument>() >> names;
        QList<Device> devices;
        // The map is ordered by id, so past the limit of 32 it is the highest ids that are left
        // out. A name may end up empty; choose then shows the id.
        for (auto it = names.cbegin(); it != names.cend(); ++it) {
            if (isDeviceId(it.key()) && devices.size() < mostDevices)
                devices.append({it.key(), it.value().simplified().left(200), Daemon::kdeConnect});
        }
        devicesFound(devices, files);
    });
}

// GNOME's implementation of the same protocol: its devices are objects under one manager.
void LinuxSharingService::askGsConnect(const QStringList &files)
{
    const QDBusMessage call = methodCall(kGsPath, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                         QStringLiteral("GetManagedObjects"), kGsService);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, files](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            const QDBusError error(reply);
            report(isNoService(error) ? QByteArray("share unavailable") : "share failed: " + errorText(error));
            return;
        }
        const QVariant first = reply.arguments().value(0);
        if (reply.signature() != QLatin1String("a{oa{sa{sv}}}") || !first.canConvert<QDBusArgument>()) {
            report("share failed: device list of type " + reply.signature().toUtf8());
            return;
        }
        // Object path, then interface name, then that interface's properties.
        QMap<QDBusObjectPath, QMap<QString, QVariantMap>> objects;
        first.value<QDBusArgument>() >> objects;
        QList<Device> devices;
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
            const QString path = it.key().path();
            const QVariantMap device = it.value().value(kGsDeviceInterface);
            const QString id = path.mid(kGsDevicePathPrefix.size());
            // Other objects of the manager are passed over here. A path below a device, such as
            // Device/abc/x, gives the id "abc/x", which its slash rules out.
            if (!path.startsWith(kGsDevicePathPrefix) || !isDeviceId(id) || devices.size() >= mostDevices)
                continue;
            // An object without the device interface yields an empty map, and a missing property
            // reads as false, so both count as not connected.
            if (device.value(QStringLiteral("Connected")).toBool() && device.value(QStringLiteral("Paired")).toBool())
                devices.append({id, device.value(QStringLiteral("Name")).toString().simplified().left(200), Daemon::gsConnect});
        }
        if (devices.isEmpty())
            report("share unavailable");
        else
            offer(devices, files);
    });
}

// Only the devices whose share plugin is loaded take files (the user may have turned it off).
void LinuxSharingService::devicesFound(const QList<Device> &devices, const QStringList &files)
{
    if (devices.isEmpty()) {
        report("share unavailable");
        return;
    }
    // Shared by the callbacks of this one request and freed with the last of them. A second
    // request gets its own, so their counts do not mix.
    auto lookup = std::make_shared<Lookup>();
    lookup->waiting = devices.size();
    lookup->files = files;
    for (const Device &device : devices) {
        QDBusMessage call = methodCall(kDevicePathPrefix + device.id, QStringLiteral("org.kde.kdeconnect.device"),
                                       QStringLiteral("hasPlugin"));
        call << kSharePlugin;
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, device, lookup](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            // A device that fails is reported but does not hold up the rest. With three devices
            // answering yes, error and no, waiting goes 2, 1, 0 and the one in withShare gets the
            // files without a menu.
            if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool())
                lookup->withShare.append(device);
            else if (reply.type() != QDBusMessage::ReplyMessage)
                report("share failed: " + errorText(QDBusError(reply)));
            if (--lookup->waiting > 0)
                return;
            if (lookup->withShare.isEmpty())
                report("share unavailable");
            else
                offer(lookup->withShare, lookup->files);
        });
    }
}

void LinuxSharingService::offer(QList<Device> devices, const QStringList &files)
{
    // Plugin answers arrive in no fixed order, so the list is sorted before it is shown.
    std::sort(devices.begin(), devices.end(), [](const Device &a, const Device &b) {
        return a.name.localeAwareCompare(b.name) < 0 || (a.name == b.name && a.id < b.id);
    });
    // Callers pass at least one device; an empty list would go to choose and give an empty menu.
    if (devices.size() == 1)
        send(devices.first(), files);
    else
        choose(devices, files);
}

void LinuxSharingService::choose(const QList<Device> &devices, const QStringList &files)
{
    // A new request replaces a menu still open from an earlier one, whose files are then not sent.
    delete m_menu;
    QStringList names;
    // Names go in the same order as devices, because the picked index is used directly on that
    // list.
    for (const Device &device : devices)
        names << (device.name.isEmpty() ? device.id : device.name);
    auto *menu = new PopupMenu(names);
    menu->setObjectName(QStringLiteral("shareMenu"));
    connect(menu, &PopupMenu::picked, this, [this, menu, devices, files](int index) {
        // Deleted later, not at once, because the menu is still emitting the signal that runs this
        // code.
        menu->deleteLater();
        send(devices.at(index), files);
    });
    connect(menu, &PopupMenu::dismissed, menu, &QObject::deleteLater);
    m_menu = menu;
    menu->popup(QCursor::pos());
    report("share menu devices=" + QByteArray::number(devices.size()));
    emit menuShown();
}

void LinuxSharingService::send(const Device &device, const QStringList &files)
{
    // Built now, so the callbacks need only this text and not the device or files. Two files to
    // device abc give "share sent files=2 device=abc".
    const QByteArray sent = "share sent files=" + QByteArray::number(files.size()) + " device=" + device.id.toUtf8();
    QList<QDBusMessage> calls;
    if (device.daemon == Daemon::kdeConnect) {
        QDBusMessage call = methodCall(kDevicePathPrefix + device.id + QStringLiteral("/share"),
                                       QStringLiteral("org.kde.kdeconnect.device.share"), QStringLiteral("shareUrls"));
        // The whole list is one argument, so any number of files makes a single call.
        call << files;
        calls << call;
    } else {
        // One action per file; its parameter is (uri, open afterwards).
        for (const QString &file : files) {
            QDBusMessage call = methodCall(kGsDevicePathPrefix + device.id, QStringLiteral("org.gtk.Actions"),
                                           QStringLiteral("Activate"), kGsService);
            // Marshalled by hand as a structure of string and boolean; the list around it is the
            // action's parameter array, and the empty map its platform data.
            QDBusArgument parameter;
            parameter.beginStructure();
            parameter << file << false;
            parameter.endStructure();
            call << QStringLiteral("shareFile") << QVariantList{QVariant::fromValue(parameter)} << QVariantMap();
            calls << call;
        }
    }
    // files is never empty here, so at least one call is made and the count does reach 0.
    auto left = std::make_shared<qsizetype>(calls.size());
    auto failure = std::make_shared<QByteArray>();
    for (const QDBusMessage &call : calls) {
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, sent, left, failure](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            // Only the first error is kept, and the request gives one line at the end. If the
            // second of three files fails, that error is reported in place of the sent line,
            // though the other two went through.
            if (w->isError() && failure->isEmpty())
                *failure = "share failed: " + errorText(w->error());
            if (--*left == 0)
                report(failure->isEmpty() ? sent : *failure);
        });
    }
}

void LinuxSharingService::report(const QByteArray &line)
{
    // The variable governs only the output to stderr; the signal below is emitted either way.
    if (m_debug) {
        const QByteArray out = line + '\n';
        std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
        std::fflush(stderr);
    }
    emit reported(line);
}
