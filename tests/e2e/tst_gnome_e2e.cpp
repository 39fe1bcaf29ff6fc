// SPDX-License-Identifier: GPL-3.0-or-later
// Under GNOME Shell on X11, with its real top bar: the strip hangs just below the bar, the bar's
// clock still opens the date menu, the card opens below the bar and closes when the hand leaves,
// the tray icon shows on the black bar, and the strip stays above a full-screen window.
#include "desktop/PelloriProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QStandardPaths>

namespace {

const QColor kCover(0xd0, 0x20, 0x40);

class Cover : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), kCover); }
};

int workAreaTop()
{
    const QList<std::uint32_t> area = Desktop::listProperty(Desktop::rootWindow(), "_NET_WORKAREA", 6 /* CARDINAL */);
    return area.size() >= 4 ? int(area.at(1)) : -1;
}

// The bar's right-hand part, where the shell puts status icons: left of the system menu, clear
// of the clock, whose minutes change.
const QRect kStatusArea(900, 0, 560, 32);

} // namespace

class TestGnomeEndToEnd : public QObject
{
    Q_OBJECT

    QProcess m_shell;
    int m_top = 0;
    QImage m_withoutPellori;

private slots:
    void initTestCase()
    {
        QVERIFY(Desktop::isUsable());
        m_shell.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString ready = QDir::home().filePath(QStringLiteral("gnome-shell-ready"));
        m_shell.start(QStringLiteral(PELLORI_GNOME_SHELL), {QStringLiteral("--x11"), ready});
        QVERIFY(m_shell.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 90000);
        m_top = workAreaTop();
        QVERIFY2(m_top > 0 && m_top < 60, qPrintable(QString::number(m_top)));
        Desktop::warp(Desktop::farAway);
        m_withoutPellori = Desktop::grab();
        // The tray icon's symbolic drawing, where a package installs it: the shell's tray finds
        // it by name and draws it in the bar's own text colour.
        const QString icons = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/icons/hicolor/symbolic/apps");
        QVERIFY(QDir().mkpath(icons));
        QVERIFY(QFile::copy(QStringLiteral(PELLORI_SYMBOLIC_ICON),
                            icons + QStringLiteral("/" PELLORI_APP_ID "-symbolic.svg")));
        // A page without a text field: the composer's caret would hold the card open.
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");
    }
    void cleanupTestCase()
    {
        m_shell.terminate();
        if (!m_shell.waitForFinished(10000))
            m_shell.kill();
        m_shell.waitForFinished(5000);
    }

    void stripBelowTheBarAndTheClockStillOpensTheDateMenu()
    {
        PelloriProcess pellori;
        QVERIFY(pellori.launch({QStringLiteral("PELLORI_DEBUG=")}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanelBelow(m_top), 20000);

        // The tray icon on the black bar, through the shell's AppIndicator tray.
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::differing(Desktop::grab(), m_withoutPellori, kStatusArea) >= 10, 20000);
        Desktop::keepShot(QStringLiteral("gnome-bar"), QRect(0, 0, 1512, 80));
        const QRect handle = Desktop::closedPanelBelow(m_top).adjusted(0, 16, 0, 0);
        // The strip's first frame may come after the icon's.
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::differing(Desktop::grab(), m_withoutPellori, handle) >= 10, 20000);

