// SPDX-License-Identifier: GPL-3.0-or-later
// The in-panel settings page: four mode rows that show the preferences as they are after every
// click, a detail page per mode with more than one component, the hover tint, and the page that
// always opens on the mode list.
#include "SettingsCases.h"
#include "support/ViewItems.h"

#include "ui/Palette.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace {

// The page in a holder, as the panel's settings slot holds it.
const QByteArray kHolder = R"(
import QtQuick
import Pellori
Item {
    id: holder
    required property Preferences preferences
    SettingsModuleView {
        objectName: "page"
        anchors.fill: parent
        preferences: holder.preferences
    }
}
)";

// As eight-bit ARGB: QML and C++ may round the same colour apart in the last bits.
QString colorOf(QQuickItem *item)
{
    return item->property("color").value<QColor>().name(QColor::HexArgb);
}
// Gives the same text form as colorOf, so that an item's colour and a palette colour can be
// compared as strings.
QString hex(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

} // namespace

// Each test calls load() for fresh preferences and a fresh window, finds items by object name and
// clicks them with synthesised mouse events. Checks read both what the items show and what the
// preferences hold. A QVERIFY that fails inside a helper leaves only that helper, so tests that
// loop over helpers ask QTest::currentTestFailed() before going on.
class TestSettingsModuleView : public QObject
{
    Q_OBJECT

    std::unique_ptr<StoredPreferences> m_prefs;
    std::unique_ptr<QQuickView> m_view; // after the preferences: it goes first

    Preferences *prefs() const { return m_prefs->preferences.get(); }

    // Searches the live item tree on each call. Tests also use a null result as proof that a page,
    // such as moduleDetail, is gone.
    QQuickItem *item(const QString &name) const { return ViewItems::find(m_view->rootObject(), name); }
    QQuickItem *row(const QString &module) const { return item(QStringLiteral("modeRow.") + module); }
    // Searches below one item only. Names such as "title", "switch" and "detailButton" occur in
    // every mode row, so a search from the root could not tell the rows apart.
    static QQuickItem *in(QQuickItem *parent, const char *name)
    {
        return ViewItems::find(parent, QString::fromLatin1(name));
    }

    // Sets left out are not stored at all, so the preferences start from their own defaults.
    // Returns false if the QML fails to load or the window is not exposed, which is why callers
    // wrap it in QVERIFY.
    bool load(std::optional<QStringList> modules = std::nullopt, std::optional<QStringList> components = std::nullopt)
    {
        // A view from an earlier call has to go before the next line replaces the preferences its
        // page is bound to.
        m_view.reset();
        m_prefs = std::make_unique<StoredPreferences>(modules, components);
        Preferences &preferences = **m_prefs;
        m_view = std::make_unique<QQuickView>();
        m_view->setInitialProperties({{"preferences", QVariant::fromValue(&preferences)}});
        // Makes the holder follow the window, so the size set below becomes the size of the page.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setColor(Qt::black);
        // Where the module's qmldir lies, so the holder finds the module's QML types.
        m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(m_view->engine());
        component.setData(kHolder, QUrl(QStringLiteral("qrc:/SettingsModuleViewHolder.qml")));
        // The source is handed over as bytes, so syntax errors and unknown types are known here.
        // Printing them tells a broken page from a failed check.
        if (!component.isReady()) {
            qWarning() << component.errors();
            return false;
        }
        // The holder declares preferences as a required property, so the value has to be there at
        // creation and cannot be set afterwards.
        QObject *holder = component.createWithInitialProperties({{"preferences", QVariant::fromValue(&preferences)}});
        m_view->setContent(component.url(), &component, holder);
        if (!m_view->rootObject())
            return false;
        // Four mode rows of 30 make the height of 120, and the frames expected in the tests are
        // worked out from this size.
        m_view->resize(528, 120);
        m_view->show();
        return QTest::qWaitForWindowExposed(m_view.get());
    }

