// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxScreens.h"
#include "platform/linux/ScreenCoordinates.h"
#include "notch/NotchGeometry.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace ScreenCoordinates;

// The program's rectangle test: minimum edges inside, maximum edges outside.
static bool halfOpenContains(const QRectF &r, QPointF p)
{
    // QRectF's right() and bottom() are x + width and y + height, so QRectF(661, 958, 190, 24)
    // takes x from 661 up to but not including 851, and y from 958 up to but not including 982.
    // Two rectangles that share an edge never both hold a point.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// The conversion and notch area tests work on plain numbers; the others build a LinuxScreens on
// the running display, and their figures come from a screen of 1512 x 982. The monitor test
// changes the X server's own state and has to undo it, since the server outlives the test case.
class TestLinuxScreens : public QObject
{
    Q_OBJECT

private slots:
    void rectConversion_data();
    void rectConversion();
    void pointerPixelLiesInTheWindowItIsOn_data();
    void pointerPixelLiesInTheWindowItIsOn();
    void singleScreen();
    void notchAreas_data();
    void notchAreas();
    void builtInScreenReportsTheNotch();
    void signalsAreCoalesced();
    void addedMonitorIsListedAndWatched();
};

// Global coordinates start at the primary's bottom left corner and y grows upwards. So x loses the
// primary's left edge, and y is the primary's bottom edge minus the rectangle's own bottom, both
// in Qt's coordinates: for the notch strip 982 - (0 + 24) = 958.
void TestLinuxScreens::rectConversion_data()
{
    QTest::addColumn<QRect>("primary");
    QTest::addColumn<QRectF>("qt");
    QTest::addColumn<QRectF>("global");

    const QRect laptop(0, 0, 1512, 982);
    QTest::newRow("notch strip") << laptop << QRectF(661, 0, 190, 24) << QRectF(661, 958, 190, 24);
    QTest::newRow("open card") << laptop << QRectF(476, 0, 560, 190) << QRectF(476, 792, 560, 190);
    QTest::newRow("whole screen") << laptop << QRectF(0, 0, 1512, 982) << QRectF(0, 0, 1512, 982);
    // 982 - (0.25 + 24) = 957.75: fractions must survive, nothing is rounded to whole points.
    QTest::newRow("fractional") << laptop << QRectF(661.5, 0.25, 190, 24) << QRectF(661.5, 957.75, 190, 24);
    // A second screen left of the primary has negative x; one above it lies above y = height.
    const QRect primaryRight(1920, 0, 1512, 982);
    QTest::newRow("primary right of another") << primaryRight << QRectF(0, 0, 1920, 1080)
                                              << QRectF(-1920, -98, 1920, 1080);
    // The primary's left edge comes off x: 2581 - 1920 = 661, where the same strip lies on a
    // primary at the origin.
    QTest::newRow("on a primary not at origin") << primaryRight << QRectF(2581, 0, 190, 24)
                                                << QRectF(661, 958, 190, 24);
    const QRect primaryBelow(0, 1080, 1512, 982);
    // The primary's bottom is at 1080 + 982 = 2062 here, so the upper screen starts at 2062 - 1080
    // = 982, directly on top of the primary.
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
    // The height of one device pixel in points: 1 at scale 1, 0.5 at scale 2.
    QTest::addColumn<qreal>("pixel");
    QTest::addColumn<bool>("inside");

    // The notch strip covers rows 0-23 and columns 661-850.
    QTest::newRow("top row") << QPointF(700, 0) << 1.0 << true;
    // A pixel counts by its lower edge: 982 - 23 - 1 = 958, the strip's included minimum. Row 0
    // gives 981; without taking off the pixel it would give 982, the excluded maximum, and a
    // pointer pushed against the top of the screen would miss the strip.
    QTest::newRow("last row") << QPointF(700, 23) << 1.0 << true;
    QTest::newRow("row below") << QPointF(700, 24) << 1.0 << false;
    QTest::newRow("first column") << QPointF(661, 10) << 1.0 << true;
    QTest::newRow("column right of it") << QPointF(851, 10) << 1.0 << false;
    // 982 - 23.5 - 0.5 = 958, still inside; the device row below gives 957.5 and falls out.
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
    QCOMPARE(screens.mainScreen(), list.first());
    QCOMPARE(list.first()->frame(), QRectF(0, 0, 1512, 982));
    QCOMPARE(list.first()->safeAreaTopInset(), 0.0);
    QVERIFY(!list.first()->auxiliaryTopLeftArea());
    QVERIFY(!list.first()->auxiliaryTopRightArea());

    const NotchGeometry geometry(NotchGeometry::preferredScreen(screens));
    // With no notch reported, the geometry supplies a strip of its own, centred on the top edge:
    // (1512 - 190) / 2 = 661 and 982 - 24 = 958.
    QCOMPARE(geometry.notchRect(), QRectF(661, 958, 190, 24));
    QVERIFY(!geometry.isRealNotch);
}

void TestLinuxScreens::notchAreas_data()
{
    QTest::addColumn<QRectF>("frame");
    // The notch size is in device pixels, while the frame and the resulting areas are in points;
    // the ratio converts between them.
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<double>("inset");
    QTest::addColumn<QRectF>("left");
    QTest::addColumn<QRectF>("right");

    // A 14" panel of 3024 × 1964 pixels: at scale 1, or at scale 2 as 1512 × 982 points.
    QTest::newRow("scale 1") << QRectF(0, 0, 3024, 1964) << QSize(400, 74) << 1.0 << 74.0
                             << QRectF(0, 1890, 1312, 74) << QRectF(1712, 1890, 1312, 74);
    // 400 x 74 pixels are 200 x 37 points. Each strip is (1512 - 200) / 2 = 656 wide, the right
    // one starts at 656 + 200 = 856, and both lie at 982 - 37 = 945.
    QTest::newRow("scale 2") << QRectF(0, 0, 1512, 982) << QSize(400, 74) << 2.0 << 37.0
                             << QRectF(0, 945, 656, 37) << QRectF(856, 945, 656, 37);
    // Left of the primary: global x is negative there.
    QTest::newRow("scale 2, left of the primary") << QRectF(-1512, 100, 1512, 982) << QSize(400, 74) << 2.0 << 37.0
                                                  << QRectF(-1512, 1045, 656, 37) << QRectF(-656, 1045, 656, 37);
    // 360 / 1.5 = 240 and 63 / 1.5 = 42 points, so the strips are (2016 - 240) / 2 = 888 wide and
    // start at 1309.5 - 42 = 1267.5.
    QTest::newRow("scale 1.5") << QRectF(0, 0, 2016, 1309.5) << QSize(360, 63) << 1.5 << 42.0
                               << QRectF(0, 1267.5, 888, 42) << QRectF(1128, 1267.5, 888, 42);
}

// The notch becomes what the geometry measures: the inset is its height, the strips beside it leave
// its width, all in the screen's points.
void TestLinuxScreens::notchAreas()
{
    QFETCH(QRectF, frame);
    QFETCH(QSize, pixels);
    QFETCH(qreal, ratio);
    QFETCH(double, inset);
    QFETCH(QRectF, left);
    QFETCH(QRectF, right);
    const auto areas = LinuxScreens::notchAreas(frame, pixels, ratio);
    QVERIFY(areas);
    QCOMPARE(areas->topInset, inset);
    QCOMPARE(areas->left, left);
    QCOMPARE(areas->right, right);
    // No strip left beside a notch as wide as the screen: no notch.
    QVERIFY(!LinuxScreens::notchAreas(frame, QSize(int(frame.width() * ratio), 74), ratio));
}

// A failed check in here returns from this helper only: the calling test is marked as failed but
// runs on.
static void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// On a machine whose notch rows are shown, the only screen of a model not in the table (so of no
// known panel size) is the built-in one and reports its notch; with `none` it reports none.
void TestLinuxScreens::builtInScreenReportsTheNotch()
{
    // Stands in for the root of the file system, so the detector reads these files and not those
    // of the machine running the test.
    QTemporaryDir root;
    const QString base = root.path() + "/sys/firmware/devicetree/base";
    // Device tree strings end in a zero byte, and a list is such strings in a row. The literal
    // suffix keeps the full length; a conversion from a plain char pointer would stop at the first
    // zero.
    writeFile(base + "/compatible", "apple,j999\0apple,t9999\0"_qba);
    // The alias holds the path of a node below the base directory; the notch height is written
    // into that same node next.
    writeFile(base + "/aliases/dcp", "/soc/dcp@1\0"_qba);
    // A device tree cell is 32 bits with the most significant byte first.
    writeFile(base + "/soc/dcp@1/apple,notch-height", "\0\0\0\x3c"_qba); // 60
    writeFile(root.path() + "/sys/module/appledrm/parameters/show_notch", "Y\n");

    LinuxScreens screens(NotchDetector(root.path()));
    const auto screen = screens.mainScreen();
    QCOMPARE(screen->safeAreaTopInset(), 60.0);
    // The strips are 566 wide on either side of a notch of 380: 566 + 380 = 946, and 946 + 566 =
    // 1512. Their lower edge is at 982 - 60 = 922.
    QCOMPARE(screen->auxiliaryTopLeftArea(), QRectF(0, 922, 566, 60));
    QCOMPARE(screen->auxiliaryTopRightArea(), QRectF(946, 922, 566, 60));
    const NotchGeometry geometry(NotchGeometry::preferredScreen(screens));
    QVERIFY(geometry.isRealNotch);
    QCOMPARE(geometry.notchRect(), QRectF(566, 922, 380, 60));

    // The rows hidden again (a new mode): read with the next change of the screens.
    writeFile(root.path() + "/sys/module/appledrm/parameters/show_notch", "N\n");
    QSignalSpy changed(&screens, &Screens::parametersChanged);
    // The geometry is the old one; the signal alone has to make the files be read again.
    emit QGuiApplication::primaryScreen()->geometryChanged(QGuiApplication::primaryScreen()->geometry());
    QVERIFY(changed.wait());
    // This is the screen object fetched before the change, so whoever holds one sees the new
    // values through it.
    QCOMPARE(screen->safeAreaTopInset(), 0.0);
    QVERIFY(!screen->auxiliaryTopLeftArea());

    LinuxScreens ignored(NotchDetector(root.path(), QByteArray("none")));
    QCOMPARE(ignored.mainScreen()->safeAreaTopInset(), 0.0);
}

void TestLinuxScreens::signalsAreCoalesced()
{
    LinuxScreens screens;
    QSignalSpy changed(&screens, &Screens::parametersChanged);
    QScreen *primary = QGuiApplication::primaryScreen();
    emit qGuiApp->primaryScreenChanged(primary);
    emit primary->geometryChanged(primary->geometry());
    emit primary->geometryChanged(primary->geometry());
    QCOMPARE(changed.size(), 0); // delivered from the event loop
    QVERIFY(changed.wait());
    // wait() returns at the first signal. One more round of the event loop lets a second one
    // arrive, if there were any, before the count is taken.
    QCoreApplication::processEvents();
    QCOMPARE(changed.size(), 1);
}

// Waits for the program to end, so the request has been made by the time this returns. As in
// writeFile, a failed check leaves the helper only.
static void xrandr(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xrandr"), arguments);
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);
}

