// SPDX-License-Identifier: GPL-3.0-or-later
// The sharing service against a KDE Connect daemon of the test's own on a private bus, which
// answers as the real one does (or does not answer), and the menu of devices on a real X server.
#include "FakeKdeConnect.h"
#include "desktop/Desktop.h"
#include "platform/linux/LinuxSharingService.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Objects = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// GSConnect's objects: the manager and its devices, which take actions.
class FakeGsConnect : public QDBusVirtualObject
{
public:
    // The defaults describe a device that can take files; a test switches off what it wants to be
    // missing.
    struct Device {
        QString name;
        bool connected = true;
        bool paired = true;
    };
    // Keyed by device id, which becomes the last part of the object path: phone_1 is served at
    // root + "/Device/phone_1".
    QMap<QString, Device> devices;
    // Counts the requests for the device list, so a test can prove that GSConnect was not even
    // asked.
    int listings = 0;
    // One activated action as it came in. The flag starts out true, so a test that finds false
    // knows the value was read from the message.
    struct Share {
        QString path, action, uri;
        bool open = true;
    };
    QList<Share> shares;
    // A named connection of its own, apart from the sessionBus() one the service uses, so the two
    // talk over the bus as separate programs would.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("gsconnect"));
    const QString root = QStringLiteral("/org/gnome/Shell/Extensions/GSConnect");

    // The objects go up before the name is claimed, so whoever sees the name finds something that
    // answers. SubPath also brings the calls to the device paths below the root to
    // handleMessage().
    bool registerOnBus()
    {
        return bus.registerVirtualObject(root, this, QDBusConnection::SubPath)
            && bus.registerService(QStringLiteral("org.gnome.Shell.Extensions.GSConnect"));
    }
    // Undoes registerOnBus() in reverse, the name first so that no new caller finds a half removed
    // service. Dropping the connection frees its name for the next data row, which builds another
    // fake.
    ~FakeGsConnect() override
    {
        bus.unregisterService(QStringLiteral("org.gnome.Shell.Extensions.GSConnect"));
        bus.unregisterObject(root, QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("gsconnect"));
    }
    QString introspect(const QString &) const override { return {}; }
    // Sends a reply on each path, an error for what it does not know; a call left unanswered would
    // keep the service waiting until its timeout. The result tells Qt whether the message was
    // handled.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.path() == root && message.member() == QLatin1String("GetManagedObjects")) {
            ++listings;
            Objects objects;
            for (auto it = devices.cbegin(); it != devices.cend(); ++it) {
                const QVariantMap properties{{QStringLiteral("Name"), it->name},
                                             {QStringLiteral("Connected"), it->connected},
                                             {QStringLiteral("Paired"), it->paired}};
                // One interface with its properties per device path, the nested maps that an
                // object manager returns.
                objects.insert(QDBusObjectPath(root + QStringLiteral("/Device/") + it.key()),
                               {{QStringLiteral("org.gnome.Shell.Extensions.GSConnect.Device"), properties}});
            }
            // The conversion to a D-Bus value relies on initTestCase() having registered both map
            // types.
            return connection.send(message.createReply(QVariant::fromValue(objects)));
        }
        // The signature reads: action name, array of variants with the parameters, map of platform
        // data. Checking it first means the unpacking below meets the types it expects; another
        // shape gets the error reply.
        if (message.interface() == QLatin1String("org.gtk.Actions") && message.member() == QLatin1String("Activate")
            && message.signature() == QLatin1String("sava{sv}")) {
            Share share{message.path(), message.arguments().value(0).toString(), {}, true};
            // An array of variants reaches us still packed, so it has to be walked by hand, with
            // each begin matched by its end.
            const QDBusArgument parameters = message.arguments().value(1).value<QDBusArgument>();
            parameters.beginArray();
            while (!parameters.atEnd()) {
                QDBusVariant value;
                parameters >> value;
                // A structure inside a variant stays packed too, and needs a second argument
                // reader.
                const QDBusArgument pair = value.variant().value<QDBusArgument>();
                // A parameter of another type is passed over; the URI then stays empty and the
                // test's comparison fails.
                if (pair.currentSignature() == QLatin1String("(sb)")) {
                    pair.beginStructure();
                    pair >> share.uri >> share.open;
                    pair.endStructure();
                }
            }
            parameters.endArray();
            // Recorded before the reply goes out, so the share is in the list by the time the
            // service can report success.
            shares << share;
            return connection.send(message.createReply());
        }
        return connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
    }
};

