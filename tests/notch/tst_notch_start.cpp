// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotchHarness.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Starts a notch controller on faked screens, event monitors, clock and panel host, then checks
// what it did to the panel, the monitors, the polling and standard error. Most tests get a running
// controller from startedFixture(), whose setup callback changes the fakes before the start. Two
// build the fixture by hand to watch the start or the teardown itself. Preference changes take
// effect only once deliverQueued() runs, and a hover only once the fake clock moves, so the order
// of these calls is part of each test. The metatype declarations let sets and callbacks travel
// through the data rows.
Q_DECLARE_METATYPE(ModuleSet)
Q_DECLARE_METATYPE(ComponentSet)

namespace {

// Sends standard error to a file until take().
class StderrCapture
{
public:
    StderrCapture()
    {
        // The temporary file has no descriptor until it is opened, and the redirection below needs
        // handle().
        m_file.open();
        // Text buffered before the capture must go to the real standard error, or it would turn up
        // in the captured bytes.
        std::fflush(stderr);
        // The duplicate is the only way back to the original stream. While it is not negative, the
        // capture is active.
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { take(); }
    QByteArray take()
    {
        // A second call, such as the destructor's after an explicit take(), returns empty bytes
        // and does not restore twice.
        if (m_saved < 0)
            return {};
        // Flushed while descriptor 2 still points to the file; after the restore, buffered text
        // would miss the capture.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
        // Read through a second file object, because m_file shares its offset with the redirected
        // descriptor and stands at the end of what was written. The file exists until m_file is
        // destroyed.
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Sets or removes PELLORI_DEBUG for one test.
class DebugEnvironment
{
public:
    explicit DebugEnvironment(const QByteArray &value)
    {
        // Null and empty differ here: QByteArray() removes the variable, while QByteArray("") sets
        // it to an empty value, which still turns the debug lines on.
        if (value.isNull())
            ::unsetenv("PELLORI_DEBUG");
        else
            ::setenv("PELLORI_DEBUG", value.constData(), 1);
    }
    ~DebugEnvironment() { ::unsetenv("PELLORI_DEBUG"); }
};

using Setup = std::function<void(ControllerFixture &)>;

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace that holds the alias.
Q_DECLARE_METATYPE(Setup)

class TestNotchStart : public QObject
{
    Q_OBJECT

private slots:
    void startLaysThePanelOnTheNotch()
    {
        auto f = startedFixture([](ControllerFixture &f) { useOnlyScreen(f, notchedScreen()); });
        QVERIFY(f->panelHost.last);
        const ViewObjects &o = f->panelHost.objects;
        const QList<QObject *> handed{o.store, o.shelf, o.music, o.clipboard, o.focusTimer, o.preferences, o.controller};
        const QList<QObject *> expected{&f->store,      &f->shelf,       &f->music,     &f->clipboard,
                                        &f->focusTimer, &f->preferences, &f->controller};
        // Compares addresses, so the view must receive the fixture's own objects, each in its
        // right slot, and not copies.
        QCOMPARE(handed, expected);
        QCOMPARE(f->panelHost.notchSize, QSizeF(184, 32));
        QVERIFY(f->panelHost.isRealNotch);
        // The y axis points up: 950 + 32 = 982 is the top edge of the screen, and 664 + 92 = 756
        // its horizontal middle.
        QCOMPARE(panelOf(*f).frame(), QRectF(664, 950, 184, 32));
        QVERIFY(!panelOf(*f).ignoresMouse);
        // The whole call list is compared, so a start that laid the panel out again or ordered it
        // in twice would fail.
        QCOMPARE(panelOf(*f).calls, QStringList{"orderFront"});
        QCOMPARE(f->monitors.globalMoved.size(), 1);
        QCOMPARE(f->monitors.localMoved.size(), 1);
        QCOMPARE(f->monitors.localKey.size(), 1);
        QCOMPARE(f->monitors.globalDown.size(), 1);
    }

    void withoutAScreenNothingIsInstalled()
    {
        auto f = startedFixture([](ControllerFixture &f) {
            // Both the list and the main screen are cleared, so neither can supply a geometry.
            f.screens.list.clear();
            f.screens.main = nullptr;
        });
        QVERIFY(!f->panelHost.last);
        QVERIFY(!f->controller.geometry());
        QCOMPARE(f->monitors.count(), 0);
        QVERIFY(!f->music.isPolling());
        QVERIFY(!f->clipboard.isPolling());

        // Inert: nothing opens, nothing is scheduled.
        f->controller.beginFileDrag();
        f->controller.close(true);
        QVERIFY(!f->controller.isOpen());
        QCOMPARE(controllerTimers(*f), 0);

        // A screen that appears later gives a geometry, still no panel.
        useOnlyScreen(*f, std::make_shared<FakeScreen>());
        f->controller.refreshGeometry();
        QVERIFY(f->controller.geometry());
        f->controller.beginFileDrag();
        QVERIFY(!f->controller.isOpen());
    }

    // Without access to other applications' events, the panel's own events still drive it.
    void refusedMonitorsAreSkipped()
    {
        auto f = startedFixture([](ControllerFixture &f) { f.monitors.refuseGlobal = true; });
        // Of the four monitors a start installs, the two local ones remain: pointer moves and
        // keys.
        QCOMPARE(f->monitors.count(), 2);
        f->monitors.moveOverPanel(notchCentre(*f));
        // Hovering opens after a delay, so the controller is still closed until the fake clock has
        // moved.
        f->clock.advance(0.1);
        QVERIFY(f->controller.isOpen());
        QVERIFY(f->monitors.press(Qt::Key_Escape));
        QVERIFY(!f->controller.isOpen());

        // With no monitor at all the start still goes through and creates the panel.
        auto refused = startedFixture([](ControllerFixture &f) { f.monitors.refuseAll = true; });
        QCOMPARE(refused->monitors.count(), 0);
        QVERIFY(refused->panelHost.last);
    }

    void clickElsewhereClosesOnlyAnOpenPanel()
    {
        auto f = startedFixture();
        const QStringList before = panelOf(*f).calls;
        f->monitors.clickElsewhere();
        // Compared only after settling, so that work put off by the click would show up in the
        // calls too.
        settle(*f);
        QCOMPARE(panelOf(*f).calls, before); // a closed panel is not re-laid

        hoverOpen(*f);
        settle(*f);
        f->monitors.clickElsewhere();
        QVERIFY(!f->controller.isOpen());
    }

    void tearDownRemovesTheMonitorsAndSilencesHandlers()
    {
        // This fixture's own controller is never started, so every monitor counted below belongs
        // to the inner one.
        ControllerFixture f;
        std::function<bool(const KeyPress &)> keyHandler;
        std::function<void()> movedHandler;
        {
            // Shares the fixture's stores and fakes but dies at the end of the inner scope, while
            // the clock and the monitors live on.
            NotchController other(f.store, f.shelf, f.music, f.clipboard, f.focusTimer, f.preferences,
                                  NotchController::Services{f.clock, f.screens, f.monitors, f.panelHost});
            other.start();
            QCOMPARE(f.monitors.count(), 4);
            // Copies of the handlers, which can still be called after the controller has removed
            // its monitors and is gone.
            keyHandler = f.monitors.localKey.first();
            movedHandler = f.monitors.globalMoved.first();
            // (756, 970) is the middle of the notch at (661, 958), 190 x 24: 661 + 95 and 958 +
            // 12.
            f.monitors.moveTo(QPointF(756, 970)); // a delayed open is pending
            // A file drag opens at once, without the clock moving, so the controller is destroyed
            // while open.
            other.beginFileDrag();
            QVERIFY(other.isOpen());
        }
        QCOMPARE(f.monitors.count(), 0);
        // Handlers kept by the platform past the controller do nothing, and a local one passes keys on.
        QVERIFY(!keyHandler(KeyPress{Qt::Key_Escape, Qt::NoModifier}));
        // Nothing is asserted from here on: the late move, the hover delay running out and the
        // queued calls must simply not reach the destroyed controller.
        movedHandler();
        f.clock.advance(1);
        deliverQueued();
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("swallowed");
        // The mode expected after the key press, not the one to start from; every row starts on
        // music.
        QTest::addColumn<NotchModule>("module");
        QTest::addColumn<bool>("staysOpen");
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        // The panel shows music; all four modes are configured.
        QTest::newRow("Ctrl+Right: next") << int(Qt::Key_Right) << ctrl << true << true << NotchModule::clipboard
                                          << true;
        QTest::newRow("Ctrl+Left: previous") << int(Qt::Key_Left) << ctrl << true << true << NotchModule::files
                                             << true;
        // Only Ctrl decides for the arrows; further modifiers neither block the switch nor change
        // its direction.
        QTest::newRow("Ctrl+Alt+Left counts as Ctrl+Left")
            << int(Qt::Key_Left) << (ctrl | Qt::AltModifier) << true << true << NotchModule::files << true;
        QTest::newRow("Ctrl+Shift+Right counts as Ctrl+Right")
            << int(Qt::Key_Right) << (ctrl | Qt::ShiftModifier) << true << true << NotchModule::clipboard << true;
        QTest::newRow("Ctrl+keypad Right") << int(Qt::Key_Right) << (ctrl | Qt::KeypadModifier) << true << true
                                           << NotchModule::clipboard << true;
        // Not swallowed, so a text field in the panel can still move its cursor with the arrows.
        QTest::newRow("plain Right reaches the field") << int(Qt::Key_Right) << none << true << false
                                                       << NotchModule::music << true;
        QTest::newRow("plain Left reaches the field") << int(Qt::Key_Left) << none << true << false
                                                      << NotchModule::music << true;
        QTest::newRow("Alt+Right passes") << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::AltModifier) << true << false
                                          << NotchModule::music << true;
        QTest::newRow("Super+Right passes") << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::MetaModifier) << true << false
                                            << NotchModule::music << true;
        // Closing leaves the mode alone, so music is still expected. Escape works with modifiers
        // held as well.
        QTest::newRow("Escape closes") << int(Qt::Key_Escape) << none << true << true << NotchModule::music << false;
        QTest::newRow("Shift+Ctrl+Escape closes")
            << int(Qt::Key_Escape) << (ctrl | Qt::ShiftModifier) << true << true << NotchModule::music << false;
        QTest::newRow("Ctrl+A passes") << int(Qt::Key_A) << ctrl << true << false << NotchModule::music << true;
        // A closed panel must neither take the key nor change its mode unseen. The last column is
        // false because it was never open.
        QTest::newRow("Ctrl+Right while closed passes")
            << int(Qt::Key_Right) << ctrl << false << false << NotchModule::music << false;
        QTest::newRow("Escape while closed passes")
            << int(Qt::Key_Escape) << none << false << false << NotchModule::music << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, open);
        QFETCH(bool, swallowed);
        QFETCH(NotchModule, module);
        QFETCH(bool, staysOpen);
        auto f = startedFixture();
        // Selected before opening, so that the rows with a closed panel have a known mode to
        // compare as well.
        f->controller.select(NotchModule::music);
        if (open) {
            hoverOpen(*f);
            settle(*f);
        }
        // Taken after the opening has settled, so only calls caused by the key can differ.
        const QStringList before = panelOf(*f).calls;

        QCOMPARE(f->monitors.press(key, modifiers), swallowed);
        QCOMPARE(f->controller.module(), module);
        QCOMPARE(f->controller.isOpen(), staysOpen);
        settle(*f);
        if (!open)
            QCOMPARE(panelOf(*f).calls, before);
    }