void TestLinuxScreens::addedMonitorIsListedAndWatched()
{
    LinuxScreens screens;
    QSignalSpy changed(&screens, &Screens::parametersChanged);
    // A second monitor to the right half; the framebuffer keeps its size.
    xrandr({QStringLiteral("--setmonitor"), QStringLiteral("side"), QStringLiteral("512/100x382/100+1000+600"),
            QStringLiteral("none")});
    QTRY_COMPARE_WITH_TIMEOUT(screens.screens().size(), 2, 20000);
    // The list and the signal are waited for separately, as neither is assumed to come first.
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 1, 20000);

    QList<QRectF> frames;
    for (const auto &screen : screens.screens())
        frames.append(screen->frame());
    // The monitor sits at y = 600 from the top and is 382 tall, so its global y is 982 - 600 - 382
    // = 0. The order of the list is left open.
    QVERIFY2(frames.contains(QRectF(1000, 0, 512, 382)), qPrintable(QDebug::toString(frames)));

    // Without this the signal from adding the monitor would satisfy the wait for the one from
    // removing it.
    changed.clear();
    xrandr({QStringLiteral("--delmonitor"), QStringLiteral("side")});
    QTRY_COMPARE_WITH_TIMEOUT(screens.screens().size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 1, 20000);
    QCOMPARE(screens.mainScreen()->frame(), QRectF(0, 0, 1512, 982));
}

QTEST_MAIN(TestLinuxScreens)
#include "tst_linuxscreens.moc"
