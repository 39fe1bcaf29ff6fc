// SPDX-License-Identifier: GPL-3.0-or-later
// The AirDrop zone of the running program with two devices in reach: the menu of devices comes up
// at the pointer above the card, and the one picked by hand gets the shelf. The daemon is the
// test's own (tests/platform/FakeKdeConnect.h) on the test's bus: three real daemons would be
// needed for two reachable devices.
#include "desktop/PelloriProcess.h"
#include "platform/FakeKdeConnect.h"
#include "support/TestFiles.h"

#include <QDBusMetaType>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrl>

namespace {

constexpr QPoint kZone(Desktop::page.x() + 31, Desktop::page.y() + 60);

// The program's viewable windows other than its panel.
QList<Desktop::Window> popupsOf(PelloriProcess &pellori)
{
    QList<Desktop::Window> found;
    const Desktop::WindowId panel = pellori.panel().id;
    for (const Desktop::Window &w : Desktop::windowsOf(pellori.process().processId())) {
        if (w.isViewable && w.id != panel)
            found << w;
    }
    return found;
}

} // namespace

class TestShareMenuE2e : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;

private slots:
    void initTestCase()
    {
        qDBusRegisterMetaType<Names>();
        QVERIFY(Desktop::isUsable());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void severalDevicesAreOfferedAtThePointerAndThePickedOneGetsTheShelf()
    {
        FakeDaemon daemon;
        daemon.devices.insert(QStringLiteral("phone_1"), {QStringLiteral("Pixel")});
        daemon.devices.insert(QStringLiteral("laptop_2"), {QStringLiteral("Ann's laptop")});
        QVERIFY(daemon.registerOnBus());
        const QString a = TestFiles::make(m_files, "menu a.txt"), b = TestFiles::make(m_files, "menu b.txt");
        PelloriProcess::writeFile(PelloriProcess::dataPath(QStringLiteral("shelf.json")),
                                  QJsonDocument(QJsonArray{a, b}).toJson(QJsonDocument::Compact));
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");
        PelloriProcess pellori;
        STEP(pellori.start());
        Desktop::moveTo(QPoint(756, 300));
        Desktop::glide(Desktop::onNotch);
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("open module=files"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::openPanel, 20000);
        Desktop::glide(kZone);
        QVERIFY(popupsOf(pellori).isEmpty());
        Desktop::click();

        QTRY_VERIFY2_WITH_TIMEOUT(pellori.errorOutput().contains("share menu devices=2"),
                                  pellori.errorOutput().constData(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(popupsOf(pellori).size(), 1, 20000);
        const Desktop::Window menu = popupsOf(pellori).first();
        QVERIFY2((menu.geometry.topLeft() - kZone).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("menu at %1,%2").arg(menu.geometry.x()).arg(menu.geometry.y())));
        // Above the card it was opened from.
        QVERIFY(Desktop::stackingIndex(menu.id) > Desktop::stackingIndex(pellori.panel().id));
        QCOMPARE(daemon.count(QStringLiteral("shareUrls")), 0);
        Desktop::keepShot(QStringLiteral("share-menu"), Desktop::openPanel.united(menu.geometry));

        // Two entries in name order: the second, "Pixel", sits in the lower half.
        const QRect g = menu.geometry;
        Desktop::glide(QPoint(g.center().x(), g.top() + g.height() * 3 / 4));
        Desktop::click();
        QTRY_COMPARE_WITH_TIMEOUT(daemon.sharesTo(QStringLiteral("phone_1")).size(), 1, 20000);
        QStringList expected;
        for (const QString &path : {a, b})
            expected << QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
        QCOMPARE(daemon.sharesTo(QStringLiteral("phone_1")).first().arguments.value(0).toStringList(), expected);
        QCOMPARE(daemon.sharesTo(QStringLiteral("laptop_2")).size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(popupsOf(pellori).isEmpty(), 20000);
        QTRY_VERIFY(pellori.errorOutput().contains("share sent files=2 device=phone_1"));
        QCOMPARE(PelloriProcess::storedShelf(), (QStringList{a, b}));
        QCOMPARE(pellori.process().state(), QProcess::Running);
    }
};

QTEST_MAIN(TestShareMenuE2e)
#include "tst_share_menu_e2e.moc"