// The form expected on the wire: percent-encoded file URIs. A file named "a b#1.txt" ends in
// a%20b%231.txt; a bare # would start a fragment and cut the name short.
QStringList encoded(const QStringList &paths)
{
    QStringList out;
    for (const QString &path : paths)
        out << QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
    return out;
}

QList<QUrl> urls(const QStringList &paths)
{
    QList<QUrl> out;
    for (const QString &path : paths)
        out << QUrl::fromLocalFile(path);
    return out;
}

} // namespace

// Tests build their own fake daemons, set up the devices before registering on the bus, and then
// follow the service through its reported() lines. The fakes are declared before the service, so
// they outlive it. Test files share one temporary directory, hence the differing names.
class TestLinuxSharing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;

private slots:
    void initTestCase()
    {
        qDBusRegisterMetaType<Names>();
        // Both levels need registering, since the signature of the outer map is made up from that
        // of the inner one.
        qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
        qDBusRegisterMetaType<Objects>();
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(Desktop::isUsable());
    }

    // One reachable paired device that takes files gets them at once; everything else is no service.
    void sendsOnlyWhereThereIsOneDevice_data()
    {
        QTest::addColumn<bool>("daemon");
        QTest::addColumn<QStringList>("devices"); // id:name:flags, flags: u unreachable or unpaired, n no share plugin
        QTest::addColumn<QString>("sentTo");      // empty: nothing sent
        QTest::newRow("one device") << true << QStringList{"phone_1:Pixel:"} << "phone_1";
        QTest::newRow("one of two takes files") << true << QStringList{"phone_1:Pixel:", "tv_2:TV:n"} << "phone_1";
        QTest::newRow("one of two is reachable") << true << QStringList{"phone_1:Pixel:u", "tv_2:TV:"} << "tv_2";
        QTest::newRow("no device") << true << QStringList{} << "";
        QTest::newRow("not reachable or not paired") << true << QStringList{"phone_1:Pixel:u"} << "";
        QTest::newRow("share plugin off") << true << QStringList{"phone_1:Pixel:n"} << "";
        // This device is reachable and takes files, so its id alone must keep it from being used.
        QTest::newRow("a path in the id") << true << QStringList{"../x:Evil:"} << "";
        QTest::newRow("no daemon") << false << QStringList{} << "";
    }
    void sendsOnlyWhereThereIsOneDevice()
    {
        QFETCH(bool, daemon);
        QFETCH(QStringList, devices);
        QFETCH(QString, sentTo);
        FakeDaemon fake;
        for (const QString &d : devices) {
            // The last colon matters even without flags: "phone_1:Pixel:" splits into three parts
            // with an empty third, and f.at(2) below needs that part to exist.
            const QStringList f = d.split(QLatin1Char(':'));
            // A flag letter switches something off: "phone_1:Pixel:u" becomes {"Pixel", false,
            // true}.
            fake.devices.insert(f.at(0), {f.at(1), !f.at(2).contains('u'), !f.at(2).contains('n')});
        }
        if (daemon)
            QVERIFY(fake.registerOnBus());
        // The space and the # are there to catch a URI sent without encoding.
        const QString a = TestFiles::make(m_files, "a b#1.txt"), b = TestFiles::make(m_files, "b.txt");
        LinuxSharingService sharing(QDBusConnection::sessionBus(), 5000);
        QSignalSpy reported(&sharing, &LinuxSharingService::reported);

        sharing.perform(urls({a, b}));
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, 20000);
        if (sentTo.isEmpty()) {
            QCOMPARE(reported.first().first().toByteArray(), QByteArray("share unavailable"));
            QCOMPARE(fake.count(QStringLiteral("shareUrls")), 0);
        } else {
            QCOMPARE(reported.first().first().toByteArray(), "share sent files=2 device=" + sentTo.toUtf8());
            const QList<FakeDaemon::Call> shares = fake.sharesTo(sentTo);
            // KDE Connect gets both files in a single call, unlike GSConnect, which takes a call
            // per file.
            QCOMPARE(shares.size(), 1);
            QCOMPARE(shares.first().arguments.value(0).toStringList(), encoded({a, b}));
        }
        QVERIFY(!sharing.menu());
        // A click never starts a daemon that was not running (its bus activation file is installed).
        if (!daemon)
            QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.kde.kdeconnect")));
    }

    // Where KDE Connect's daemon does not run, GSConnect's devices take the files: one action
    // per file with its URI. KDE Connect's daemon, where it runs, is the one asked.
    void gsConnectWhereKdeConnectIsAbsent_data()
    {
        QTest::addColumn<bool>("kdeConnect");
        QTest::addColumn<QStringList>("devices"); // id:name:flags, flags: c not connected, p not paired
        QTest::addColumn<QString>("sentTo");
        QTest::newRow("one device") << false << QStringList{"phone_1:Pixel:"} << "phone_1";
        // The first is not connected and the second not paired, which leaves one candidate, so no
        // menu is needed.
        QTest::newRow("one connected and paired") << false << QStringList{"a_1:A:c", "b_2:B:p", "c_3:C:"} << "c_3";
        QTest::newRow("none connected and paired") << false << QStringList{"a_1:A:c", "b_2:B:p"} << "";
        // The KDE Connect fake has no devices here. The files still must not go to GSConnect: a
        // running daemon decides, even with nothing to offer.
        QTest::newRow("KDE Connect runs too") << true << QStringList{"phone_1:Pixel:"} << "";
    }
    void gsConnectWhereKdeConnectIsAbsent()
    {
        QFETCH(bool, kdeConnect);
        QFETCH(QStringList, devices);
        QFETCH(QString, sentTo);
        FakeDaemon kde;
        if (kdeConnect)
            QVERIFY(kde.registerOnBus());
        FakeGsConnect gs;
        for (const QString &d : devices) {
            const QStringList f = d.split(QLatin1Char(':'));
            gs.devices.insert(f.at(0), {f.at(1), !f.at(2).contains('c'), !f.at(2).contains('p')});
        }
        QVERIFY(gs.registerOnBus());
        const QString a = TestFiles::make(m_files, "gs a#1.txt"), b = TestFiles::make(m_files, "gs b.txt");
        LinuxSharingService sharing(QDBusConnection::sessionBus(), 5000);
        QSignalSpy reported(&sharing, &LinuxSharingService::reported);

        sharing.perform(urls({a, b}));
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, 20000);
        // Asked once where it is the fallback, and not at all beside a running KDE Connect daemon.
        QCOMPARE(gs.listings, kdeConnect ? 0 : 1);
        if (sentTo.isEmpty()) {
            QCOMPARE(reported.first().first().toByteArray(), QByteArray("share unavailable"));
            QVERIFY(gs.shares.isEmpty());
            return;
        }
        QCOMPARE(reported.first().first().toByteArray(), "share sent files=2 device=" + sentTo.toUtf8());
        QCOMPARE(gs.shares.size(), 2);
        for (int i = 0; i < 2; ++i) {
            // The calls must come in the order of the files, each to the picked device's own
            // object.
            QCOMPARE(gs.shares.at(i).path, gs.root + QStringLiteral("/Device/") + sentTo);
            QCOMPARE(gs.shares.at(i).action, QStringLiteral("shareFile"));
            QCOMPARE(gs.shares.at(i).uri, encoded({a, b}).at(i));
            // The fake starts this out as true, so false can only have come with the message.
            QCOMPARE(gs.shares.at(i).open, false);
        }
    }

    // Folders and files that are gone are not sent; with nothing left nothing is asked at all.
    void sendsFilesOnly()
    {
        FakeDaemon fake;
        fake.devices.insert(QStringLiteral("phone_1"), {QStringLiteral("Pixel")});
        QVERIFY(fake.registerOnBus());
        const QString a = TestFiles::make(m_files, "only.txt");
        QDir(m_files.path()).mkdir(QStringLiteral("folder"));
        const QString folder = m_files.filePath(QStringLiteral("folder"));
        const QString gone = m_files.filePath(QStringLiteral("gone.txt"));
        LinuxSharingService sharing(QDBusConnection::sessionBus(), 5000);
        QSignalSpy reported(&sharing, &LinuxSharingService::reported);

        // Nothing here is an existing local file: a folder, a missing path and a web address.
        sharing.perform(urls({folder, gone}) << QUrl(QStringLiteral("https://example.org/a.txt")));
        sharing.perform({});
        sharing.perform(urls({folder, a, gone}));
        // The first two calls must stay silent, so the single report belongs to the third.
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, 20000);
        // One request for three calls: the list of devices is asked for only once there is a file
        // to send.
        QCOMPARE(fake.count(QStringLiteral("deviceNames")), 1);
        QCOMPARE(fake.sharesTo(QStringLiteral("phone_1")).value(0).arguments.value(0).toStringList(), encoded({a}));
    }

    // Several devices: a menu at the pointer, sorted by name; the one picked gets the files, and
    // a menu closed without a pick sends nothing.
    void severalDevicesAreOfferedInAMenuAtThePointer()
    {
        FakeDaemon fake;
        fake.devices.insert(QStringLiteral("phone_1"), {QStringLiteral("Pixel")});
        fake.devices.insert(QStringLiteral("laptop_2"), {QStringLiteral("Ann & Bo's laptop")});
        // Reachable but without the share plugin, so it must not show up: the menu has two entries
        // for three devices.
        fake.devices.insert(QStringLiteral("tv_3"), {QStringLiteral("TV"), true, false});
        QVERIFY(fake.registerOnBus());
        const QString a = TestFiles::make(m_files, "menu.txt");
        LinuxSharingService sharing(QDBusConnection::sessionBus(), 5000);
        QSignalSpy reported(&sharing, &LinuxSharingService::reported);
        const QPoint at(400, 300);
        QVERIFY(Desktop::warp(at));
        // The menu opens where the pointer is, so the new position has to be known to Qt before
        // perform() runs.
        QTRY_COMPARE(QCursor::pos(), at);

        sharing.perform(urls({a}));
        QTRY_VERIFY_WITH_TIMEOUT(sharing.menu() && sharing.menu()->isVisible(), 20000);
        QCOMPARE(reported.last().first().toByteArray(), QByteArray("share menu devices=2"));
        PopupMenu *menu = sharing.menu();
        // In name order, the names as they are: no ampersand is taken for a shortcut mark.
        QCOMPARE(menu->shownEntries(), (QStringList{"Ann & Bo's laptop", "Pixel"}));
        // Allows two pixels in total, horizontal and vertical added up.
        QVERIFY2((menu->geometry().topLeft() - at).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("menu at %1,%2").arg(menu->x()).arg(menu->y())));
        // isVisible() is Qt's view of it; the X server must have mapped the window too before
        // clicks and keys can reach it.
        QTRY_VERIFY(Desktop::window(menu->winId()).isViewable);
        QCOMPARE(fake.count(QStringLiteral("shareUrls")), 0);

        // Picked by hand.
        const QRect pixel = menu->entryGeometry(1);
        // Entry 1 is Pixel, as the names sort with Ann & Bo's laptop first.
        QVERIFY(Desktop::glide(pixel.center()));
        // The click takes the highlighted entry, so the highlight must have followed the pointer
        // first.
        QTRY_COMPARE(menu->current(), 1);
        Desktop::click();
        QTRY_COMPARE_WITH_TIMEOUT(fake.sharesTo(QStringLiteral("phone_1")).size(), 1, 20000);
        QCOMPARE(fake.sharesTo(QStringLiteral("phone_1")).first().arguments.value(0).toStringList(), encoded({a}));
        // The menu is gone after a pick, so the pointer taken above is not used again; the steps
        // below ask the service for the new one.
        QTRY_VERIFY(!sharing.menu());
        QTRY_COMPARE(reported.last().first().toByteArray(), QByteArray("share sent files=1 device=phone_1"));

        // Closed with Escape: nothing goes out.
        sharing.perform(urls({a}));
        QTRY_VERIFY_WITH_TIMEOUT(sharing.menu() && sharing.menu()->isVisible(), 20000);
        QTRY_VERIFY(Desktop::window(sharing.menu()->winId()).isViewable);
        QVERIFY(Desktop::key(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(!sharing.menu(), 20000);
        // Still the one share from the pick above; a second would mean that closing the menu had
        // sent the files.
        QCOMPARE(fake.count(QStringLiteral("shareUrls")), 1);

        // Closed by a press elsewhere: nothing goes out either.
        QVERIFY(Desktop::warp(at));
        sharing.perform(urls({a}));
        QTRY_VERIFY_WITH_TIMEOUT(sharing.menu() && sharing.menu()->isVisible(), 20000);
        QTRY_VERIFY(Desktop::window(sharing.menu()->winId()).isViewable);
        // The menu's top left corner is at about (400, 300), so (340, 240) lies outside it, above
        // and to the left.
        QVERIFY(Desktop::glide(at - QPoint(60, 60)));
        Desktop::click();
        QTRY_VERIFY_WITH_TIMEOUT(!sharing.menu(), 20000);
        QCOMPARE(fake.count(QStringLiteral("shareUrls")), 1);
    }

    // The keys work the menu as a menu's do: the arrows move the highlight round, Return takes it.
    void theKeysPickAsInAMenu_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("device");
        QTest::newRow("down to the first") << QStringList{"Down", "Return"} << "laptop_2";
        // The entries in name order are 0 for laptop_2 and 1 for phone_1, with none highlighted at
        // first. Down goes from none to 0, then to 1.
        QTest::newRow("down twice to the second") << QStringList{"Down", "Down", "KP_Enter"} << "phone_1";
        QTest::newRow("up from none wraps to the last") << QStringList{"Up", "space"} << "phone_1";
        // None, 0, 1, and round to 0 again.
        QTest::newRow("down past the last wraps to the first") << QStringList{"Down", "Down", "Down", "Return"}
                                                               << "laptop_2";
        // End goes to 1, and Up from there to 0.
        QTest::newRow("end, then up") << QStringList{"End", "Up", "Return"} << "laptop_2";
    }
    void theKeysPickAsInAMenu()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, device);
        FakeDaemon fake;
        fake.devices.insert(QStringLiteral("phone_1"), {QStringLiteral("Pixel")});
        fake.devices.insert(QStringLiteral("laptop_2"), {QStringLiteral("Ann's laptop")});
        QVERIFY(fake.registerOnBus());
        const QString a = TestFiles::make(m_files, "keys.txt");
        LinuxSharingService sharing(QDBusConnection::sessionBus(), 5000);
        QVERIFY(Desktop::warp(QPoint(400, 300)));
        sharing.perform(urls({a}));
        QTRY_VERIFY_WITH_TIMEOUT(sharing.menu() && sharing.menu()->isVisible(), 20000);
        QTRY_VERIFY(Desktop::window(sharing.menu()->winId()).isViewable);
        // Return with nothing highlighted takes nothing.
        QVERIFY(Desktop::key(QStringLiteral("Return")));
        // The menu must still be open after the Return above, or these keys would have nothing to
        // act on.
        for (const QString &key : keys)
            QVERIFY(Desktop::key(key));
        QTRY_COMPARE_WITH_TIMEOUT(fake.sharesTo(device).size(), 1, 20000);
        QTRY_VERIFY(!sharing.menu());
        // One share in all shows that the early Return sent nothing, to either device.
        QCOMPARE(fake.count(QStringLiteral("shareUrls")), 1);
    }

    // A daemon that never answers, or answers wrongly: a failure line after the timeout, and the
    // main loop runs all the while.
    void failuresAreReportedAndNeverBlock_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("no answer") << "hang" << QByteArray("share failed: org.freedesktop.DBus.Error.NoReply");
        QTest::newRow("a list of another type") << "badlist" << QByteArray("share failed: device list of type as");
        // The list is answered properly in this case, and the failure comes from the second call,
        // the one that sends the files.
        QTest::newRow("send refused") << "refuse" << QByteArray("share failed: org.kde.kdeconnect.Failed: no link");
    }
    void failuresAreReportedAndNeverBlock()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, line);
        FakeDaemon fake;
        fake.devices.insert(QStringLiteral("phone_1"), {QStringLiteral("Pixel")});
        // At most one fault is switched on per row, so each row fails at its own step.
        fake.answers = fault != QLatin1String("hang");
        fake.listsBadly = fault == QLatin1String("badlist");
        fake.refusesShares = fault == QLatin1String("refuse");
        QVERIFY(fake.registerOnBus());
        const QString a = TestFiles::make(m_files, "fault.txt");
        // Shorter than in the other tests, so the silent daemon is given up on soon, yet well
        // above the 500 allowed below: a perform() that waited for the answer would be caught.
        LinuxSharingService sharing(QDBusConnection::sessionBus(), 1000);
        QSignalSpy reported(&sharing, &LinuxSharingService::reported);
        QElapsedTimer since;
        since.start();
        sharing.perform(urls({a}));
        // perform() only sends the call.
        QVERIFY2(since.elapsed() < 500, qPrintable(QString::number(since.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, 20000);
        // Compares the beginning only, as the error's own message text may follow.
        QVERIFY2(reported.first().first().toByteArray().startsWith(line), reported.first().first().toByteArray());
        QVERIFY(!sharing.menu());
    }
};

QTEST_MAIN(TestLinuxSharing)
#include "tst_linuxsharing.moc"