    void firstReactionRunsAfterStartReturns()
    {
        // Built by hand because startedFixture() returns with the first reaction already
        // delivered, which would hide the state right after start().
        ControllerFixture f;
        f.controller.start();
        QVERIFY(!f.music.isPolling());
        QVERIFY(!f.clipboard.isPolling());
        deliverQueued();
        QVERIFY(f.music.isPolling());
        QVERIFY(f.clipboard.isPolling());
    }

    void pollingFollowsTheConfiguredModes_data()
    {
        QTest::addColumn<ModuleSet>("modulesOff");
        QTest::addColumn<ComponentSet>("componentsOff");
        QTest::addColumn<bool>("music");
        QTest::addColumn<bool>("clipboard");
        QTest::newRow("music mode off") << ModuleSet{NotchModule::music} << ComponentSet{} << false << true;
        // A mode whose components are all off counts as off: music is still enabled here, yet must
        // not poll.
        QTest::newRow("music enabled without components")
            << ModuleSet{} << ComponentSet{NotchComponent::nowPlaying, NotchComponent::transport} << false << true;
        // One remaining component, nowPlaying, is enough to keep the music polling.
        QTest::newRow("one music component left")
            << ModuleSet{} << ComponentSet{NotchComponent::transport} << true << true;
        QTest::newRow("clipboard mode off") << ModuleSet{NotchModule::clipboard} << ComponentSet{} << true << false;
        QTest::newRow("clipboard history off")
            << ModuleSet{} << ComponentSet{NotchComponent::clipboardHistory} << true << false;
        QTest::newRow("both off") << ModuleSet{NotchModule::music, NotchModule::clipboard} << ComponentSet{} << false
                                  << false;
    }
    void pollingFollowsTheConfiguredModes()
    {
        QFETCH(ModuleSet, modulesOff);
        QFETCH(ComponentSet, componentsOff);
        QFETCH(bool, music);
        QFETCH(bool, clipboard);
        auto f = startedFixture();
        // Both must poll beforehand, or the rows expecting false would prove nothing.
        QVERIFY(f->music.isPolling() && f->clipboard.isPolling());

        for (NotchModule m : modulesOff.toList(Notch::allModules()))
            f->preferences.setEnabled(m, false);
        for (NotchComponent c : componentsOff.toList(Notch::allComponents()))
            f->preferences.setEnabled(c, false);
        QVERIFY(f->music.isPolling() && f->clipboard.isPolling()); // delivered through the event loop
        deliverQueued();
        QCOMPARE(f->music.isPolling(), music);
        QCOMPARE(f->clipboard.isPolling(), clipboard);

        // Switched back on, the polling comes back.
        for (NotchModule m : Notch::allModules())
            f->preferences.setEnabled(m, true);
        for (NotchComponent c : Notch::allComponents())
            f->preferences.setEnabled(c, true);
        deliverQueued();
        QVERIFY(f->music.isPolling() && f->clipboard.isPolling());
    }

