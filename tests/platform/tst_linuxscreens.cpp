/*
 * Tests the flip between Qt's coordinates, where y runs down, and the program's global ones, where
 * y runs up from the bottom left corner of the primary screen, and the screen list built on top of
 * it. The two table-driven tests are pure arithmetic and check each conversion in both directions.
 * The other three create a LinuxScreens on the running X server, whose single screen they expect
 * to be 1512x982. The last of them changes the server's monitors and puts them back, waiting each
 * time for both the list and the change signal.
 */
#include "platform/linux/LinuxScreens.h"
#include "platform/linux/ScreenCoordinates.h"
#include "notch/NotchGeometry.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace ScreenCoordinates;

// The program's rectangle test: minimum edges inside, maximum edges outside.
static bool halfOpenContains(const QRectF &r, QPointF p)
{
    // QRectF::contains also accepts the right and bottom edges, so it cannot stand in here. In
    // global coordinates top() is the smallest y, which is the lower edge on the screen.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

class TestLinuxScreens : public QObject
{
    Q_OBJECT

private slots:
    void rectConversion_data();
    void rectConversion();
    void pointerPixelLiesInTheWindowItIsOn_data();
    void pointerPixelLiesInTheWindowItIsOn();
    void singleScreen();
    void signalsAreCoalesced();
    void addedMonitorIsListedAndWatched();
};

void TestLinuxScreens::rectConversion_data()
{
    QTest::addColumn<QRect>("primary");
    QTest::addColumn<QRectF>("qt");
    QTest::addColumn<QRectF>("global");

    // Global y is the primary's bottom edge less the rectangle's own bottom edge: 982 - (0 + 24) =
    // 958 for the strip, 982 - (0 + 190) = 792 for the card.
    const QRect laptop(0, 0, 1512, 982);
    QTest::newRow("notch strip") << laptop << QRectF(661, 0, 190, 24) << QRectF(661, 958, 190, 24);
    QTest::newRow("open card") << laptop << QRectF(476, 0, 560, 190) << QRectF(476, 792, 560, 190);
    QTest::newRow("whole screen") << laptop << QRectF(0, 0, 1512, 982) << QRectF(0, 0, 1512, 982);
    QTest::newRow("fractional") << laptop << QRectF(661.5, 0.25, 190, 24) << QRectF(661.5, 957.75, 190, 24);
    // A second screen left of the primary has negative x; one above it lies above y = height.
    const QRect primaryRight(1920, 0, 1512, 982);
    // x is measured from the primary's left edge, 0 - 1920 = -1920, and y from its bottom edge,
    // 982 - 1080 = -98, because this screen reaches 98 rows further down.
    QTest::newRow("primary right of another") << primaryRight << QRectF(0, 0, 1920, 1080)
                                              << QRectF(-1920, -98, 1920, 1080);
    QTest::newRow("on a primary not at origin") << primaryRight << QRectF(2581, 0, 190, 24)
                                                << QRectF(661, 958, 190, 24);
    const QRect primaryBelow(0, 1080, 1512, 982);
    // The primary's bottom edge is at 1080 + 982 = 2062 in Qt's coordinates, so y is 2062 - 1080 =
    // 982, right on top of the primary.
    QTest::newRow("screen above the primary") << primaryBelow << QRectF(0, 0, 1920, 1080)
                                              << QRectF(0, 982, 1920, 1080);
}

void TestLinuxScreens::rectConversion()
{
    QFETCH(QRect, primary);
    QFETCH(QRectF, qt);
    QFETCH(QRectF, global);
    QCOMPARE(fromQt(qt, primary), global);
    QCOMPARE(toQt(global, primary), qt);
}

void TestLinuxScreens::pointerPixelLiesInTheWindowItIsOn_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<qreal>("pixel");
    QTest::addColumn<bool>("inside");

    // The notch strip covers rows 0-23 and columns 661-850.
    QTest::newRow("top row") << QPointF(700, 0) << 1.0 << true;
    // A bare flip would put row 0 at y = 982, on the excluded edge of the strip, and row 24 at
    // 958, on the included one. The converted point therefore has to lie lower by up to one pixel:
    // row 23 flips to 959 and may drop to 958 at most.
    QTest::newRow("last row") << QPointF(700, 23) << 1.0 << true;
    QTest::newRow("row below") << QPointF(700, 24) << 1.0 << false;
    QTest::newRow("first column") << QPointF(661, 10) << 1.0 << true;
    QTest::newRow("column right of it") << QPointF(851, 10) << 1.0 << false;
    // Device rows are half a unit high here. 23.5 flips to 958.5, and lowering it by a whole unit
    // would give 957.5, outside the strip, which is why the pixel size is passed in.
    QTest::newRow("last device row at 2x") << QPointF(700, 23.5) << 0.5 << true;
    QTest::newRow("device row below at 2x") << QPointF(700, 24) << 0.5 << false;
}

