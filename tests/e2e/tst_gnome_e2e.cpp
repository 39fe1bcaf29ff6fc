// Under GNOME Shell on X11, with its real top bar: the strip hangs just below the bar, the bar's
// clock still opens the date menu, the card opens below the bar and closes when the hand leaves,
// the tray icon shows on the black bar, and the strip stays above a full-screen window.
#include "desktop/PelloriProcess.h"

#include <QDir>
#include <QFile>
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

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Pixels of `area` that differ visibly between two pictures of the whole screen.
int differing(const QImage &a, const QImage &b, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!near(a.pixel(x, y), b.pixel(x, y), 24))
                ++count;
    return count;
}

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
        QTRY_VERIFY_WITH_TIMEOUT(differing(Desktop::grab(), m_withoutPellori, kStatusArea) >= 10, 20000);
        Desktop::keepShot(QStringLiteral("gnome-bar"), QRect(0, 0, 1512, 80));
        const QRect handle = Desktop::closedPanelBelow(m_top).adjusted(0, 16, 0, 0);
        // The strip's first frame may come after the icon's.
        QTRY_VERIFY_WITH_TIMEOUT(differing(Desktop::grab(), m_withoutPellori, handle) >= 10, 20000);

        // Along the bar to the clock, clear of the strip below it, and a click there.
        QVERIFY(Desktop::glide(QPoint(400, m_top / 2)));
        QVERIFY(Desktop::glide(QPoint(756, m_top / 2)));
        const QImage before = Desktop::grab();
        Desktop::click();
        const QRect menu(456, m_top + 30, 600, 300);
        QTRY_VERIFY_WITH_TIMEOUT(differing(Desktop::grab(), before, menu) > menu.width() * menu.height() / 3, 20000);
        Desktop::keepShot(QStringLiteral("gnome-date-menu"), QRect(300, 0, 912, 500));
        QCOMPARE(pellori.panelFrame(), Desktop::closedPanelBelow(m_top));
        QVERIFY(Desktop::key(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(differing(Desktop::grab(), before, menu) < 200, 20000);

        // The strip itself: the card opens below the bar and closes when the hand leaves.
        QVERIFY(Desktop::glide(Desktop::onNotch + QPoint(0, m_top)));
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::openPanelBelow(m_top), 20000);
        Desktop::keepShot(QStringLiteral("gnome-open"), QRect(300, 0, 912, 300));
        QVERIFY(Desktop::glide(Desktop::farAway));
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanelBelow(m_top), 20000);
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
            QTRY_VERIFY_WITH_TIMEOUT(near(Desktop::grab().pixel(300, 500), kCover.rgb(), 6), 20000);
            // The handle shows over the cover.
            QTRY_VERIFY2_WITH_TIMEOUT(!near(Desktop::grab().pixel(strip.center().x(), strip.bottom() - 4), kCover.rgb(), 24),
                                      qPrintable(QStringLiteral("round %1").arg(round)), 20000);
            if (round == 0)
                Desktop::keepShot(QStringLiteral("gnome-fullscreen"), QRect(440, 0, 632, 120));
            // Raised again, as a click on it would.
            cover.raise();
            Desktop::activate(Desktop::WindowId(cover.winId()));
            QTRY_VERIFY2_WITH_TIMEOUT(!near(Desktop::grab().pixel(strip.center().x(), strip.bottom() - 4), kCover.rgb(), 24),
                                      qPrintable(QStringLiteral("raised, round %1").arg(round)), 20000);
            cover.hide();
            QTRY_VERIFY_WITH_TIMEOUT(!near(Desktop::grab().pixel(300, 500), kCover.rgb(), 6), 20000);
        }
    }
};

QTEST_MAIN(TestGnomeEndToEnd)
#include "tst_gnome_e2e.moc"
