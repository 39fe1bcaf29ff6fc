// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakePlatform.h"
#include "notch/NotchGeometry.h"

#include <QTest>

namespace {

// Builds a fake display. y grows upward, as the expected rectangles below show, so the strips
// beside a notch start at the frame's y plus its height minus the inset. A negative width leaves
// that side without an area, while 0 still sets one of zero width; the rows below depend on that
// difference.
std::shared_ptr<FakeScreen> screen(QRectF frame, double inset = 0, double left = -1, double right = -1)
{
    auto s = std::make_shared<FakeScreen>(frame);
    s->topInset = inset;
    if (left >= 0)
        s->left = QRectF(frame.x(), frame.y() + frame.height() - inset, left, inset);
    if (right >= 0)
        s->right = QRectF(frame.x() + frame.width() - right, frame.y() + frame.height() - inset, right, inset);
    return s;
}

// The top edge lies at y = 982 and the horizontal centre at x = 756; most expected values below
// derive from these two.
const QRectF laptop(0, 0, 1512, 982);

} // namespace

// Expected rectangles are written out as numbers or plain sums instead of being taken from the
// geometry code, so a changed constant there fails here. The class sits in a source file with
// Q_OBJECT, which is why the moc include at the end is needed.
class TestNotchGeometry : public QObject
{
    Q_OBJECT

private slots:
    void measures_data()
    {
        QTest::addColumn<std::shared_ptr<FakeScreen>>("screen");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("real");
        QTest::addColumn<QRectF>("notch");

        // The notch is what the two areas leave free: 1512 - 664 - 664 = 184 wide, starting at x =
        // 664, with its lower edge at 982 - 32 = 950.
        QTest::newRow("real notch") << screen(laptop, 32, 664, 664) << QSizeF(184, 32) << true
                                    << QRectF(664, 950, 184, 32);
        // The gap is 1512 - 1440 = 72, below the minimum width. The raised 100 is centred on the
        // screen, so x = 756 - 50 = 706 and the rectangle overlaps both areas.
        QTest::newRow("narrow notch raised to 100") << screen(laptop, 32, 720, 720) << QSizeF(100, 32) << true
                                                    << QRectF(706, 950, 100, 32);
        QTest::newRow("exactly 100") << screen(laptop, 32, 706, 706) << QSizeF(100, 32) << true
                                     << QRectF(706, 950, 100, 32);
        // The gap comes out negative here, 1512 - 1600 = -88, and must still end at the minimum
        // instead of giving an inverted rectangle.
        QTest::newRow("areas wider than the screen") << screen(laptop, 32, 800, 800) << QSizeF(100, 32) << true
                                                     << QRectF(706, 950, 100, 32);
        // An inset alone does not make a real notch. The fallback strip ignores the 32-point inset
        // and hangs from the top edge: x = 756 - 95 = 661, y = 982 - 24 = 958.
        QTest::newRow("inset without areas") << screen(laptop, 32) << QSizeF(190, 24) << false
                                             << QRectF(661, 958, 190, 24);
        // An area that is present but empty counts like a missing one; otherwise the gap would be
        // 1512 - 664 = 848 wide.
        QTest::newRow("right area of zero width") << screen(laptop, 32, 664, 0) << QSizeF(190, 24) << false
                                                  << QRectF(661, 958, 190, 24);
        QTest::newRow("areas without inset") << screen(laptop, 0, 664, 664) << QSizeF(190, 24) << false
                                             << QRectF(661, 958, 190, 24);
        // A screen left of and below the primary one: the notch follows its own frame.
        QTest::newRow("offset external display") << screen(QRectF(-1920, -300, 1920, 1080)) << QSizeF(190, 24)
                                                 << false << QRectF(-1055, 756, 190, 24);
    }
    void measures()
    {
        QFETCH(std::shared_ptr<FakeScreen>, screen);
        QFETCH(QSizeF, size);
        QFETCH(bool, real);
        QFETCH(QRectF, notch);

        const NotchGeometry g(screen);
        QCOMPARE(g.size, size);
        QCOMPARE(g.isRealNotch, real);
        QCOMPARE(g.notchRect(), notch);
        QCOMPARE(g.screen, screen);
    }