void TestLinuxScreens::pointerPixelLiesInTheWindowItIsOn()
{
    QFETCH(QPointF, pointer);
    QFETCH(qreal, pixel);
    QFETCH(bool, inside);
    const QRect primary(0, 0, 1512, 982);
    const QPointF global = pointFromQt(pointer, primary, pixel);
    QCOMPARE(halfOpenContains(QRectF(661, 958, 190, 24), global), inside);
    QCOMPARE(pointToQt(global, primary, pixel), pointer);
}

void TestLinuxScreens::singleScreen()
{
    LinuxScreens screens;
    const auto list = screens.screens();
    QCOMPARE(list.size(), 1);
    // The main screen has to be the very entry that the list holds, not just an equal one.
    QCOMPARE(screens.mainScreen(), list.first());
    QCOMPARE(list.first()->frame(), QRectF(0, 0, 1512, 982));
    QCOMPARE(list.first()->safeAreaTopInset(), 0.0);
    QVERIFY(!list.first()->auxiliaryTopLeftArea());
    QVERIFY(!list.first()->auxiliaryTopRightArea());

    const NotchGeometry geometry(NotchGeometry::preferredScreen(screens));
    // With no inset and no auxiliary areas the geometry falls back to a strip of 190x24, centred
    // at the top: x = (1512 - 190) / 2 = 661, y = 982 - 24 = 958.
    QCOMPARE(geometry.notchRect(), QRectF(661, 958, 190, 24));
    QVERIFY(!geometry.isRealNotch);
}

void TestLinuxScreens::signalsAreCoalesced()
{
    LinuxScreens screens;
    QSignalSpy changed(&screens, &Screens::parametersChanged);
    QScreen *primary = QGuiApplication::primaryScreen();
    // Qt's signals are emitted by hand, three in a row without returning to the event loop, so
    // they must end in a single parametersChanged.
    emit qGuiApp->primaryScreenChanged(primary);
    emit primary->geometryChanged(primary->geometry());
    emit primary->geometryChanged(primary->geometry());
    QCOMPARE(changed.size(), 0); // delivered from the event loop
    QVERIFY(changed.wait());
    // wait() returns at the first emission; this pass gives a surplus one the chance to arrive and
    // be counted.
    QCoreApplication::processEvents();
    QCOMPARE(changed.size(), 1);
}

static void xrandr(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xrandr"), arguments);
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);
}

void TestLinuxScreens::addedMonitorIsListedAndWatched()
{
    // Created before the monitor is added, so the change has to reach an object that already
    // exists.
    LinuxScreens screens;
    QSignalSpy changed(&screens, &Screens::parametersChanged);
    // A second monitor to the right half; the framebuffer keeps its size.
    xrandr({QStringLiteral("--setmonitor"), QStringLiteral("side"), QStringLiteral("512/100x382/100+1000+600"),
            QStringLiteral("none")});
    // The server's notice reaches Qt through the event loop, so the list is polled; the signal may
    // come in a later turn and gets its own wait.
    QTRY_COMPARE_WITH_TIMEOUT(screens.screens().size(), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 1, 20000);

    QList<QRectF> frames;
    for (const auto &screen : screens.screens())
        frames.append(screen->frame());
    // The monitor sits at +1000+600 with 512x382 pixels, so its global y is 982 - (600 + 382) = 0.
    QVERIFY2(frames.contains(QRectF(1000, 0, 512, 382)), qPrintable(QDebug::toString(frames)));

    // Emptied so that the removal has to raise a signal of its own.
    changed.clear();
    xrandr({QStringLiteral("--delmonitor"), QStringLiteral("side")});
    QTRY_COMPARE_WITH_TIMEOUT(screens.screens().size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 1, 20000);
    QCOMPARE(screens.mainScreen()->frame(), QRectF(0, 0, 1512, 982));
}

QTEST_MAIN(TestLinuxScreens)
#include "tst_linuxscreens.moc"