    // A null target fails the test but returns only from here, so the caller's next line still
    // runs.
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        // The page fills the window, so scene and window coordinates agree. The shelf row at (8,
        // 50), 512 by 26, is clicked at (264, 63). The event goes to whatever lies at that point,
        // as with a real mouse.
        const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, at);
    }

    // "on" for the accent checkmark, "off" for the muted circle, anything else spelled out.
    static QString shown(QQuickItem *icon)
    {
        const QString symbol = icon->property("symbol").toString();
        const QString color = colorOf(icon);
        // Symbol and colour must both match. A filled checkmark in the muted colour is neither
        // "on" nor "off", and comes back as its symbol and colour so that the failed comparison
        // names them.
        if (symbol == QLatin1String("checkmark.circle.fill") && color == hex(Palette::accent()))
            return QStringLiteral("on");
        if (symbol == QLatin1String("circle") && color == hex(Palette::mutedText()))
            return QStringLiteral("off");
        return symbol + QLatin1Char(' ') + color;
    }
    static QString onOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

    // Opens a mode's detail page, runs the step, and goes back to the list.
    template<typename Step>
    void inDetail(const QString &module, Step step)
    {
        // The mode has to be on, because the detail button of a mode that is off ignores clicks.
        click(in(row(module), "detailButton"));
        QQuickItem *detail = item(QStringLiteral("moduleDetail"));
        QVERIFY2(detail && detail->isVisible(), qPrintable(module));
        // A check that fails inside the step ends only the step. The way back to the list is still
        // taken.
        step(detail);
        click(in(detail, "backButton"));
        // The detail page may outlive the click for a while, so its removal is waited for. Without
        // this, the next search could find the old page.
        QTRY_VERIFY_WITH_TIMEOUT(!item(QStringLiteral("moduleDetail")), 20000);
        QVERIFY(item(QStringLiteral("modeList"))->isVisible());
    }