    void rectanglesFollowTheScreensCurrentFrame()
    {
        auto s = screen(laptop, 32, 664, 664);
        const NotchGeometry g(s);
        // The frame changes after construction, so the rectangles must be worked out from the
        // screen on each call. The new centre is x = 100 + 864 = 964 and the new top edge y = 50 +
        // 1117 = 1167.
        s->frameValue = QRectF(100, 50, 1728, 1117);
        QCOMPARE(g.notchRect(), QRectF(100 + 864 - 92, 50 + 1117 - 32, 184, 32));
        QCOMPARE(g.openFrame(), QRectF(100 + 864 - 280, 50 + 1117 - 198, 560, 198));
        // The size was measured once; a later change of the areas does not move it.
        s->left = std::nullopt;
        QCOMPARE(g.size, QSizeF(184, 32));
    }

    void frames_data()
    {
        QTest::addColumn<std::shared_ptr<FakeScreen>>("screen");
        QTest::addColumn<QRectF>("open");
        QTest::addColumn<QRectF>("collapse");

        // Both frames share the notch's centre and top edge. The open one is 166 points taller
        // than the notch (32 + 166 = 198) and the collapse one 16 taller (32 + 16 = 48).
        QTest::newRow("184 x 32") << screen(laptop, 32, 664, 664) << QRectF(476, 784, 560, 198)
                                  << QRectF(476, 934, 560, 48);
        QTest::newRow("fallback 190 x 24") << screen(laptop) << QRectF(476, 792, 560, 190)
                                           << QRectF(476, 942, 560, 40);
        // The areas leave 1512 - 1112 = 400. For a notch this wide the usual 560 no longer holds:
        // the frames become 600 wide, 100 beyond the notch on either side.
        QTest::newRow("400 wide") << screen(laptop, 32, 556, 556) << QRectF(456, 784, 600, 198)
                                  << QRectF(456, 934, 600, 48);
    }
    void frames()
    {
        QFETCH(std::shared_ptr<FakeScreen>, screen);
        QFETCH(QRectF, open);
        QFETCH(QRectF, collapse);

        const NotchGeometry g(screen);
        QCOMPARE(g.openFrame(), open);
        QCOMPARE(g.collapseFrame(), collapse);
    }

    // Without a camera notch, a desktop panel along the top edge pushes every rectangle down.
    void belowATopPanel_data()
    {
        QTest::addColumn<std::shared_ptr<FakeScreen>>("screen");
        QTest::addColumn<double>("panel");
        QTest::addColumn<QRectF>("notch");
        QTest::addColumn<QRectF>("open");
        QTest::addColumn<QRectF>("collapse");

        QTest::newRow("no panel") << screen(laptop) << 0.0 << QRectF(661, 958, 190, 24) << QRectF(476, 792, 560, 190)
                                  << QRectF(476, 942, 560, 40);
        QTest::newRow("32 high bar") << screen(laptop) << 32.0 << QRectF(661, 926, 190, 24)
                                     << QRectF(476, 760, 560, 190) << QRectF(476, 910, 560, 40);
        // The half point must survive into all three rectangles, 958 - 27.5 = 930.5 for the strip,
        // so nothing may round to whole points.
        QTest::newRow("fractional height") << screen(laptop) << 27.5 << QRectF(661, 930.5, 190, 24)
                                           << QRectF(476, 764.5, 560, 190) << QRectF(476, 914.5, 560, 40);
        // The panel is taken off the screen's own top edge, -300 + 1080 = 780, which leaves 752 as
        // the top of all three rectangles.
        QTest::newRow("offset external display") << screen(QRectF(-1920, -300, 1920, 1080)) << 28.0
                                                 << QRectF(-1055, 728, 190, 24) << QRectF(-1240, 562, 560, 190)
                                                 << QRectF(-1240, 712, 560, 40);
        // The camera housing is at the very top whatever else the desktop puts there.
        QTest::newRow("real notch stays at the top") << screen(laptop, 32, 664, 664) << 32.0
                                                     << QRectF(664, 950, 184, 32) << QRectF(476, 784, 560, 198)
                                                     << QRectF(476, 934, 560, 48);
        // A work area that starts at half the screen's height or lower is no panel.
        QTest::newRow("half the screen") << screen(laptop) << 491.0 << QRectF(661, 958, 190, 24)
                                         << QRectF(476, 792, 560, 190) << QRectF(476, 942, 560, 40);
        // A negative height is treated as no panel; subtracting it would lift the strip 10 points
        // above the screen.
        QTest::newRow("negative") << screen(laptop) << -10.0 << QRectF(661, 958, 190, 24)
                                  << QRectF(476, 792, 560, 190) << QRectF(476, 942, 560, 40);
    }
    void belowATopPanel()
    {
        QFETCH(std::shared_ptr<FakeScreen>, screen);
        QFETCH(double, panel);
        QFETCH(QRectF, notch);
        QFETCH(QRectF, open);
        QFETCH(QRectF, collapse);

        screen->topPanel = panel;
        const NotchGeometry g(screen);
        QCOMPARE(g.notchRect(), notch);
        QCOMPARE(g.openFrame(), open);
        QCOMPARE(g.collapseFrame(), collapse);
        // QRectF calls y + height the bottom, but with y growing upward that is the upper edge on
        // screen. With the 32-point bar it is 926 + 24 = 950.
        QCOMPARE(g.topEdge(), notch.bottom());
    }

