// SPDX-License-Identifier: GPL-3.0-or-later
// Settings as a user reaches them in the running program: the tray menu's "Settings…" window
// and its switches, and the page behind the panel's gear with a mode's detail page.
#include "desktop/PelloriProcess.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/TrayHost.h"

#include <QJsonArray>

namespace {

QStringList storedList(const char *key)
{
    QStringList list;
    for (const auto &v : PelloriProcess::readObject(PelloriProcess::configPath()).value(QLatin1String(key)).toArray())
        list << v.toString();
    return list;
}

QString storedLastModule()
{
    return PelloriProcess::readObject(PelloriProcess::configPath()).value(QStringLiteral("lastModule")).toString();
}

const QPoint kStrip(756, 12);

} // namespace

class TestSettingsE2e : public QObject
{
    Q_OBJECT

    static void startPellori(PelloriProcess &pellori)
    {
        QVERIFY(pellori.launch({QStringLiteral("PELLORI_DEBUG=")}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);
    }

    // Rests the pointer on the strip until the panel is open.
    static void openPanel(PelloriProcess &pellori, int opened)
    {
        Desktop::moveTo(QPoint(756, 400));
        Desktop::glide(kStrip);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.errorOutput().count("open module="), opened, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::openPanel, 20000);
    }

private slots:
    void initTestCase() { QVERIFY(Desktop::isUsable()); }

    // Each test starts from the stored defaults.
    void init() { QFile::remove(PelloriProcess::configPath()); }

    void trayMenuOpensTheWindowWhoseSwitchesChangeThePanel()
    {
        // The tray host is there before the program looks for one.
        FakeStatusNotifierWatcherThread watcher;
        QVERIFY(watcher.start());
        PelloriProcess pellori;
        startPellori(pellori);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(watcher.items().size(), 1, 20000);
        const QString service = watcher.items().constFirst();

        TrayHost host;
        const int settings = host.entry(service, QStringLiteral("Settings\u2026"));
        QVERIFY(settings > 0);
        host.click(service, settings);
        QRect window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = Desktop::windowFrame(QStringLiteral("Pellori Settings"))).isEmpty(), 20000);
        Desktop::keepShot(QStringLiteral("settings-window"), window);

        // The Music switch: right-aligned in its row, the third section down.
        Desktop::moveTo(window.topLeft() + QPoint(200, 150));
        Desktop::glide(window.topLeft() + QPoint(305, 216));
        Desktop::click();
        QTRY_COMPARE_WITH_TIMEOUT(storedList("enabledModules"), (QStringList{"tasks", "files", "clipboard"}), 20000);

        // The panel no longer offers it: Ctrl+Right from files goes straight on to the clipboard.
        openPanel(pellori, 1);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(pellori.errorOutput().contains("open module=tasks"));
        QVERIFY(Desktop::key(QStringLiteral("ctrl+Right")));
        QTRY_COMPARE_WITH_TIMEOUT(storedLastModule(), QStringLiteral("files"), 20000);
        QVERIFY(Desktop::key(QStringLiteral("ctrl+Right")));
        QTRY_COMPARE_WITH_TIMEOUT(storedLastModule(), QStringLiteral("clipboard"), 20000);
        QVERIFY(Desktop::key(QStringLiteral("ctrl+Right")));
        QTRY_COMPARE_WITH_TIMEOUT(storedLastModule(), QStringLiteral("tasks"), 20000);
    }

    void gearOpensTheSettingsPageAndADetailPage()
    {
        PelloriProcess pellori;
        startPellori(pellori);
        if (QTest::currentTestFailed())
            return;
        openPanel(pellori, 1);
        if (QTest::currentTestFailed())
            return;

        // The gear: 22 × 22, 14 from the card's right edge, in the 24-high top bar.
        Desktop::glide(QPoint(476 + 560 - 14 - 11, 12));
        Desktop::click();
        // Rows of 30 from the top of the page; the tasks row's detail button sits at its right end.
        Desktop::glide(QPoint(996, 39));
        QTest::qWait(100);
        Desktop::keepShot(QStringLiteral("panel-settings"), Desktop::openPanel);
        Desktop::click();

        // The detail page: a 24-high back button, then rows of 26: "To-do list", "Focus timer".
        Desktop::glide(QPoint(556, 24 + 24 + 26 + 13));
        QTest::qWait(100);
        Desktop::keepShot(QStringLiteral("panel-settings-tasks"), Desktop::openPanel);
        Desktop::click();
        QTRY_VERIFY_WITH_TIMEOUT(!storedList("enabledComponents").isEmpty(), 20000);
        QVERIFY(!storedList("enabledComponents").contains("focusTimer"));
        QVERIFY(storedList("enabledComponents").contains("todos"));

        // Back to the list, where the clipboard row's switch is the fourth row's first glyph
        // (on the detail page that spot is empty).
        Desktop::glide(QPoint(506, 36));
        Desktop::click();
        Desktop::glide(QPoint(508, 24 + 3 * 30 + 15));
        Desktop::click();
        QTRY_COMPARE_WITH_TIMEOUT(storedList("enabledModules"), (QStringList{"tasks", "files", "music"}), 20000);
        QVERIFY(!storedList("enabledComponents").contains("focusTimer"));
        QCOMPARE(pellori.panelFrame(), Desktop::openPanel);
    }
};

QTEST_MAIN(TestSettingsE2e)
#include "tst_settings_e2e.moc"