private slots:
    // QtTest calls this after every test function and every data row, failed ones too, so no
    // window is left over to catch the next test's mouse events. The view goes first because it
    // shows the preferences.
    void cleanup()
    {
        m_view.reset();
        m_prefs.reset();
    }

    void fourRowsOfThirtyFillThePage()
    {
        QVERIFY(load());
        QQuickItem *page = item(QStringLiteral("page"));
        QCOMPARE(page->height(), 120.0);
        QStringList titles;
        for (int i = 0; i < kAllModules.size(); ++i) {
            QQuickItem *r = row(kAllModules[i]);
            QVERIFY(r);
            const QRectF frame = r->mapRectToItem(page, QRectF(0, 0, r->width(), r->height()));
            // Rows are stacked without gaps over the full width: music, at index 2, covers y from
            // 60 to 90, and the fourth row ends at 120, the height of the page.
            QCOMPARE(frame, QRectF(0, 30 * i, 528, 30));
            titles << in(r, "title")->property("text").toString();
        }
        // The files mode is titled "Tray", so titles cannot be derived from the stored names.
        QCOMPARE(titles, (QStringList{"Tasks", "Tray", "Music", "Clipboard"}));
    }

    void aRowShowsWhetherItsModeIsOn_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void aRowShowsWhetherItsModeIsOn()
    {
        QFETCH(bool, on);
        // The off case leaves out music alone, so the row under test is the only one that differs.
        QVERIFY(load(on ? kAllModules : QStringList{"tasks", "files", "clipboard"}));
        QQuickItem *music = row("music");
        QQuickItem *icon = in(music, "switchIcon");
        QCOMPARE(icon->property("symbol").toString(), on ? "checkmark.circle.fill" : "circle");
        QCOMPARE(colorOf(icon), hex(on ? Palette::accent() : Palette::mutedText()));
        QCOMPARE(icon->property("pixelSize").toReal(), 13.0);
        QQuickItem *symbol = in(music, "modeSymbol");
        QCOMPARE(symbol->property("symbol").toString(), QStringLiteral("music.note"));
        QCOMPARE(colorOf(symbol), hex(on ? Palette::secondaryText() : Palette::mutedText()));
        QCOMPARE(colorOf(in(music, "title")), hex(on ? Palette::primaryText() : Palette::mutedText()));
        QQuickItem *detail = in(music, "detailButton");
        QVERIFY(detail->isVisible());
        // For a mode that is off the button stays visible but is disabled and dimmed, so the row
        // keeps its layout.
        QCOMPARE(detail->isEnabled(), on);
        QCOMPARE(detail->opacity(), on ? 1.0 : 0.3);
    }

    void clipboardRowHasNoDetailButton()
    {
        QVERIFY(load());
        // Clipboard has a single component and so nothing to choose on a detail page. Its button
        // still exists in the row, only hidden, so the lookup finds it and visibility is what gets
        // compared.
        for (const QString &module : kAllModules)
            QCOMPARE(in(row(module), "detailButton")->isVisible(), module != QLatin1String("clipboard"));
    }

    void detailButtonOfAModeThatIsOffIgnoresClicksItsSwitchStillWorks()
    {
        QVERIFY(load(QStringList{"tasks"}));
        // Music is off here, so this click falls on a disabled button and must leave the list
        // open.
        click(in(row("music"), "detailButton"));
        QVERIFY(!item(QStringLiteral("moduleDetail")));
        QVERIFY(item(QStringLiteral("modeList"))->isVisible());

        click(in(row("music"), "switch"));
        QVERIFY(prefs()->enabledModules().contains(NotchModule::music));
        QCOMPARE(shown(in(row("music"), "switchIcon")), QStringLiteral("on"));
        QCOMPARE(in(row("music"), "detailButton")->opacity(), 1.0);
        // The same button opens the page once the switch has turned the mode on, without the view
        // being loaded again.
        click(in(row("music"), "detailButton"));
        QVERIFY(item(QStringLiteral("moduleDetail")));
    }

    void clicksShowWhatThePreferencesSettleOn_data() { addNormalisationRows(); }
    void clicksShowWhatThePreferencesSettleOn()
    {
        QFETCH(QStringList, modules);
        QFETCH(QStringList, components);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, shownModules);
        QFETCH(QStringList, shownComponents);

        QVERIFY(load(modules, components));

        for (const QString &raw : clicks) {
            // A click is given as a bare name. "music" is a mode and is clicked on the list, while
            // "focusTimer" is not, so it is treated as a component.
            if (Notch::moduleFromRaw(raw)) {
                click(in(row(raw), "switch"));
            } else {
                // Finds the mode whose page holds the component: "focusTimer" leads to "tasks".
                // The result of componentFromRaw is dereferenced unchecked, so the table may only
                // contain names that exist.
                const QString module = Notch::rawValue(Notch::module(*Notch::componentFromRaw(raw)));
                inDetail(module, [&](QQuickItem *detail) {
                    click(ViewItems::find(detail, QStringLiteral("componentRow.") + raw));
                });
            }
            // Failed checks in click and inDetail do not leave this function. Stopping here keeps
            // one failure from setting off misleading ones in the clicks that follow.
            if (QTest::currentTestFailed())
                return;
        }

        // Goes through all four modes, not just the expected ones, so a switch that is wrongly on
        // is caught as well.
        for (const QString &module : kAllModules)
            QCOMPARE(shown(in(row(module), "switchIcon")), onOff(shownModules.contains(module)));
        // Components can be looked at only for modes that are on.
        for (const QString &module : shownModules) {
            const QStringList owned = ModuleInfo().components(module);
            // A mode with fewer than two components, such as clipboard, has no detail page to
            // open.
            if (owned.size() < 2)
                continue;
            inDetail(module, [&](QQuickItem *detail) {
                for (const QString &component : owned) {
                    QQuickItem *r = ViewItems::find(detail, QStringLiteral("componentRow.") + component);
                    QVERIFY(r);
                    QCOMPARE(shown(in(r, "componentIcon")), onOff(shownComponents.contains(component)));
                }
            });
            if (QTest::currentTestFailed())
                return;
        }
        // Both comparisons depend on order, so the table lists names in the order of kAllModules
        // and kAllComponents. They also cover what the page cannot show, such as clipboardHistory
        // staying enabled while clipboard is off.
        QCOMPARE(prefs()->enabledModuleNames(), shownModules);
        QCOMPARE(prefs()->enabledComponentNames(), shownComponents);
    }

    void detailPageListsTheComponentsUnderItsBackButton()
    {
        // Of the two files components only airdrop is stored, so the page has one checked and one
        // unchecked row to compare.
        QVERIFY(load(kAllModules, QStringList{"todos", "focusTimer", "airdrop", "nowPlaying"}));
        inDetail("files", [&](QQuickItem *detail) {
            QQuickItem *page = item(QStringLiteral("page"));
            auto frame = [page](QQuickItem *i) { return i->mapRectToItem(page, QRectF(0, 0, i->width(), i->height())); };
            QVERIFY(!item(QStringLiteral("modeList"))->isVisible());
            QQuickItem *back = in(detail, "backButton");
            // The margin is 8 on each side: 528 - 16 = 512. The button takes the first 24, so the
            // component rows of 26 each start at 24 and 50.
            QCOMPARE(frame(back), QRectF(8, 0, 512, 24));
            QCOMPARE(in(back, "backTitle")->property("text").toString(), QStringLiteral("Tray"));
            QCOMPARE(colorOf(in(back, "backTitle")), hex(Palette::secondaryText()));

            QQuickItem *airdrop = ViewItems::find(detail, QStringLiteral("componentRow.airdrop"));
            QQuickItem *shelf = ViewItems::find(detail, QStringLiteral("componentRow.shelf"));
            QCOMPARE(frame(airdrop), QRectF(8, 24, 512, 26));
            QCOMPARE(frame(shelf), QRectF(8, 50, 512, 26));
            QCOMPARE(in(airdrop, "componentTitle")->property("text").toString(), QStringLiteral("AirDrop"));
            QCOMPARE(in(shelf, "componentTitle")->property("text").toString(), QStringLiteral("File shelf"));
            QCOMPARE(shown(in(airdrop, "componentIcon")), QStringLiteral("on"));
            QCOMPARE(colorOf(in(airdrop, "componentTitle")), hex(Palette::primaryText()));
            QCOMPARE(shown(in(shelf, "componentIcon")), QStringLiteral("off"));
            QCOMPARE(colorOf(in(shelf, "componentTitle")), hex(Palette::mutedText()));

            // The detail page stays open after the click, and the same row shows the new state at
            // once.
            click(shelf);
            QCOMPARE(shown(in(shelf, "componentIcon")), QStringLiteral("on"));
            QVERIFY(prefs()->enabledComponents().contains(NotchComponent::shelf));
        });
    }

    void clickingTheRowItselfChangesNothing()
    {
        QVERIFY(load());
        // The title lies outside both the switch and the detail button, so the click may neither
        // toggle the mode nor open its page.
        click(in(row("files"), "title"));
        QCOMPARE(prefs()->enabledModuleNames(), kAllModules);
        QVERIFY(!item(QStringLiteral("moduleDetail")));
    }

    void hoveringARowTintsIt()
    {
        QVERIFY(load());
        QQuickItem *tasks = in(row("tasks"), "hoverBackground");
        QQuickItem *music = in(row("music"), "hoverBackground");
        QCOMPARE(tasks->property("radius").toReal(), 6.0);
        // The tint is the primary text colour at an opacity of 0.05. The colour stays set while
        // the row is not hovered, and only the opacity changes.
        QCOMPARE(colorOf(tasks), hex(Palette::primaryText()));

        auto centreOf = [](QQuickItem *i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); };
        QTest::mouseMove(m_view.get(), centreOf(in(row("music"), "title")));
        // Waits because the tint need not reach its full strength within the mouse event itself.
        QTRY_COMPARE_WITH_TIMEOUT(music->opacity(), 0.05, 20000);
        QCOMPARE(tasks->opacity(), 0.0);

        QTest::mouseMove(m_view.get(), centreOf(in(row("tasks"), "title")));
        QTRY_COMPARE_WITH_TIMEOUT(tasks->opacity(), 0.05, 20000);
        QCOMPARE(music->opacity(), 0.0);
        // Over the row's own buttons the row stays tinted.
        QTest::mouseMove(m_view.get(), centreOf(in(row("tasks"), "switch")));
        // Compared without waiting on purpose: a tint that dropped for a moment and came back
        // would slip through a check that retries.
        QCOMPARE(tasks->opacity(), 0.05);
        QTest::mouseMove(m_view.get(), centreOf(in(row("tasks"), "detailButton")));
        QCOMPARE(tasks->opacity(), 0.05);

        // The pointer leaves the panel: no tint anywhere, at once.
        QEvent leave(QEvent::Leave);
        // Sent straight to the window, so it has been handled when the call returns and both rows
        // can be checked immediately.
        QCoreApplication::sendEvent(m_view.get(), &leave);
        QCOMPARE(tasks->opacity(), 0.0);
        QCOMPARE(music->opacity(), 0.0);
    }

    void everyAppearanceStartsAtTheModeList()
    {
        QVERIFY(load());
        QQuickItem *holder = m_view->rootObject();
        QQuickItem *page = item(QStringLiteral("page"));
        // The page can disappear by being hidden itself or along with its parent, and both have to
        // bring back the list. The second pass opens the detail page from the list that the first
        // one restored.
        for (QQuickItem *hidden : {page, holder}) {
            click(in(row("tasks"), "detailButton"));
            QVERIFY(item(QStringLiteral("moduleDetail")));
            hidden->setVisible(false);
            hidden->setVisible(true);
            // No events are processed between hiding and this check, so the detail page has to be
            // gone as soon as visibility changes, with no waiting as in inDetail.
            QVERIFY2(!item(QStringLiteral("moduleDetail")), qPrintable(hidden->objectName()));
            QVERIFY(item(QStringLiteral("modeList"))->isVisible());
        }
    }
};

// A GUI application is needed here because the tests open a real QQuickView window.
QTEST_MAIN(TestSettingsModuleView)
#include "tst_settings_module_view.moc"