    // A panel added, resized or hidden later moves the rectangles at their next use.
    void followsThePanelOfTheMoment()
    {
        auto s = screen(laptop);
        const NotchGeometry g(s);
        // For the same reason top() is the strip's lower edge here, 982 - 24 = 958.
        QCOMPARE(g.notchRect().top(), 958.0);
        s->topPanel = 40;
        QCOMPARE(g.notchRect().top(), 918.0);
        s->topPanel = 0;
        QCOMPARE(g.notchRect().top(), 958.0);
    }

    void preferredScreen_data()
    {
        QTest::addColumn<QList<std::shared_ptr<const Screen>>>("list");
        QTest::addColumn<int>("mainIndex"); // -1: no main screen
        QTest::addColumn<int>("expected");  // index into list, -1: none

        auto external = screen(QRectF(0, 0, 2560, 1440));
        auto builtIn = screen(QRectF(2560, 0, 1512, 982), 32, 664, 664);
        auto other = screen(QRectF(-1920, 0, 1920, 1080));
        auto secondNotched = screen(QRectF(0, 1440, 1728, 1117), 38, 760, 760);

        QTest::newRow("notched second, external is main")
            << QList<std::shared_ptr<const Screen>>{external, builtIn} << 0 << 1;
        QTest::newRow("notched last of three, main in the middle")
            << QList<std::shared_ptr<const Screen>>{other, external, builtIn} << 1 << 2;
        // The main screen is itself notched here, yet the earlier notched one in the list wins:
        // list order decides, not main.
        QTest::newRow("first notched of two") << QList<std::shared_ptr<const Screen>>{external, builtIn, secondNotched}
                                              << 2 << 1;
        // Main is placed second so that simply taking the first screen would fail.
        QTest::newRow("none notched: main") << QList<std::shared_ptr<const Screen>>{other, external} << 1 << 1;
        QTest::newRow("no screens") << QList<std::shared_ptr<const Screen>>{} << -1 << -1;
    }
    void preferredScreen()
    {
        QFETCH(QList<std::shared_ptr<const Screen>>, list);
        QFETCH(int, mainIndex);
        QFETCH(int, expected);

        FakeScreens screens;
        screens.list = list;
        // Index -1 must not reach list.at(), which requires a valid index; the comparison below
        // guards its own index the same way.
        screens.main = mainIndex < 0 ? nullptr : list.at(mainIndex);
        const auto chosen = NotchGeometry::preferredScreen(screens);
        // Shared pointers compare by address, so the very same screen object has to come back, not
        // an equal one.
        QCOMPARE(chosen, expected < 0 ? nullptr : list.at(expected));
    }

    void mainScreenWithoutNotchGetsTheFallbackStrip()
    {
        FakeScreens screens;
        screens.list = {screen(QRectF(0, 0, 2560, 1440)), screen(QRectF(2560, 0, 1920, 1080))};
        screens.main = screens.list.at(1);
        const NotchGeometry g(NotchGeometry::preferredScreen(screens));
        QCOMPARE(g.screen, screens.main);
        QCOMPARE(g.isRealNotch, false);
        // Centred on the second screen: 2560 + 960 - 95 = 3425. The first screen would have given
        // x = 1185.
        QCOMPARE(g.notchRect(), QRectF(2560 + 960 - 95, 1080 - 24, 190, 24));
    }
};

// Needs no GUI application, since the screens are plain fakes.
QTEST_GUILESS_MAIN(TestNotchGeometry)
#include "tst_notch_geometry.moc"