    // An assignment of the same value is a change too, and runs the reaction again.
    void reassigningTheSameModesRunsTheReaction()
    {
        auto f = startedFixture();
        // Stopped behind the controller's back, so polling can resume only if the reaction runs
        // again.
        f->music.stopPolling();
        f->preferences.setEnabledModules(f->preferences.enabledModules());
        deliverQueued();
        QVERIFY(f->music.isPolling());
    }

    void theOpenPanelChangesPageWhenItsModeGoes()
    {
        auto f = startedFixture();
        // The panel opens on the last used mode, so this chooses the page that is about to
        // disappear.
        f->preferences.setLastModule(NotchModule::clipboard);
        hoverOpen(*f);
        settle(*f);
        QCOMPARE(f->controller.module(), NotchModule::clipboard);

        // Clipboard history is enough to take the clipboard mode with it, although the mode itself
        // stays enabled.
        f->preferences.setEnabled(NotchComponent::clipboardHistory, false);
        deliverQueued();
        QCOMPARE(f->controller.module(), NotchModule::tasks);
        // The replacement is stored as well, so the next opening does not ask for the lost mode.
        QCOMPARE(f->preferences.lastModule(), NotchModule::tasks);
        QVERIFY(f->controller.isOpen());
        QCOMPARE(controllerTimers(*f), 0);
    }

