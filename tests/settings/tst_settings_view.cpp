// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window's content: every control shows the preferences as they are after each
// click, normalisation included, and the fixed texts are the ones the user reads.
#include "SettingsCases.h"

#include "settings/SettingsView.h"
#include "support/FakeLoginItem.h"

#include <QFont>
#include <QQuickItem>
#include <QTest>

// Drives a SettingsView over a StoredPreferences with synthetic mouse and key events, then
// compares the properties of the items with the preferences object. Items are found by name
// through view.item(), with "modeSwitch." or "componentCheck." put before the raw name. Each test
// that needs a view builds its own, so no state passes from one to the next. Tests that send input
// first show the window and wait until it is exposed or active, while those that just read or set
// properties leave it hidden.
class TestSettingsView : public QObject
{
    Q_OBJECT

    static QQuickItem *modeSwitch(SettingsView &view, const QString &module)
    {
        return view.item(QStringLiteral("modeSwitch.") + module);
    }
    // Null when the component has no checkbox, as with "clipboardHistory", so a loop over all
    // components must test the pointer first.
    static QQuickItem *check(SettingsView &view, const QString &component)
    {
        return view.item(QStringLiteral("componentCheck.") + component);
    }
    // The pointer must not be null. An item without a "checked" property reads as false, because
    // an invalid QVariant converts to false.
    static bool isChecked(const QQuickItem *control) { return control->property("checked").toBool(); }
    static QString text(const QQuickItem *item) { return item->property("text").toString(); }
    static QFont font(const QQuickItem *item) { return item->property("font").value<QFont>(); }
    // Every item whose name starts so, in the order the window shows them.
    static QList<QQuickItem *> named(QQuickItem *item, const QString &prefix)
    {
        QList<QQuickItem *> found;
        // isVisible() is the effective visibility, so an item under a hidden parent is left out
        // too. It does not depend on the window being shown. A parent comes before its children,
        // which gives the sequence the order tests compare.
        if (item->objectName().startsWith(prefix) && item->isVisible())
            found << item;
        for (QQuickItem *child : item->childItems())
            found << named(child, prefix);
        return found;
    }

    // A click where the control takes it: a checkbox's box and label, a switch's whole row.
    static void click(SettingsView &view, QQuickItem *control)
    {
        // The centre is in the control's own coordinates. The scene's coordinates are the
        // window's, which is what mouseClick expects.
        const QPointF centre(control->width() / 2, control->height() / 2);
        QTest::mouseClick(&view, Qt::LeftButton, {}, control->mapToScene(centre).toPoint());
    }

    static void clickControl(SettingsView &view, const QString &raw)
    {
        // The raw name decides the kind of control: "tasks" is a module and gives
        // modeSwitch.tasks, "airdrop" is not and gives componentCheck.airdrop.
        QQuickItem *control = Notch::moduleFromRaw(raw) ? modeSwitch(view, raw) : check(view, raw);
        QVERIFY2(control, qPrintable(raw));
        // A disabled control would swallow the click, and the row would fail later with a mismatch
        // that does not name the cause.
        QVERIFY2(control->isEnabled(), qPrintable(raw));
        click(view, control);
    }

private slots:
    void clicksShowWhatThePreferencesSettleOn_data() { addNormalisationRows(); }
    void clicksShowWhatThePreferencesSettleOn()
    {
        QFETCH(QStringList, modules);
        QFETCH(QStringList, components);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, shownModules);
        QFETCH(QStringList, shownComponents);

        // Declared before the view so that it outlives it: locals are destroyed in reverse order,
        // and the view keeps following these preferences.
        StoredPreferences prefs(modules, components);
        SettingsView view(*prefs);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        for (const QString &raw : clicks) {
            clickControl(view, raw);
            // A failed QVERIFY2 inside clickControl returns from that helper alone, so the loop
            // has to stop the test itself.
            if (QTest::currentTestFailed())
                return;
        }

