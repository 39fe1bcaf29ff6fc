// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotchHarness.h"

#include <QSignalSpy>
#include <QTest>

// Lets ModuleSet be used as a test data column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ModuleSet)

namespace {

// On the fallback 1512 × 982 screen.
const QRectF kNotch(661, 958, 190, 24);
// 560 × 190, centred and hanging from the top edge: x = (1512 − 560) / 2 = 476. Here y grows
// upwards, so the top of the screen is 982 and y = 982 − 190 = 792.
const QRectF kOpen(476, 792, 560, 190);
// Where the close animation ends: still the full 560 wide but only 40 high, 982 − 40 = 942. The
// panel then jumps from here to kNotch.
const QRectF kCollapse(476, 942, 560, 40);
// Outside the notch, the open panel and the slack around it.
const QPointF kFarAway(100, 100);

// y of a cubic Bézier timing curve at time fraction x, solved independently of Qt's curve.
double bezierAt(QPointF c1, QPointF c2, double x)
{
    // One coordinate of the curve. The end points are 0 and 1, so the term of the first drops out
    // and that of the last is just t cubed.
    auto coord = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // Halves the interval around the parameter whose x matches. This needs x to rise steadily with
    // t, which holds while both control points have x between 0 and 1. Sixty halvings go beyond
    // the precision of a double.
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (coord(c1.x(), c2.x(), mid) < x ? lo : hi) = mid;
    }
    return coord(c1.y(), c2.y(), (lo + hi) / 2);
}

// Interpolates position and size separately: f = 0 gives a, f = 1 gives b.
QRectF mix(const QRectF &a, const QRectF &b, double f)
{
    return QRectF(a.x() + (b.x() - a.x()) * f, a.y() + (b.y() - a.y()) * f, a.width() + (b.width() - a.width()) * f,
                  a.height() + (b.height() - a.height()) * f);
}

// Each of the four components must be within the tolerance, so a negated call only says that at
// least one of them is off by that much.
bool near(const QRectF &a, const QRectF &b, double tolerance)
{
    return std::abs(a.x() - b.x()) < tolerance && std::abs(a.y() - b.y()) < tolerance &&
           std::abs(a.width() - b.width()) < tolerance && std::abs(a.height() - b.height()) < tolerance;
}

// The last n entries, in order; the list must hold at least n.
QStringList tail(const QStringList &l, int n) { return l.mid(l.size() - n); }

} // namespace

class TestNotchController : public QObject
{
    Q_OBJECT

private slots:
    // ---- hover ----

    void brushingPastTheNotchOpensNothing()
    {
        auto f = startedFixture();
        f->monitors.moveTo(notchCentre(*f));
        // Half of the 0.1 s opening delay, so the open is still pending when the pointer leaves.
        f->clock.advance(0.05);
        f->monitors.moveTo(kFarAway);
        f->clock.advance(1);
        QVERIFY(!f->controller.isOpen());
        // Leaving removes the pending open instead of letting it run out and be ignored.
        QCOMPARE(controllerTimers(*f), 0);
        QCOMPARE(panelOf(*f).frame(), kNotch);

        // The cancelled hover leaves nothing behind: the next rest opens on its own deadline.
        f->monitors.moveTo(notchCentre(*f));
        // 0.099 + 0.001 s makes up the full delay, counted from this second arrival. Time left
        // over from the first hover would open the panel early.
        f->clock.advance(0.099);
        QVERIFY(!f->controller.isOpen());
        f->clock.advance(0.001);
        QVERIFY(f->controller.isOpen());
    }

    void restingOpensOnceAfterTheFirstMovement()
    {
        auto f = startedFixture();
        QSignalSpy opened(&f->controller, &NotchController::isOpenChanged);
        f->monitors.moveTo(notchCentre(*f));
        // Nine movements, 10 ms apart, drift at most 9 points from the centre at x = 756, so they
        // stay on the notch, which ends at 851.
        for (int i = 1; i <= 9; ++i) {
            f->clock.advance(0.01);
            f->monitors.moveTo(notchCentre(*f) + QPointF(i, 0));
        }
        // Further movements neither add a timer nor restart the one running.
        QCOMPARE(controllerTimers(*f), 1);
        // 0.09 + 0.0099 = 0.0999 s since the first movement, just short of the delay. Had each
        // movement restarted it, the panel would still be closed after the next step.
        f->clock.advance(0.0099);
        QVERIFY(!f->controller.isOpen());
        f->clock.advance(0.0001);
        QVERIFY(f->controller.isOpen());
        QCOMPARE(opened.count(), 1);
        QCOMPARE(panelOf(*f).keyRequests, 1);

        // Movements over the panel once it is open must not open it again or ask for keyboard
        // focus a second time.
        for (int i = 0; i < 5; ++i)
            f->monitors.moveTo(notchCentre(*f));
        f->clock.advance(1);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(panelOf(*f).keyRequests, 1);
    }

