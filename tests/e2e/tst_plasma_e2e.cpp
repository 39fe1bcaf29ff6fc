// SPDX-License-Identifier: GPL-3.0-or-later
// Under KDE Plasma on X11 with the panel a new user gets, along the bottom: the strip stays at
// the screen's top edge, and both the closed strip's handle and the tray icon in Plasma's system
// tray show, as pixels that differ visibly from the same spots without Pellori.
#include "desktop/PelloriProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

namespace {

// The work area's height: the screen's less the bottom panel.
int workAreaHeight()
{
    const QList<std::uint32_t> area = Desktop::listProperty(Desktop::rootWindow(), "_NET_WORKAREA", 6 /* CARDINAL */);
    return area.size() >= 4 && area.at(1) == 0 ? int(area.at(3)) : -1;
}

} // namespace

class TestPlasmaEndToEnd : public QObject
{
    Q_OBJECT

    QProcess m_plasma;
    int m_panelTop = 0;
    QImage m_withoutPellori;

private slots:
    void initTestCase()
    {
        QVERIFY(Desktop::isUsable());
        // The tray icon's symbolic drawing, where a package installs it: the tray draws it in the
        // panel's own text colour.
        const QString icons = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/icons/hicolor/symbolic/apps");
        QVERIFY(QDir().mkpath(icons));
        QVERIFY(QFile::copy(QStringLiteral(PELLORI_SYMBOLIC_ICON),
                            icons + QStringLiteral("/" PELLORI_APP_ID "-symbolic.svg")));
        m_plasma.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString ready = QDir::home().filePath(QStringLiteral("plasma-ready"));
        m_plasma.start(QStringLiteral(PELLORI_PLASMA), {ready});
        QVERIFY(m_plasma.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 90000);
        m_panelTop = workAreaHeight();
        QVERIFY2(m_panelTop > 900 && m_panelTop < 982, qPrintable(QString::number(m_panelTop)));
        // A page without a text field: the composer's caret would hold the card open.
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");
        Desktop::warp(Desktop::farAway);
        // The panel draws its items a moment after it takes its room: the picture without
        // Pellori is the one that stays.
        // By hand, not QTRY: it checks its condition once more after the wait, and a second grab
        // taken then may catch the panel's next change.
        QImage previous;
        bool settled = false;
        QElapsedTimer waited;
        waited.start();
        while (!settled && waited.elapsed() < 60000) {
            QTest::qWait(50);
            m_withoutPellori = Desktop::grab();
            settled = !previous.isNull() && m_withoutPellori == previous;
            previous = m_withoutPellori;
        }
        QVERIFY2(settled, "the desktop did not hold still for a minute");
    }
    void cleanupTestCase()
    {
        m_plasma.terminate();
        if (!m_plasma.waitForFinished(10000))
            m_plasma.kill();
        m_plasma.waitForFinished(5000);
    }

    void stripAtTheTopAndTheTrayIconShow()
    {
        PelloriProcess pellori;
        QVERIFY(pellori.launch({QStringLiteral("PELLORI_DEBUG=")}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        // Nothing takes the top edge: the strip stays against it.
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);

        // The handle, in the strip's lower part, over the wallpaper.
        const QRect handle = Desktop::closedPanel.adjusted(0, 16, 0, 0);
        int handlePixels = 0;
        QTRY_VERIFY_WITH_TIMEOUT((handlePixels = Desktop::differing(Desktop::grab(), m_withoutPellori, handle)) >= 10, 20000);
        // The tray's items, left of the clock, whose minutes change. The new icon comes first,
        // leftmost, and moves the items right of it: only its own cell counts.
        const QRect tray(900, m_panelTop, 340, 982 - m_panelTop);
        int trayPixels = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QImage shot = Desktop::grab();
                int left = -1;
                for (int x = tray.left(); x <= tray.right() && left < 0; ++x)
                    if (Desktop::differing(shot, m_withoutPellori, QRect(x, tray.top(), 1, tray.height())) > 0)
                        left = x;
                trayPixels = left < 0 ? 0 : Desktop::differing(shot, m_withoutPellori, QRect(left, tray.top(), 22, tray.height()));
                return trayPixels >= 10;
            }(),
            60000); // plasmashell, busy, takes its time to show a new item
        qInfo("differing pixels: handle %d, tray icon %d", handlePixels, trayPixels);
        Desktop::keepShot(QStringLiteral("plasma-strip"), QRect(506, 0, 500, 60));
        Desktop::keepShot(QStringLiteral("plasma-tray"), QRect(900, m_panelTop, 612, 982 - m_panelTop));

        // The strip itself: the card opens at the top edge and closes when the hand leaves.
        QVERIFY(Desktop::glide(Desktop::onNotch));
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::openPanel, 20000);
        QVERIFY(Desktop::glide(Desktop::farAway));
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);
    }
};

QTEST_MAIN(TestPlasmaEndToEnd)
#include "tst_plasma_e2e.moc"
