// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaylandSession.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/TrayHost.h"

namespace {

// The windows sway manages for a process, as (shell, title) pairs.
void collectWindows(const QJsonObject &node, qint64 pid, QList<std::pair<QString, QString>> &windows)
{
    if (node.contains("shell") && node.value("pid").toInteger() == pid)
        windows.append({node.value("shell").toString(), node.value("name").toString()});
    for (const char *key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(key).toArray())
            collectWindows(child.toObject(), pid, windows);
    }
}

QList<std::pair<QString, QString>> windowsOf(qint64 pid)
{
    QList<std::pair<QString, QString>> windows;
    collectWindows(swayTree(), pid, windows);
    return windows;
}

} // namespace

// The tray icon's menu in a native Wayland session (headless sway, whose bar is not run here): a
// host that draws the menu from the item's entries (com.canonical.dbusmenu), as the Wayland
// desktops' hosts do, chooses them.
class TestWaylandTray : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("SWAYSOCK"), "runs in the isolated sway session");
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
        QVERIFY(m_watcher.start());
        QVERIFY(m_pointer.start());
        QVERIFY(m_pointer.moveTo(756, 700));
        QVERIFY(m_pellori.launch({"QT_QPA_PLATFORM", "PELLORI_WAYLAND", "PELLORI_DEBUG="}));
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.errorOutput().contains("started notch="), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_watcher.items().size(), 1, 20000);
        m_service = m_watcher.items().constFirst();
    }

    // The entries as the host shows them, each chosen as a click on it: "Settings…" opens the
    // settings window as a native window sway manages, "Quit Pellori" ends the program.
    void hostMenuEntriesWork_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("Settings") << QStringLiteral("Settings\u2026");
        QTest::newRow("Quit") << QStringLiteral("Quit Pellori");
    }
    void hostMenuEntriesWork()
    {
        QFETCH(QString, label);
        const int entry = m_host.entry(m_service, label);
        QVERIFY2(entry > 0, qPrintable(label));
        QVERIFY(m_host.entry(m_service, QStringLiteral("Hover the notch to open")) > 0);
        const qint64 pid = m_pellori.process().processId();
        m_host.click(m_service, entry);
        if (label.startsWith(QLatin1String("Quit"))) {
            QVERIFY2(m_pellori.process().waitForFinished(20000), "still running after Quit Pellori");
            QCOMPARE(m_pellori.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(m_pellori.process().exitCode(), 0);
            return;
        }
        const std::pair<QString, QString> settings{QStringLiteral("xdg_shell"), QStringLiteral("Pellori Settings")};
        QTRY_VERIFY_WITH_TIMEOUT(windowsOf(pid).contains(settings), 20000);
        QCOMPARE(m_pellori.process().state(), QProcess::Running);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo("Pellori said:\n%s", m_pellori.errorOutput().constData());
    }

private:
    FakeStatusNotifierWatcherThread m_watcher;
    TrayHost m_host;
    QString m_service;
    CompositorPointer m_pointer;
    PelloriProcess m_pellori;
};

QTEST_GUILESS_MAIN(TestWaylandTray)
#include "tst_wayland_tray_e2e.moc"
