// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window's content: every control shows the preferences as they are after each
// click, normalisation included, and the fixed texts are the ones the user reads.
#include "SettingsCases.h"

#include "settings/SettingsView.h"
#include "support/FakeLoginItem.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>

class TestSettingsView : public QObject
{
    Q_OBJECT

    static QAbstractButton *modeSwitch(QWidget &view, const QString &module)
    {
        return view.findChild<QAbstractButton *>(QStringLiteral("modeSwitch.") + module);
    }
    static QCheckBox *check(QWidget &view, const QString &component)
    {
        return view.findChild<QCheckBox *>(QStringLiteral("componentCheck.") + component);
    }

    // A click where the desktop's style takes it: the box and its label, not the empty row beside.
    static void click(QAbstractButton *button)
    {
        QPoint at = button->rect().center();
        if (auto *box = qobject_cast<QCheckBox *>(button)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            at = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box).center();
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
    }

    static void clickControl(QWidget &view, const QString &raw)
    {
        QAbstractButton *button = Notch::moduleFromRaw(raw) ? modeSwitch(view, raw) : check(view, raw);
        QVERIFY2(button, qPrintable(raw));
        QVERIFY2(button->isEnabled(), qPrintable(raw));
        click(button);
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

        StoredPreferences prefs(modules, components);
        SettingsView view(*prefs);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        for (const QString &raw : clicks) {
            clickControl(view, raw);
            if (QTest::currentTestFailed())
                return;
        }

        for (const QString &module : kAllModules)
            QVERIFY2(modeSwitch(view, module)->isChecked() == shownModules.contains(module), qPrintable(module));
        for (const QString &component : kAllComponents) {
            if (QCheckBox *box = check(view, component))
                QVERIFY2(box->isChecked() == shownComponents.contains(component), qPrintable(component));
        }
        QCOMPARE(prefs->enabledModuleNames(), shownModules);
        QCOMPARE(prefs->enabledComponentNames(), shownComponents);
    }

    void changesMadeElsewhereShowAtOnce()
    {
        StoredPreferences prefs;
        SettingsView view(*prefs);
        prefs->setEnabled(NotchModule::music, false);
        prefs->setEnabled(NotchComponent::shelf, false);
        QVERIFY(!modeSwitch(view, "music")->isChecked());
        QVERIFY(!check(view, "shelf")->isChecked());
        QVERIFY(check(view, "airdrop")->isChecked());
    }

    void componentsOfAModeThatIsOffAreDimmedAndKeepTheirState()
    {
        StoredPreferences prefs;
        SettingsView view(*prefs);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *group = view.findChild<QWidget *>(QStringLiteral("components.files"));
        QVERIFY(group);
        auto *opacity = qobject_cast<QGraphicsOpacityEffect *>(group->graphicsEffect());
        QVERIFY(opacity);
        QCOMPARE(opacity->opacity(), 1.0);

        click(modeSwitch(view, "files"));
        QCOMPARE(opacity->opacity(), 0.4);
        for (const char *component : {"airdrop", "shelf"}) {
            QVERIFY(!check(view, component)->isEnabled());
            QVERIFY(check(view, component)->isChecked());
        }
        // A disabled checkbox ignores clicks.
        click(check(view, "shelf"));
        QVERIFY(prefs->enabledComponents().contains(NotchComponent::shelf));

        click(modeSwitch(view, "files"));
        QCOMPARE(opacity->opacity(), 1.0);
        QVERIFY(check(view, "shelf")->isEnabled());
        // The other modes were never touched.
        QCOMPARE(view.findChild<QWidget *>(QStringLiteral("components.music"))->isEnabled(), true);
    }

    void clipboardHasItsSwitchOnly()
    {
        StoredPreferences prefs;
        SettingsView view(*prefs);
        QVERIFY(modeSwitch(view, "clipboard"));
        QVERIFY(!view.findChild<QWidget *>(QStringLiteral("components.clipboard")));
        QVERIFY(!check(view, "clipboardHistory"));
        const auto boxes = view.findChildren<QCheckBox *>();
        QCOMPARE(boxes.size(), 6);
    }

    void switchesAndCheckboxesCarryTheTitlesInOrder()
    {
        StoredPreferences prefs;
        SettingsView view(*prefs);
        QStringList switches;
        for (auto *b : view.findChildren<ModeSwitch *>())
            switches << b->text();
        QCOMPARE(switches, (QStringList{"Tasks", "Tray", "Music", "Clipboard"}));
        QStringList boxes;
        for (auto *b : view.findChildren<QCheckBox *>())
            boxes << b->text();
        QCOMPARE(boxes, (QStringList{"To-do list", "Focus timer", "AirDrop", "File shelf", "Now playing",
                                     "Playback controls"}));
        QCOMPARE(modeSwitch(view, "music")->font().pixelSize(), 12);
        QCOMPARE(modeSwitch(view, "music")->font().weight(), QFont::Medium);
        QCOMPARE(check(view, "todos")->font().pixelSize(), 11);
    }

    void fixedTexts()
    {
        StoredPreferences prefs;
        SettingsView view(*prefs);
        auto *heading = view.findChild<QLabel *>(QStringLiteral("heading"));
        QCOMPARE(heading->text(), QStringLiteral("Modes"));
        QCOMPARE(heading->font().pixelSize(), 13);
        QCOMPARE(heading->font().weight(), QFont::DemiBold);
        auto *help = view.findChild<QLabel *>(QStringLiteral("help"));
        QCOMPARE(help->text(), QStringLiteral("Hover the notch to open. Use the arrows, or Ctrl+\u2190 / Ctrl+\u2192, "
                                              "to cycle modes."));
        QVERIFY(help->wordWrap());
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("version"))->text(),
                 QStringLiteral("Pellori " PELLORI_VERSION));
        QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("quit"))->text(), QStringLiteral("Quit"));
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
        auto *toggle = view.findChild<ModeSwitch *>(QStringLiteral("startAtLogin"));
        QVERIFY(toggle);
        QCOMPARE(toggle->text(), QStringLiteral("Start Pellori at login"));
        QVERIFY(!toggle->isChecked());
        QCOMPARE(login.writes, 0);

        // Styled like the mode switches, between the help and the divider.
        QCOMPARE(toggle->font(), modeSwitch(view, "tasks")->font());
        const QWidget *help = view.findChild<QLabel *>(QStringLiteral("help"));
        const QWidget *divider = view.findChild<QFrame *>(QStringLiteral("divider"));
        QVERIFY(help->geometry().bottom() < toggle->geometry().top());
        QVERIFY(toggle->geometry().bottom() < divider->geometry().top());

        click(toggle);
        QCOMPARE(login.writes, 1);
        QCOMPARE(toggle->isChecked(), !refuses);
        QCOMPARE(login.enabled, !refuses);
        if (refuses)
            return;
        click(toggle);
        QVERIFY(!login.enabled);
        QVERIFY(!toggle->isChecked());

        // Turned on elsewhere while the window was closed: shown as it is when it comes back.
        view.hide();
        login.enabled = true;
        view.show();
        QVERIFY(toggle->isChecked());
    }

    void noLoginItemNoSwitch()
    {
        StoredPreferences prefs;
        SettingsView view(*prefs);
        QVERIFY(!view.findChild<QWidget *>(QStringLiteral("startAtLogin")));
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
        QCOMPARE(SettingsView::shortVersion(compiledIn), shown);
    }
};

QTEST_MAIN(TestSettingsView)
#include "tst_settings_view.moc"