        // Checked both ways: a switch that is on but not expected fails just as an expected one
        // that is off.
        for (const QString &module : kAllModules)
            QVERIFY2(isChecked(modeSwitch(view, module)) == shownModules.contains(module), qPrintable(module));
        for (const QString &component : kAllComponents) {
            // A component without a checkbox is passed over here. The comparison of the stored
            // names below still covers it.
            if (QQuickItem *box = check(view, component))
                QVERIFY2(isChecked(box) == shownComponents.contains(component), qPrintable(component));
        }
        // These compare whole lists, so the order of the names counts too, unlike the membership
        // checks above.
        QCOMPARE(prefs->enabledModuleNames(), shownModules);
        QCOMPARE(prefs->enabledComponentNames(), shownComponents);
    }

    // Without the pointer: Tab walks the controls in the order they are shown, Space works the one
    // that has the focus, and the quit button comes last.
    void theKeyboardWorksTheControls()
    {
        StoredPreferences prefs;
        FakeLoginItem login;
        SettingsView view(*prefs, &login);
        view.show();
        view.requestActivate();
        // Keyboard focus goes with the active window, so exposure, enough for the mouse tests, is
        // not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&view));

        QTest::keyClick(&view, Qt::Key_Tab);
        QTRY_COMPARE(view.activeFocusItem(), modeSwitch(view, "tasks"));
        QTest::keyClick(&view, Qt::Key_Space);
        QVERIFY(!prefs->enabledModules().contains(NotchModule::tasks));
        QVERIFY(!isChecked(modeSwitch(view, "tasks")));

        // The components of a mode that is off are out of reach: on to the next mode.
        QTest::keyClick(&view, Qt::Key_Tab);
        QCOMPARE(view.activeFocusItem(), modeSwitch(view, "files"));
        QTest::keyClick(&view, Qt::Key_Tab);
        QCOMPARE(view.activeFocusItem(), check(view, "airdrop"));
        QTest::keyClick(&view, Qt::Key_Space);
        QVERIFY(!prefs->enabledComponents().contains(NotchComponent::airdrop));
        QVERIFY(!isChecked(check(view, "airdrop")));

        // Back from "airdrop" to "files", then to "tasks": the checkboxes of "tasks" lie between
        // the two but are still disabled, so two steps suffice.
        QTest::keyClick(&view, Qt::Key_Backtab);
        QTest::keyClick(&view, Qt::Key_Backtab);
        QCOMPARE(view.activeFocusItem(), modeSwitch(view, "tasks"));
        QTest::keyClick(&view, Qt::Key_Space);
        QVERIFY(prefs->enabledModules().contains(NotchModule::tasks));

        // "tasks" is the first control, so one step back wraps round to the last, the quit button.
        // The login switch is next to it in the chain because a login item was passed to the view.
        QTest::keyClick(&view, Qt::Key_Backtab);
        QCOMPARE(view.activeFocusItem(), view.item(QStringLiteral("quit")));
        QTest::keyClick(&view, Qt::Key_Backtab);
        QCOMPARE(view.activeFocusItem(), view.item(QStringLiteral("startAtLogin")));
        QTest::keyClick(&view, Qt::Key_Space);
        QVERIFY(login.enabled);
    }

    void changesMadeElsewhereShowAtOnce()
    {
        StoredPreferences prefs;
        SettingsView view(*prefs);
        // The preferences are changed directly and the controls read with no turn of the event
        // loop between, so the view has to update within these calls.
        prefs->setEnabled(NotchModule::music, false);
        prefs->setEnabled(NotchComponent::shelf, false);
        QVERIFY(!isChecked(modeSwitch(view, "music")));
        QVERIFY(!isChecked(check(view, "shelf")));
        // Turning off "shelf" must leave the other component of the same mode alone.
        QVERIFY(isChecked(check(view, "airdrop")));
    }

    void componentsOfAModeThatIsOffAreDimmedAndKeepTheirState()
    {
        StoredPreferences prefs;
        SettingsView view(*prefs);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem *group = view.item(QStringLiteral("components.files"));
        QVERIFY(group);
        QCOMPARE(group->opacity(), 1.0);

        click(view, modeSwitch(view, "files"));
        QCOMPARE(group->opacity(), 0.4);
        // Turning the mode off disables its checkboxes but does not uncheck them, so the earlier
        // choice is back when the mode is turned on again.
        for (const char *component : {"airdrop", "shelf"}) {
            QVERIFY(!check(view, component)->isEnabled());
            QVERIFY(isChecked(check(view, component)));
        }
        // A disabled checkbox ignores clicks.
        click(view, check(view, "shelf"));
        // The click goes through click() because clickControl() would fail on a disabled control.
        QVERIFY(prefs->enabledComponents().contains(NotchComponent::shelf));

        click(view, modeSwitch(view, "files"));
        QCOMPARE(group->opacity(), 1.0);
        QVERIFY(check(view, "shelf")->isEnabled());
        // The other modes were never touched.
        QCOMPARE(view.item(QStringLiteral("components.music"))->isEnabled(), true);
    }

    void clipboardHasItsSwitchOnly()
    {
        StoredPreferences prefs;
        SettingsView view(*prefs);
        QVERIFY(modeSwitch(view, "clipboard"));
        const QQuickItem *group = view.item(QStringLiteral("components.clipboard"));
        // Either no group at all or a hidden one will do, but the checkbox itself must not exist.
        QVERIFY(!group || !group->isVisible());
        QVERIFY(!check(view, "clipboardHistory"));
        // Two each for tasks, files and music: the six titles the next test lists.
        QCOMPARE(named(view.rootObject(), QStringLiteral("componentCheck.")).size(), 6);
    }

    void switchesAndCheckboxesCarryTheTitlesInOrder()
    {
        StoredPreferences prefs;
        SettingsView view(*prefs);
        QStringList switches;
        for (const QQuickItem *b : named(view.rootObject(), QStringLiteral("modeSwitch.")))
            switches << text(b);
        // The titles are not the raw names: "Tray" is the switch of the mode "files".
        QCOMPARE(switches, (QStringList{"Tasks", "Tray", "Music", "Clipboard"}));
        QStringList boxes;
        for (const QQuickItem *b : named(view.rootObject(), QStringLiteral("componentCheck.")))
            boxes << text(b);
        QCOMPARE(boxes, (QStringList{"To-do list", "Focus timer", "AirDrop", "File shelf", "Now playing",
                                     "Playback controls"}));
        // pixelSize() is -1 for a font sized in points, so this also requires the size to be set
        // in pixels.
        QCOMPARE(font(modeSwitch(view, "music")).pixelSize(), 12);
        QCOMPARE(font(modeSwitch(view, "music")).weight(), QFont::Medium);
        QCOMPARE(font(check(view, "todos")).pixelSize(), 11);
    }

    void fixedTexts()
    {
        StoredPreferences prefs;
        SettingsView view(*prefs);
        const QQuickItem *heading = view.item(QStringLiteral("heading"));
        QCOMPARE(text(heading), QStringLiteral("Modes"));
        QCOMPARE(font(heading).pixelSize(), 13);
        QCOMPARE(font(heading).weight(), QFont::DemiBold);
        const QQuickItem *help = view.item(QStringLiteral("help"));
        QCOMPARE(text(help), QStringLiteral("Hover the notch to open. Use the arrows, or Ctrl+\u2190 / Ctrl+\u2192, "
                                            "to cycle modes."));
        QCOMPARE(help->property("wrapMode").toInt(), 1); // Text.WordWrap
        // The macro must be a string literal, since it is joined to the prefix at compile time.
        QCOMPARE(text(view.item(QStringLiteral("version"))), QStringLiteral("Pellori " PELLORI_VERSION));
        QCOMPARE(text(view.item(QStringLiteral("quit"))), QStringLiteral("Quit"));
    }

    void startAtLoginIsOffUntilTurnedOn_data()
    {
        QTest::addColumn<bool>("refuses");
        QTest::newRow("the desktop takes it") << false;
        QTest::newRow("the desktop refuses") << true;
    }
    void startAtLoginIsOffUntilTurnedOn()
    {
        QFETCH(bool, refuses);
        StoredPreferences prefs;
        FakeLoginItem login;
        login.refuses = refuses;
        SettingsView view(*prefs, &login);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem *toggle = view.item(QStringLiteral("startAtLogin"));
        QVERIFY(toggle && toggle->isVisible());
        QCOMPARE(text(toggle), QStringLiteral("Start Pellori at login"));
        QVERIFY(!isChecked(toggle));
        // Building and showing the view may read the login item but must not write to it.
        QCOMPARE(login.writes, 0);

        // Styled like the mode switches, between the help and the divider.
        QCOMPARE(font(toggle), font(modeSwitch(view, "tasks")));
        // Scene coordinates make items with different parents comparable. The name must exist, as
        // the result of the lookup is used unchecked.
        const auto frame = [&](const char *name) {
            const QQuickItem *item = view.item(QLatin1String(name));
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        QVERIFY(frame("help").bottom() < frame("startAtLogin").top());
        QVERIFY(frame("startAtLogin").bottom() < frame("divider").top());

        click(view, toggle);
        QCOMPARE(login.writes, 1);
        // A refused write still counts as one, and the switch must fall back to off instead of
        // staying where the click put it.
        QCOMPARE(isChecked(toggle), !refuses);
        QCOMPARE(login.enabled, !refuses);
        if (refuses)
            return;
        click(view, toggle);
        QVERIFY(!login.enabled);
        QVERIFY(!isChecked(toggle));

        // Turned on elsewhere while the window was closed: shown as it is when it comes back.
        view.hide();
        // A plain field that notifies nobody, so the view has to read the login item again when it
        // is shown.
        login.enabled = true;
        view.show();
        QVERIFY(isChecked(toggle));
    }

    void noLoginItemNoSwitch()
    {
        StoredPreferences prefs;
        SettingsView view(*prefs);
        const QQuickItem *toggle = view.item(QStringLiteral("startAtLogin"));
        // With no login item passed, the switch may be missing or hidden.
        QVERIFY(!toggle || !toggle->isVisible());
    }

    void versionFallsBackToDev_data()
    {
        QTest::addColumn<QString>("compiledIn");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a version") << "0.1.0" << "0.1.0";
        QTest::newRow("none") << "" << "dev";
    }
    void versionFallsBackToDev()
    {
        QFETCH(QString, compiledIn);
        QFETCH(QString, shown);
        // A static function taking the version as an argument, so both cases can be tested in one
        // build.
        QCOMPARE(SettingsView::shortVersion(compiledIn), shown);
    }
};

QTEST_MAIN(TestSettingsView)
#include "tst_settings_view.moc"
