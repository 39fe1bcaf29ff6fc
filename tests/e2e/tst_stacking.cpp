// SPDX-License-Identifier: GPL-3.0-or-later
// The strip stays above a full-screen window mapped after the program started, with a window
// manager that does not keep it there (xfwm4) and with none at all; hovering still opens the
// card above that window. Built twice, for each of the two desktops.
#include "desktop/PelloriProcess.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <xcb/xcb.h>

namespace {

const QColor kCover(0xd0, 0x20, 0x40);

// Another program's full-screen window in one colour.
class Cover : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), kCover); }
};

bool isCover(QRgb pixel)
{
    const QColor c(pixel);
    return std::abs(c.red() - kCover.red()) < 6 && std::abs(c.green() - kCover.green()) < 6
        && std::abs(c.blue() - kCover.blue()) < 6;
}

xcb_connection_t *connection() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }

// Raises a window of this program as a user's click or a program of its own would.
void raise(QWindow &window)
{
    window.raise();
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection(), xcb_window_t(window.winId()), XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(connection());
}

} // namespace

class TestStacking : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Desktop::isUsable()); }

    void stripStaysAboveAFullScreenWindowMappedLater()
    {
        Desktop::moveTo(QPoint(756, 600));
        PelloriProcess pellori;
        QVERIFY(pellori.launch({QStringLiteral("PELLORI_DEBUG=")}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);

        Cover cover;
        cover.setGeometry(0, 0, 1512, 982);
        cover.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        QTRY_VERIFY_WITH_TIMEOUT(isCover(Desktop::grab().pixel(300, 500)), 20000);
        // The strip's dark bar and handle, not the cover.
        QTRY_VERIFY_WITH_TIMEOUT(!isCover(Desktop::grab().pixel(700, 5)), 20000);
        const QImage closed = Desktop::grab();
        Desktop::keepShot(QStringLiteral("stacking-closed"), QRect(440, 0, 632, 200));
        QVERIFY(!isCover(closed.pixel(756, 19)));
        QVERIFY(isCover(closed.pixel(640, 5)));

        // Raised again later, it still goes under the strip, and keeps the keyboard.
        const Desktop::WindowId typing = Desktop::focusedWindow();
        raise(cover);
        QTRY_VERIFY_WITH_TIMEOUT(!isCover(Desktop::grab().pixel(700, 5)), 20000);
        QCOMPARE(Desktop::focusedWindow(), typing);

        Desktop::glide(QPoint(756, 12));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("open module="), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::openPanel, 20000);
        Desktop::glide(QPoint(756, 140));
        QTRY_VERIFY_WITH_TIMEOUT(QColor(Desktop::grab().pixel(756, 100)) == QColor(Qt::black), 20000);
        Desktop::keepShot(QStringLiteral("stacking-open"), QRect(440, 0, 632, 200));
        QVERIFY(isCover(Desktop::grab().pixel(300, 500)));
    }
};

QTEST_MAIN(TestStacking)
#include "tst_stacking.moc"