    // A hand holding a button over the notch is dragging something: the card opens for a file drag
    // through the drop target only, and for a plain rest once the button is up.
    void aHandHoldingAButtonOpensNothing()
    {
        auto f = startedFixture();
        f->monitors.buttonDown = true;
        f->monitors.moveTo(notchCentre(*f));
        f->clock.advance(1);
        QVERIFY(!f->controller.isOpen());
        QCOMPARE(controllerTimers(*f), 0);

        f->monitors.buttonDown = false;
        f->monitors.moveTo(notchCentre(*f) + QPointF(1, 0));
        f->clock.advance(NotchController::openDelay);
        QVERIFY(f->controller.isOpen());
    }

    // Minimum edges belong to the rectangle, maximum edges do not; there is no slack around the notch.
    void hoverArea_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("opens");
        QTest::newRow("bottom-left corner") << QPointF(661, 958) << true;
        // The notch spans 661 to 851 and 958 to 982, so this point is 0.1 short of both far edges.
        QTest::newRow("just inside the far corner") << QPointF(850.9, 981.9) << true;
        // 661 + 190 = 851 is already outside. QRectF::contains() would accept this edge, so it
        // can't replace the half-open test.
        QTest::newRow("right edge") << QPointF(851, 970) << false;
        QTest::newRow("top edge") << QPointF(756, 982) << false;
        QTest::newRow("just left") << QPointF(660.9, 970) << false;
        QTest::newRow("just below") << QPointF(756, 957.9) << false;
    }
    void hoverArea()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, opens);
        auto f = startedFixture();
        f->monitors.moveTo(point);
        // The whole opening delay, so a point that counts as on the notch has opened the panel by
        // now.
        f->clock.advance(0.1);
        QCOMPARE(f->controller.isOpen(), opens);
    }

    // The open panel is 476..1036 × 792..982; the pointer may stray 6 points.
    void leavingTheOpenPanel_data()
    {
        // With the slack, the area runs from 470 up to but not including 1042 across, and starts
        // at 786 from below. The half-open rule of the notch applies here too.
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("closes");
        QTest::newRow("5 left") << QPointF(471, 900) << false;
        // 476 − 6 = 470 is the minimum edge, which belongs to the area.
        QTest::newRow("exactly 6 left") << QPointF(470, 900) << false;
        QTest::newRow("7 left") << QPointF(469, 900) << true;
        QTest::newRow("5 right") << QPointF(1041, 900) << false;
        // 1036 + 6 = 1042 is the maximum edge, which does not, so the same distance closes on this
        // side.
        QTest::newRow("exactly 6 right") << QPointF(1042, 900) << true;
        QTest::newRow("5 below") << QPointF(700, 787) << false;
        QTest::newRow("7 below") << QPointF(700, 785) << true;
    }
    void leavingTheOpenPanel()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, closes);
        auto f = startedFixture();
        hoverOpen(*f);
        // Lets the panel reach its full frame first, as the slack is measured from the current
        // one.
        settle(*f);
        QCOMPARE(panelOf(*f).frame(), kOpen);

        f->monitors.moveTo(point);
        // One millisecond short of the 0.2 s closing delay: even a point that closes the panel has
        // not done so yet.
        f->clock.advance(0.199);
        QVERIFY(f->controller.isOpen());
        f->clock.advance(0.001);
        QCOMPARE(f->controller.isOpen(), !closes);
    }

    void returningBeforeTheDelayKeepsItOpen()
    {
        auto f = startedFixture();
        hoverOpen(*f);
        settle(*f);
        f->monitors.moveTo(kFarAway);
        f->clock.advance(0.15);
        // Back inside with 0.05 s of the delay left. This cancels the close, so the second that
        // follows changes nothing.
        f->monitors.moveTo(QPointF(700, 900));
        f->clock.advance(1);
        QVERIFY(f->controller.isOpen());
        QCOMPARE(controllerTimers(*f), 0);
    }

    // The slack is measured on the frame of the moment, also while the panel is still growing.
    void leavingMidAnimationUsesTheCurrentFrame()
    {
        auto f = startedFixture();
        hoverOpen(*f);
        // One animation step, enough for a frame that lies strictly between the closed and the
        // open one.
        f->clock.advance(1.0 / 60);
        const QRectF now = panelOf(*f).frame();
        QVERIFY(now.width() > kNotch.width() && now.width() < kOpen.width());
        // Inside the final open frame, but well outside the frame the panel has now.
        f->monitors.moveTo(QPointF(kOpen.x() + 2, kOpen.y() + 2));
        // 1/60 + 0.2 is about 0.217 s, so the closing delay runs out before the 0.22 s animation
        // finishes. The finished frame, which contains this point, comes too late to keep the
        // panel open.
        f->clock.advance(0.2);
        QVERIFY(!f->controller.isOpen());
    }

    // A close scheduled in the last steps of the animation, with the pointer outside the frame of
    // that moment but inside the slack of the finished one, is dropped when the frame arrives.
    void pendingCloseIsCheckedAgainstTheFinishedFrame()
    {
        auto f = startedFixture();
        hoverOpen(*f);
        // 0.2 of 0.22 s: the panel is almost at its full height but still ends slightly above its
        // final lower edge.
        f->clock.advance(0.2);
        const QRectF now = panelOf(*f).frame();
        QVERIFY(now.y() > kOpen.y());
        // Below the open frame: outside the frame of now grown by 6, inside the open one's slack.
        const QPointF resting(kOpen.center().x(), (now.y() - 6 + kOpen.y() - 6) / 2);
        // Guards the setup: if the two limits were equal, the rest of the test would prove
        // nothing.
        QVERIFY(resting.y() < now.y() - 6 && resting.y() > kOpen.y() - 6);
        f->monitors.moveTo(resting);
        // Only 0.02 s of the 0.2 s closing delay has passed, so the close is still pending when
        // the last frame arrives.
        f->clock.advance(0.02); // the animation ends
        QVERIFY(near(panelOf(*f).frame(), kOpen, 1e-9));
        // Well past the closing deadline, without another movement: the arrival of the frame
        // itself dropped the close.
        f->clock.advance(1);
        QVERIFY(f->controller.isOpen());
    }

    // ---- pinning ----

    void pinnedPanelStillClosesOnDemand_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("escape") << true;
        QTest::newRow("click elsewhere") << false;
    }
    void pinnedPanelStillClosesOnDemand()
    {
        QFETCH(bool, byEscape);
        auto f = startedFixture();
        hoverOpen(*f);
        f->controller.setPinned(true);
        f->monitors.moveTo(kFarAway);
        // Five times the closing delay. The pin keeps the pointer's absence from closing the
        // panel.
        f->clock.advance(1);
        QVERIFY(f->controller.isOpen());

        if (byEscape)
            QVERIFY(f->monitors.press(Qt::Key_Escape));
        else
            f->monitors.clickElsewhere();
        QVERIFY(!f->controller.isOpen());
        // Closing also drops the pin, so the next opening follows the pointer again.
        QVERIFY(!f->controller.isPinned());
        f->clock.advance(1);
        QCOMPARE(panelOf(*f).frame(), kNotch);
    }

    void pinningDuringAPendingCloseKeepsItOpen()
    {
        auto f = startedFixture();
        hoverOpen(*f);
        settle(*f);
        f->monitors.moveTo(kFarAway);
        // Half of the closing delay has gone when the pin is set; the pending close must not take
        // effect when the rest runs out.
        f->clock.advance(0.1);
        f->controller.setPinned(true);
        f->clock.advance(0.5);
        QVERIFY(f->controller.isOpen());

        // Unpinned, the next movement outside counts again.
        f->controller.setPinned(false);
        // The pointer is already here, but reporting the same place again counts as a movement and
        // starts a full 0.2 s.
        f->monitors.moveTo(kFarAway);
        f->clock.advance(0.2);
        QVERIFY(!f->controller.isOpen());
    }

    // A page that had the card pinned unpins it as the panel goes with the controller; that must
    // start nothing on a controller half torn down (the sanitized build sees any use after free).
    void teardownThatUnpinsStartsNothing()
    {
        auto f = startedFixture();
        hoverOpen(*f);
        settle(*f);
        f->controller.setPinned(true);
        f->monitors.moveTo(kFarAway);
        f->clock.advance(1);
        QVERIFY(f->controller.isOpen());

        int startedInTeardown = -1;
        ManualClock &clock = f->clock;
        NotchController &controller = f->controller;
        panelOf(*f).onDestroyed = [&] {
            const int before = clock.pendingTimers();
            controller.setPinned(false);
            startedInTeardown = clock.pendingTimers() - before;
        };
        f.reset();
        QCOMPARE(startedInTeardown, 0);
    }

    // The pointer that went away while the card was pinned counts once it is unpinned, without
    // another movement (natively on Wayland none comes after a drag out ends elsewhere).
    void unpinningLooksWhereThePointerIs_data()
    {
        QTest::addColumn<bool>("outside");
        QTest::newRow("outside: closes") << true;
        QTest::newRow("on the card: stays") << false;
    }
    void unpinningLooksWhereThePointerIs()
    {
        QFETCH(bool, outside);
        auto f = startedFixture();
        hoverOpen(*f);
        settle(*f);
        f->controller.setPinned(true);
        if (outside)
            f->monitors.moveTo(kFarAway);
        f->clock.advance(1);
        QVERIFY(f->controller.isOpen());

        f->controller.setPinned(false);
        f->clock.advance(1);
        QCOMPARE(f->controller.isOpen(), !outside);
    }

    // ---- closing and animations ----

    void closeAnimationEndsBackOnTheNotch()
    {
        auto f = startedFixture();
        hoverOpen(*f);
        settle(*f);
        // Puts the controller into a state the close could wrongly reset.
        f->controller.toggleSettings();
        const NotchModule module = f->controller.module();

        f->controller.close(true);
        QVERIFY(!f->controller.isOpen());
        // Settings and mode outlast the close, so the page doesn't change while it is shrinking.
        // The next opening is what leaves the settings.
        QVERIFY(f->controller.isShowingSettings());
        QCOMPARE(f->controller.module(), module);

        // One millisecond before the animation's 0.22 s are over.
        f->clock.advance(0.219);
        QVERIFY(panelOf(*f).visible);
        QVERIFY(panelOf(*f).frame() != kNotch);
        f->clock.advance(0.001);
        auto &panel = panelOf(*f);
        // The last animated frame, then the panel is taken off screen, moved to the notch and
        // shown again. Hidden in between, the jump from 560 to 190 points wide is never seen.
        QCOMPARE(tail(panel.calls, 4),
                 (QStringList{"setFrame", "orderOut", "setFrame:hidden", "orderFront"}));
        // The frame before the last is the end of the animation; the last is the notch.
        QCOMPARE(panel.frames.at(panel.frames.size() - 2), kCollapse);
        QCOMPARE(panel.frame(), kNotch);
        QVERIFY(panel.visible);
        QCOMPARE(controllerTimers(*f), 0);
    }

    void closingTwiceRelaysTheClosedPanel()
    {
        auto screen = std::make_shared<FakeScreen>();
        auto f = startedFixture([&](ControllerFixture &f) { useOnlyScreen(f, screen); });
        QSignalSpy openChanges(&f->controller, &NotchController::isOpenChanged);
        // Closing a closed panel is not skipped: it lays the panel out again and notifies.
        f->controller.close(false);
        QCOMPARE(panelOf(*f).frame(), kNotch);

        // The closed panel follows the screen's frame of the moment.
        screen->frameValue = QRectF(0, 0, 1728, 1117);
        // A frame nobody would compute, so the comparison below can only pass if the panel was
        // really laid out again.
        panelOf(*f).frameValue = QRectF(1, 2, 3, 4);
        f->controller.close(false);
        // Worked out from the new screen: (1728 − 190) / 2 = 769 and 1117 − 24 = 1093.
        QCOMPARE(panelOf(*f).frame(), QRectF(769, 1093, 190, 24));
        QCOMPARE(tail(panelOf(*f).calls, 3), (QStringList{"orderOut", "setFrame:hidden", "orderFront"}));
        QCOMPARE(openChanges.count(), 2); // notified on each assignment, also unchanged ones

        f->controller.close(true);
        settle(*f);
        QCOMPARE(panelOf(*f).frame(), QRectF(769, 1093, 190, 24));
    }

    // A reopen replaces the running close: the close still snaps the panel back, then it grows again.
    void reopeningDuringTheCloseAnimation()
    {
        auto f = startedFixture();
        hoverOpen(*f);
        settle(*f);
        f->controller.close(true);
        f->clock.advance(0.05);
        // 0.05 s plus the 0.1 s opening delay is 0.15 s, so the 0.22 s close is still running when
        // the open takes over.
        hoverOpen(*f);
        QVERIFY(f->controller.isOpen());
        // The interrupted close still went through its final step of hiding and placing the panel.
        QVERIFY(panelOf(*f).calls.contains("orderOut"));
        settle(*f);
        QCOMPARE(panelOf(*f).frame(), kOpen);
        QVERIFY(panelOf(*f).visible);
        // Gives a leftover step or ending of the old close the time to appear; the panel must stay
        // open.
        f->clock.advance(1);
        QCOMPARE(panelOf(*f).frame(), kOpen);
        QVERIFY(f->controller.isOpen());
    }

    void escapeWhileOpeningReplacesTheOpenAnimation()
    {
        auto f = startedFixture();
        hoverOpen(*f);
        // Stops the opening well before its end, so midway differs clearly from both end frames.
        f->clock.advance(0.05);
        const QRectF midway = panelOf(*f).frame();
        QVERIFY(f->monitors.press(Qt::Key_Escape));
        f->clock.advance(1.0 / 60);
        // The close starts where the open stopped, not from the open frame.
        QVERIFY(!near(midway, kOpen, 10));
        // The closing curve starts slowly, so a single 1/60 s step moves the frame by less than 2
        // points from where it began.
        QVERIFY(near(panelOf(*f).frame(), midway, 2));
        f->clock.advance(1);
        QCOMPARE(panelOf(*f).frame(), kNotch);
        QCOMPARE(controllerTimers(*f), 0);
    }

    // Control points and end frames of the two animations. Opening starts fast and eases out;
    // closing starts slowly. The close is measured towards kCollapse, since the jump to the notch
    // is not part of the curve.
    void animationsFollowTheirCurves_data()
    {
        QTest::addColumn<bool>("opening");
        QTest::addColumn<QPointF>("c1");
        QTest::addColumn<QPointF>("c2");
        QTest::addColumn<QRectF>("from");
        QTest::addColumn<QRectF>("to");
        QTest::newRow("open") << true << QPointF(0.2, 0.9) << QPointF(0.25, 1.0) << kNotch << kOpen;
        QTest::newRow("close") << false << QPointF(0.42, 0.0) << QPointF(1.0, 1.0) << kOpen << kCollapse;
    }
    void animationsFollowTheirCurves()
    {
        QFETCH(bool, opening);
        QFETCH(QPointF, c1);
        QFETCH(QPointF, c2);
        QFETCH(QRectF, from);
        QFETCH(QRectF, to);

        auto f = startedFixture();
        hoverOpen(*f);
        // A close needs a fully open panel to begin from kOpen, so the opening is finished first.
        if (!opening) {
            settle(*f);
            f->controller.close(true);
        }
        const double start = f->clock.now();
        f->clock.advance(6.0 / 60);
        // Six steps are 0.1 s, about 0.45 of the 0.22 s duration. Here both curves are far from
        // linear, which makes a wrong curve show.
        const double x = (6.0 / 60) / 0.22;
        const QRectF expected = mix(from, to, bezierAt(c1, c2, x));
        QVERIFY2(near(panelOf(*f).frame(), expected, 0.5),
                 qPrintable(QStringLiteral("frame %1 wide, expected %2")
                                .arg(panelOf(*f).frame().width())
                                .arg(expected.width())));
        // Far from a straight line at this point of either curve.
        QVERIFY(!near(panelOf(*f).frame(), mix(from, to, x), 20));

        // Advances by the difference, so the total is 0.2199 s after the start, whatever has
        // passed already.
        f->clock.advance(start + 0.2199 - f->clock.now());
        QVERIFY(panelOf(*f).frame() != to);
        f->clock.advance(0.0001);
        // Searches the history, because after a close the panel has already moved on to the notch
        // and kCollapse is no longer its last frame.
        QCOMPARE(panelOf(*f).frames.contains(to), true);
        if (opening)
            QCOMPARE(panelOf(*f).frame(), to);
        QCOMPARE(controllerTimers(*f), 0);
    }

    // ---- modes ----

    void selectingAnUnconfiguredModeChangesNothing()
    {
        auto f = startedFixture();
        f->preferences.setEnabled(NotchModule::files, false);
        // Without this the controller would still hold the old mode set and accept files.
        deliverQueued();
        f->controller.select(NotchModule::clipboard);
        // Created after the first select(), so both spies start at zero and count only what
        // follows.
        QSignalSpy changes(&f->controller, &NotchController::moduleChanged);
        QSignalSpy stored(&f->preferences, &Preferences::lastModuleChanged);

        f->controller.select(NotchModule::files);
        f->controller.select(QStringLiteral("Files"));
        f->controller.select(QStringLiteral("nonsense"));
        QCOMPARE(f->controller.module(), NotchModule::clipboard);
        QCOMPARE(f->preferences.lastModule(), NotchModule::clipboard);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(stored.count(), 0);

        // A configured one is shown and stored, also when it is already shown.
        f->controller.select(QStringLiteral("clipboard"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(stored.count(), 1);
    }

    // Cycling follows the fixed order tasks, files, music, clipboard and passes over modes that
    // are not in the set. It wraps at both ends, and a single mode leads back to itself.
    void cycling_data()
    {
        QTest::addColumn<ModuleSet>("enabled");
        QTest::addColumn<NotchModule>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<NotchModule>("expected");
        // Files is left out, which makes tasks and music neighbours.
        const ModuleSet three{NotchModule::tasks, NotchModule::music, NotchModule::clipboard};
        QTest::newRow("next of the last wraps") << three << NotchModule::clipboard << 1 << NotchModule::tasks;
        QTest::newRow("previous of the first wraps") << three << NotchModule::tasks << -1 << NotchModule::clipboard;
        QTest::newRow("next skips unconfigured") << three << NotchModule::tasks << 1 << NotchModule::music;
        QTest::newRow("previous skips unconfigured") << three << NotchModule::music << -1 << NotchModule::tasks;
        QTest::newRow("one mode") << ModuleSet{NotchModule::music} << NotchModule::music << 1 << NotchModule::music;
        QTest::newRow("one mode backwards")
            << ModuleSet{NotchModule::clipboard} << NotchModule::clipboard << -1 << NotchModule::clipboard;
    }
    void cycling()
    {
        QFETCH(ModuleSet, enabled);
        QFETCH(NotchModule, from);
        QFETCH(int, step);
        QFETCH(NotchModule, expected);
        auto f = startedFixture();
        f->preferences.setEnabledModules(enabled);
        // The new set has to arrive before select(), which ignores modes that are not configured.
        deliverQueued();
        f->controller.select(from);
        QCOMPARE(f->controller.module(), from);

        f->controller.cycle(step);
        QCOMPARE(f->controller.module(), expected);
        // The mode reached by cycling is also stored, as with select().
        QCOMPARE(f->preferences.lastModule(), expected);
    }

    void cyclingWhileSettingsShowDoesNothing()
    {
        auto f = startedFixture();
        f->controller.select(NotchModule::tasks);
        f->controller.toggleSettings();
        // Ignored rather than remembered: once the settings are gone, a single step leads from
        // tasks to files, not two steps on to music.
        f->controller.cycle(1);
        QCOMPARE(f->controller.module(), NotchModule::tasks);
        f->controller.toggleSettings();
        f->controller.cycle(1);
        QCOMPARE(f->controller.module(), NotchModule::files);
    }

    void openingPicksTheModeByContext_data()
    {
        QTest::addColumn<ModuleSet>("enabled");
        QTest::addColumn<NotchModule>("last");
        QTest::addColumn<NotchModule>("expected");
        const ModuleSet all{NotchModule::tasks, NotchModule::files, NotchModule::music, NotchModule::clipboard};
        QTest::newRow("the last mode") << all << NotchModule::clipboard << NotchModule::clipboard;
        QTest::newRow("last mode unconfigured: the first configured")
            << ModuleSet{NotchModule::music, NotchModule::clipboard} << NotchModule::tasks << NotchModule::music;
    }
    void openingPicksTheModeByContext()
    {
        QFETCH(ModuleSet, enabled);
        QFETCH(NotchModule, last);
        QFETCH(NotchModule, expected);
        auto f = startedFixture();
        f->preferences.setEnabledModules(enabled);
        deliverQueued();
        f->preferences.setLastModule(last);
        f->controller.toggleSettings();

        hoverOpen(*f);
        QCOMPARE(f->controller.module(), expected);
        settle(*f);
        QCOMPARE(f->preferences.lastModule(), expected);
        QVERIFY(!f->controller.isShowingSettings());
    }

    // The open shows the mode at once and writes it to disk only after its frames: a synced write
    // would hold up the first of them. Going away before then still stores it.
    void openingStoresItsModeAfterTheFrames_data()
    {
        QTest::addColumn<bool>("quitsEarly");
        QTest::newRow("after the frames") << false;
        QTest::newRow("controller gone first") << true;
    }
    void openingStoresItsModeAfterTheFrames()
    {
        QFETCH(bool, quitsEarly);
        auto f = startedFixture();
        f->dir.setAutoRemove(false);
        const QString folder = f->dir.path();
        const QString file = f->dir.filePath(QStringLiteral("Pellori.json"));
        const auto stored = [&file] { return QSettings(file, Preferences::jsonFormat()).value("lastModule").toString(); };
        f->preferences.setEnabledModules({NotchModule::music, NotchModule::clipboard});
        deliverQueued();
        f->preferences.setLastModule(NotchModule::tasks);
        QCOMPARE(stored(), QString("tasks"));

        hoverOpen(*f);
        QCOMPARE(f->controller.module(), NotchModule::music);
        QVERIFY(f->controller.isOpen());
        QCOMPARE(stored(), QString("tasks"));
        if (quitsEarly) {
            f.reset();
        } else {
            f->clock.advance(NotchController::animationDuration / 2);
            QCOMPARE(stored(), QString("tasks"));
            settle(*f);
        }
        QCOMPARE(stored(), QString("music"));
        QDir(folder).removeRecursively();
    }

    // A file drag opens the panel at once on the files mode and pins it, since the pointer may
    // leave while dragging. Ending the drag removes the pin but does not close the panel.
    void fileDragOpensOnTheTrayAndPins()
    {
        auto f = startedFixture();
        f->controller.select(NotchModule::music);
        f->controller.beginFileDrag();
        QVERIFY(f->controller.isOpen()); // at once, no delay
        QVERIFY(f->controller.isPinned());
        QVERIFY(f->controller.isDraggingFiles());
        QCOMPARE(f->controller.module(), NotchModule::files);
        QCOMPARE(f->preferences.lastModule(), NotchModule::files);

        f->monitors.moveTo(kFarAway);
        f->clock.advance(1);
        QVERIFY(f->controller.isOpen());

        f->controller.endFileDrag();
        QVERIFY(!f->controller.isPinned());
        QVERIFY(!f->controller.isDraggingFiles());
        QVERIFY(f->controller.isOpen());
        // After the drag the usual rule is back: a movement outside starts the 0.2 s closing
        // delay.
        f->monitors.moveTo(kFarAway);
        f->clock.advance(0.2);
        QVERIFY(!f->controller.isOpen());
    }

    void fileDragWithoutTheTrayDoesNothing()
    {
        auto f = startedFixture();
        QSignalSpy availability(&f->controller, &NotchController::fileTrayAvailableChanged);
        // The tray counts as available while either of these components is on, so both have to go.
        // No deliverQueued() is needed: availability follows the preferences directly.
        f->preferences.setEnabled(NotchComponent::shelf, false);
        f->preferences.setEnabled(NotchComponent::airdrop, false);
        // Checks only that a change was announced, not how often.
        QVERIFY(availability.count() > 0);
        QVERIFY(!f->controller.isFileTrayAvailable());

        f->controller.beginFileDrag();
        QVERIFY(!f->controller.isOpen());
        QVERIFY(!f->controller.isPinned());
        QVERIFY(!f->controller.isDraggingFiles());
        QCOMPARE(controllerTimers(*f), 0);

        // Leaving always unpins, whatever the tray says.
        f->controller.setPinned(true);
        f->controller.endFileDrag();
        QVERIFY(!f->controller.isPinned());
    }

    // ---- screen changes ----

    void refreshWhileClosedMovesToTheNewNotch()
    {
        auto external = std::make_shared<FakeScreen>(QRectF(0, 0, 2560, 1440));
        auto f = startedFixture([&](ControllerFixture &f) { useOnlyScreen(f, external); });
        QCOMPARE(panelOf(*f).frame(), QRectF(1185, 1416, 190, 24));

        auto builtIn = notchedScreen(QRectF(2560, 0, 1512, 982));
        f->screens.list = {external, builtIn};
        f->controller.refreshGeometry();
        QCOMPARE(f->controller.geometry()->screen, builtIn);
        QVERIFY(f->controller.geometry()->isRealNotch);
        QCOMPARE(panelOf(*f).frame(), QRectF(2560 + 664, 950, 184, 32));
        QCOMPARE(controllerTimers(*f), 0); // re-laid at once
        // The panel is told of the real notch: its closed face and its card's top bar follow it.
        QCOMPARE(panelOf(*f).notchSize, QSizeF(184, 32));
        QVERIFY(panelOf(*f).isRealNotch);

        // No screen at all: the last geometry stays.
        f->screens.list.clear();
        f->screens.main = nullptr;
        f->controller.refreshGeometry();
        QCOMPARE(f->controller.geometry()->screen, builtIn);
    }

    // A panel appearing along the top edge: the closed strip moves below it, and the hover area,
    // the open card and the slack around it go with it.
    void topPanelMovesTheHoverAreaAndTheCard()
    {
        auto screen = std::make_shared<FakeScreen>();
        auto f = startedFixture([&](ControllerFixture &f) { useOnlyScreen(f, screen); });
        screen->topPanel = 32;
        f->controller.refreshGeometry();
        QCOMPARE(panelOf(*f).frame(), QRectF(661, 926, 190, 24));

        // Where the strip was is the panel now: resting there opens nothing.
        f->monitors.moveTo(QPointF(756, 970));
        f->clock.advance(0.1);
        QVERIFY(!f->controller.isOpen());

        f->monitors.moveTo(QPointF(756, 930));
        f->clock.advance(0.1);
        QVERIFY(f->controller.isOpen());
        settle(*f);
        QCOMPARE(panelOf(*f).frame(), QRectF(476, 760, 560, 190));

        // The pointer on the panel above the card is 10 points out, beyond the 6 of slack.
        f->monitors.moveTo(QPointF(756, 960));
        QVERIFY(f->controller.isOpen());
        f->clock.advance(NotchController::closeDelay);
        QVERIFY(!f->controller.isOpen());
        settle(*f);
        QCOMPARE(panelOf(*f).frame(), QRectF(661, 926, 190, 24));
    }

    void refreshWhileOpenRelaysTheOpenFrameAtOnce()
    {
        auto screen = std::make_shared<FakeScreen>();
        auto f = startedFixture([&](ControllerFixture &f) { useOnlyScreen(f, screen); });
        hoverOpen(*f);
        f->clock.advance(0.05); // mid-animation
        // The same screen object now reports another size, as after a change of resolution.
        screen->frameValue = QRectF(0, 0, 1920, 1080);
        f->controller.refreshGeometry();
        QVERIFY(f->controller.isOpen());
        // The full open frame on the new screen, without animation: (1920 − 560) / 2 = 680 and
        // 1080 − 190 = 890.
        QCOMPARE(panelOf(*f).frame(), QRectF(680, 890, 560, 190));
        // Long enough for the interrupted animation to have ended; no late step may pull the panel
        // back to the old screen's frame.
        f->clock.advance(1);
        QCOMPARE(panelOf(*f).frame(), QRectF(680, 890, 560, 190));
    }
};

// A core application is enough, as the panel and screens are fakes, but one must exist for the
// queued deliveries to be sent.
QTEST_GUILESS_MAIN(TestNotchController)
#include "tst_notch_controller.moc"