    void debugLines_data()
    {
        QTest::addColumn<QByteArray>("environment"); // null: unset
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QByteArray>("started");
        QTest::addColumn<QByteArray>("opened");

        // The notch is centred at the top of a 1512 x 982 screen: x = (1512 - 190) / 2 = 661, y =
        // 982 - 24 = 958.
        QTest::newRow("fallback, empty value")
            << QByteArray("") << Setup() << QByteArray("started notch=(661.0, 958.0, 190.0, 24.0) real=false\n")
            << QByteArray("open module=tasks\n");
        QTest::newRow("real notch")
            << QByteArray("1") << Setup([](ControllerFixture &f) {
                   useOnlyScreen(f, notchedScreen());
                   f.preferences.setLastModule(NotchModule::clipboard);
               })
            << QByteArray("started notch=(664.0, 950.0, 184.0, 32.0) real=true\n")
            << QByteArray("open module=clipboard\n");
        // x = -1513 + (1513 - 190) / 2 = -851.5 and y = -10.25 + 982 - 24 = 947.75: the screen's
        // origin counts, and halves and quarters are printed unrounded.
        QTest::newRow("fractional and negative origin")
            << QByteArray("yes") << Setup([](ControllerFixture &f) {
                   useOnlyScreen(f, std::make_shared<FakeScreen>(QRectF(-1513, -10.25, 1513, 982)));
               })
            << QByteArray("started notch=(-851.5, 947.75, 190.0, 24.0) real=false\n")
            << QByteArray("open module=tasks\n");
        // The panel starts and opens as usual here; only the output has to stay empty.
        QTest::newRow("unset") << QByteArray() << Setup() << QByteArray("") << QByteArray("");
        QTest::newRow("no screen") << QByteArray("") << Setup([](ControllerFixture &f) {
            f.screens.list.clear();
            f.screens.main = nullptr;
        }) << QByteArray("") << QByteArray("");
    }
    void debugLines()
    {
        QFETCH(QByteArray, environment);
        QFETCH(Setup, setup);
        QFETCH(QByteArray, started);
        QFETCH(QByteArray, opened);
        // Set before the fixture exists, so the controller finds it at start, and declared first
        // so that it outlasts the fixture.
        DebugEnvironment env(environment);

        StderrCapture startCapture;
        auto f = startedFixture(setup);
        // take() puts standard error back before the comparison, so a failure report does not end
        // up in the capture.
        QCOMPARE(startCapture.take(), started);
        // Without a screen there is no panel to hover, so the row ends after the start output.
        if (!f->controller.panel())
            return;

        StderrCapture openCapture;
        hoverOpen(*f);
        settle(*f);
        // Closed while still capturing: the expected text holds only the open line, so closing
        // must print nothing.
        f->controller.close(false);
        QCOMPARE(openCapture.take(), opened);
    }
};

// Everything on screen is faked, so the tests need an event loop but no display.
QTEST_GUILESS_MAIN(TestNotchStart)
#include "tst_notch_start.moc"