        // Along the bar to the clock, clear of the strip below it, and a click there.
        QVERIFY(Desktop::glide(QPoint(400, m_top / 2)));
        QVERIFY(Desktop::glide(QPoint(756, m_top / 2)));
        const QImage before = Desktop::grab();
        Desktop::click();
        const QRect menu(456, m_top + 30, 600, 300);
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::differing(Desktop::grab(), before, menu) > menu.width() * menu.height() / 3, 20000);
        Desktop::keepShot(QStringLiteral("gnome-date-menu"), QRect(300, 0, 912, 500));
        QCOMPARE(pellori.panelFrame(), Desktop::closedPanelBelow(m_top));
        QVERIFY(Desktop::key(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::differing(Desktop::grab(), before, menu) < 200, 20000);

        // The strip itself: the card opens below the bar and closes when the hand leaves.
        QVERIFY(Desktop::glide(Desktop::onNotch + QPoint(0, m_top)));
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::openPanelBelow(m_top), 20000);
        Desktop::keepShot(QStringLiteral("gnome-open"), QRect(300, 0, 912, 300));
        QVERIFY(Desktop::glide(Desktop::farAway));
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanelBelow(m_top), 20000);
    }

    // A file dragged from Nautilus onto the strip below the bar lands on the shelf. On a busy
    // machine the hand reaches the strip before the drag's first message: the card must open for
    // the drag, not for the hand, and leave Nautilus its keyboard, or Nautilus ends its drag.
    void fileFromNautilusLands()
    {
        QTemporaryDir folder(QDir::home().filePath(QStringLiteral("nautilus-XXXXXX")));
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("from nautilus.txt"));
        PelloriProcess::writeFile(path, "x");
        QFile::remove(PelloriProcess::dataPath(QStringLiteral("shelf.json")));

        PelloriProcess pellori;
        QVERIFY(pellori.launch({QStringLiteral("PELLORI_DEBUG=")}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        const QRect strip = Desktop::closedPanelBelow(m_top);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), strip, 20000);

        QProcess nautilus;
        nautilus.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        nautilus.setStandardErrorFile(QProcess::nullDevice());
        nautilus.start(QStringLiteral("nautilus"), {QStringLiteral("--new-window"), folder.path()});
        QVERIFY(nautilus.waitForStarted());
        const auto stop = qScopeGuard([&] {
            nautilus.terminate();
            if (!nautilus.waitForFinished(5000))
                nautilus.kill();
            nautilus.waitForFinished(5000);
        });
        QRect window;
        const QString title = QFileInfo(folder.path()).fileName();
        QTRY_VERIFY_WITH_TIMEOUT(!(window = Desktop::windowFrame(title)).isEmpty(), 30000);

        // Select the folder's one file from the keyboard; what the selection changed is where it is.
        const QRect view = window.adjusted(0, 60, 0, 0).intersected(QRect(0, m_top, 1512, 982 - m_top));
        QRect file;
        const auto selectionChanged = [&](const QImage &unselected) {
            const QImage selected = Desktop::grab();
            file = QRect();
            for (int y = view.top(); y <= view.bottom(); ++y)
                for (int x = view.left(); x <= view.right(); ++x)
                    if (!Desktop::near(unselected.pixel(x, y), selected.pixel(x, y), 8))
                        file |= QRect(x, y, 1, 1);
            return file.width() > 20 && file.height() > 20;
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // A click on the empty part of the view gives the window the keyboard, selecting nothing.
                Desktop::moveTo(view.center() + QPoint(150, 150));
                Desktop::click();
                // What the click changed (an earlier selection cleared) is drawn before the
                // picture the selection is told from.
                QImage unselected = Desktop::grab(view);
                const bool settled = QTest::qWaitFor(
                    [&] {
                        const QImage now = Desktop::grab(view);
                        return std::exchange(unselected, now) == now;
                    },
                    3000);
                if (!settled)
                    return false;
                unselected = Desktop::grab();
                Desktop::key(QStringLiteral("ctrl+a"));
                return QTest::qWaitFor([&] { return selectionChanged(unselected); }, 3000);
            }(),
            30000);
        Desktop::keepShot(QStringLiteral("gnome-nautilus"), window);

        const QPoint onStrip = Desktop::onNotch + QPoint(0, m_top);
        Desktop::glide(file.center());
        Desktop::press();
        Desktop::glide(file.center() + QPoint(30, 0));
        Desktop::glide(onStrip + QPoint(0, 60));
        Desktop::glide(onStrip);
        // GTK 4 may start its drag after the last of these motions (it takes them a frame at a
        // time) and tells the window under the pointer only at the next one: the hand keeps
        // moving over the strip, as a hand does.
        int nudge = 1;
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::moveBy(QPoint(nudge = -nudge, 0))
                                     && pellori.errorOutput().contains("open module=files"),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::openPanelBelow(m_top), 20000);
        Desktop::glide(onStrip + QPoint(2, 1));
        Desktop::release();
        QTRY_COMPARE_WITH_TIMEOUT(PelloriProcess::storedShelf(), QStringList{path}, 20000);
        Desktop::keepShot(QStringLiteral("gnome-nautilus-dropped"), QRect(300, 0, 912, 300));
    }

    // Mutter unredirects a full-screen window that is on top; the strip must stay above it
    // every time it is raised.
    void stripStaysAboveAFullScreenWindow()
    {
        PelloriProcess pellori;
        QVERIFY(pellori.launch({QStringLiteral("PELLORI_DEBUG=")}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanelBelow(m_top), 20000);
        const QRect strip = pellori.panelFrame();
        for (int round = 0; round < 10; ++round) {
            Cover cover;
            cover.setGeometry(0, 0, 1512, 982);
            cover.showFullScreen();
            QVERIFY(QTest::qWaitForWindowExposed(&cover));
            QTRY_VERIFY_WITH_TIMEOUT(Desktop::near(Desktop::grab().pixel(300, 500), kCover.rgb(), 6), 20000);
            // The handle shows over the cover.
            QTRY_VERIFY2_WITH_TIMEOUT(!Desktop::near(Desktop::grab().pixel(strip.center().x(), strip.bottom() - 4), kCover.rgb(), 24),
                                      qPrintable(QStringLiteral("round %1").arg(round)), 20000);
            if (round == 0)
                Desktop::keepShot(QStringLiteral("gnome-fullscreen"), QRect(440, 0, 632, 120));
            // Raised again, as a click on it would.
            cover.raise();
            Desktop::activate(Desktop::WindowId(cover.winId()));
            QTRY_VERIFY2_WITH_TIMEOUT(!Desktop::near(Desktop::grab().pixel(strip.center().x(), strip.bottom() - 4), kCover.rgb(), 24),
                                      qPrintable(QStringLiteral("raised, round %1").arg(round)), 20000);
            cover.hide();
            QTRY_VERIFY_WITH_TIMEOUT(!Desktop::near(Desktop::grab().pixel(300, 500), kCover.rgb(), 6), 20000);
        }
    }
};

QTEST_MAIN(TestGnomeEndToEnd)
#include "tst_gnome_e2e.moc"
