// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ControllerFixture.h"
#include "support/ViewItems.h"
#include "ui/Palette.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <memory>

namespace {

// The tasks page alone in a window of the content column's size, over the fixture's objects.
struct TasksPage {
    // Declared before the view so that it is destroyed after it: the QML page holds pointers to
    // the fixture's objects.
    ControllerFixture fixture;
    QQuickView view;

    // Loads the page but does not show it. A null store means the fixture's own; a store passed in
    // stays the caller's and must outlive this object.
    explicit TasksPage(bool todos = true, bool focusTimer = true, TodoStore *store = nullptr)
    {
        // Set before the page loads, so that its first layout is already the one under test.
        fixture.preferences.setEnabled(NotchComponent::todos, todos);
        fixture.preferences.setEnabled(NotchComponent::focusTimer, focusTimer);
        view.setColor(Qt::black);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Initial properties are applied while the root object is created, so they must be in
        // place before setSource().
        view.setInitialProperties({
            {QStringLiteral("preferences"), QVariant::fromValue(&fixture.preferences)},
            {QStringLiteral("focusTimer"), QVariant::fromValue(&fixture.focusTimer)},
            {QStringLiteral("store"), QVariant::fromValue(store ? store : &fixture.store)},
            {QStringLiteral("controller"), QVariant::fromValue(&fixture.controller)},
        });
        view.setSource(QUrl(QStringLiteral("qrc:/Pellori/TasksView.qml")));
        // The positions and widths expected in the tests are worked out from this 528 by 120 size.
        view.resize(528, 120);
        view.setPosition(100, 100);
    }

    // Gives false when the page failed to load, did not become active or was not laid out in time,
    // so callers wrap it in QVERIFY. Focus and key events need an active window, and geometry is
    // only settled after the polish.
    bool show()
    {
        if (view.status() != QQuickView::Ready)
            return false;
        view.show();
        view.requestActivate();
        return QTest::qWaitForWindowActive(&view) && QQuickTest::qWaitForPolish(view.rootObject());
    }

    // Null when the page has no such item at the moment, as with a disabled section. The lookup is
    // made anew each time because sections come and go with the preferences.
    QQuickItem *item(const char *name) const
    {
        return ViewItems::find(view.rootObject(), QLatin1String(name));
    }
    // Scene coordinates are the view's window coordinates, which is what the mouse events take.
    QPoint centre(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // The event goes to the window and not to the item, so the item has to be visible and
    // uncovered at its centre to get it.
    void click(QQuickItem *item) { QTest::mouseClick(&view, Qt::LeftButton, {}, centre(item)); }
    // keyClicks() takes widgets only; the texts typed here are ASCII.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&view, char(c.unicode()));
    }
    void pressReturn() { QTest::keyClick(&view, Qt::Key_Return); }

    // The rows the list has built for tasks, top to bottom (rows in the reuse pool hold none).
    QList<QQuickItem *> rows() const
    {
        QList<QQuickItem *> out;
        QQuickItem *list = item("todoList");
        // Without a task section there is no list, and the result is simply empty.
        const int count = list ? list->property("count").toInt() : 0;
        for (int i = 0; i < count; ++i) {
            QQuickItem *row = nullptr;
            // itemAtIndex() gives null for a task that has no row built. Those are left out, so
            // once the list is scrolled a position in the result is no longer the task's index.
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            if (row)
                out << row;
        }
        return out;
    }
    // Searches inside one row, since the same part names occur in every row.
    QQuickItem *rowPart(QQuickItem *row, const char *name) const
    {
        return ViewItems::find(row, QLatin1String(name));
    }
    // Needs the focus timer section to be enabled, as the field is used without a null check.
    QString fieldText() const { return item("clockField")->property("text").toString(); }
};

// As #aarrggbb: a colour that went through QML keeps 8 bits a channel.
QString colorOf(QQuickItem *item) { return item->property("color").value<QColor>().name(QColor::HexArgb); }
QString hex(const QColor &color) { return color.name(QColor::HexArgb); }

} // namespace

class TasksViewTest : public QObject
{
    Q_OBJECT

private slots:
    void layoutFollowsTheEnabledComponents_data()
    {
        QTest::addColumn<bool>("todos");
        QTest::addColumn<bool>("focusTimer");
        QTest::addColumn<int>("sectionWidth"); // -1: not there
        QTest::addColumn<bool>("divider");
        QTest::addColumn<int>("columnX");
        QTest::addColumn<int>("columnWidth");
        // The timer column takes 150 at the right edge, so it starts at 378. The divider is 1 wide
        // with 12 on each side, which leaves 353 for the tasks.
        QTest::newRow("both") << true << true << 528 - 12 - 1 - 12 - 150 << true << 528 - 150 << 150;
        QTest::newRow("only todos") << true << false << 528 << false << -1 << -1;
        QTest::newRow("only the timer") << false << true << -1 << false << 0 << 528;
        QTest::newRow("neither") << false << false << -1 << false << -1 << -1;
    }
    void layoutFollowsTheEnabledComponents()
    {
        QFETCH(bool, todos);
        QFETCH(bool, focusTimer);
        QFETCH(int, sectionWidth);
        QFETCH(bool, divider);
        QFETCH(int, columnX);
        QFETCH(int, columnWidth);
        TasksPage page(todos, focusTimer);
        QVERIFY(page.show());
        QCOMPARE(page.view.rootObject()->height(), 120.0);

        QQuickItem *section = page.item("todoSection");
        // A disabled section must be absent, not just hidden.
        QCOMPARE(section != nullptr, sectionWidth >= 0);
        if (section) {
            QCOMPARE(section->mapToScene({0, 0}), QPointF(0, 0));
            QCOMPARE(section->width(), qreal(sectionWidth));
            QCOMPARE(section->height(), 120.0);
        }
        // The divider, in contrast, is looked up in all four layouts and only its visibility
        // changes.
        QCOMPARE(page.item("columnDivider")->isVisible(), divider);
        if (divider) {
            QQuickItem *line = page.item("columnDivider");
            // With both sections, 353 + 12 = 365.
            QCOMPARE(line->mapToScene({0, 0}).x(), qreal(sectionWidth + 12));
            QCOMPARE(line->width(), 1.0);
            // The hairline stops 6 short of the row's top and bottom.
            QQuickItem *fill = line->childItems().first();
            QCOMPARE(fill->mapToScene({0, 0}).y(), 6.0);
            // 120 - 2 * 6.
            QCOMPARE(fill->height(), 108.0);
        }
        QQuickItem *column = page.item("focusTimerColumn");
        QCOMPARE(column != nullptr, columnWidth >= 0);
        if (column) {
            QCOMPARE(column->mapToScene({0, 0}).x(), qreal(columnX));
            QCOMPARE(column->width(), qreal(columnWidth));
        }

        // The page follows later changes of the components.
        page.fixture.preferences.setEnabled(NotchComponent::todos, true);
        page.fixture.preferences.setEnabled(NotchComponent::focusTimer, true);
        // From whichever layout the row began with, both sections must now be there. The lookups
        // are repeated until the missing ones have been created.
        QTRY_VERIFY_WITH_TIMEOUT(page.item("focusTimerColumn") && page.item("todoSection"), 20000);
        // In the timer-only row the column exists already at 528 wide, so its presence is not
        // enough: it has to shrink to 150.
        QTRY_COMPARE_WITH_TIMEOUT(page.item("focusTimerColumn")->width(), 150.0, 20000);
        QCOMPARE(page.item("todoSection")->width(), 528.0 - 12 - 1 - 12 - 150);
        QVERIFY(page.item("columnDivider")->isVisible());
    }

    void composerTakesFocusAndPinsThePanel()
    {
        // Without the timer section the composer is the only text field, so the pin can only come
        // from it.
        TasksPage page(true, false);
        QVERIFY(page.show());
        QQuickItem *composer = page.item("composerField");
        // The page gives the composer focus by itself; nothing is clicked here.
        QTRY_VERIFY_WITH_TIMEOUT(composer->hasActiveFocus(), 20000);
        QVERIFY(page.fixture.controller.isPinned());
        QVERIFY(page.item("composerPlaceholder")->isVisible());
        QCOMPARE(page.item("composerPlaceholder")->property("text").toString(), QStringLiteral("Add a task"));
        QCOMPARE(colorOf(page.item("composerPlaceholder")), hex(Palette::mutedText()));
        QCOMPARE(composer->property("font").value<QFont>().pixelSize(), 13);

        // Giving up focus releases the pin, or the panel would stay open with no one typing. It
        // also makes sure that the focus found after the page is shown again is newly given.
        composer->setFocus(false);
        QVERIFY(!composer->hasActiveFocus());
        QVERIFY(!page.fixture.controller.isPinned());

        // Hidden and shown again, as when the panel shows the page anew.
        page.view.rootObject()->setVisible(false);
        page.view.rootObject()->setVisible(true);
        QTRY_VERIFY_WITH_TIMEOUT(composer->hasActiveFocus(), 20000);
        QVERIFY(page.fixture.controller.isPinned());

        // Another mode replaces the page while the caret is in the composer.
        page.view.setSource(QUrl());
        // An empty source destroys the page, so the pin must be released even though the field
        // never gets an ordinary loss of focus from the user.
        QVERIFY(!page.fixture.controller.isPinned());
    }

    void returnAddsAtTheTopAndEmptiesTheField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("titles");
        // Spaces around a title are trimmed, while the one inside stays. Text that is empty after
        // trimming adds nothing.
        QTest::newRow("title") << QStringLiteral("  Call Ana ") << QStringList{"Call Ana", "older"};
        QTest::newRow("empty") << QString() << QStringList{"older"};
        QTest::newRow("only spaces") << QStringLiteral("    ") << QStringList{"older"};
    }
    void returnAddsAtTheTopAndEmptiesTheField()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, titles);
        TasksPage page;
        page.fixture.store.add(QStringLiteral("older"));
        QVERIFY(page.show());
        // Keys go to whichever item has focus, so typing has to wait for the composer.
        QTRY_VERIFY_WITH_TIMEOUT(page.item("composerField")->hasActiveFocus(), 20000);

        page.type(typed);
        page.pressReturn();
        QStringList stored;
        for (const Todo &t : page.fixture.store.todos())
            stored << t.title;
        // The whole list is compared, which covers the order, the trimmed title and that nothing
        // else was added.
        QCOMPARE(stored, titles);
        QCOMPARE(page.item("composerField")->property("text").toString(), QString());
        // The section keeps the typed text in a property of its own, which must be emptied along
        // with the field.
        QCOMPARE(page.item("todoSection")->property("draft").toString(), QString());
        // Focus and pin stay, so the next task can be typed straight away.
        QVERIFY(page.item("composerField")->hasActiveFocus());
        QVERIFY(page.fixture.controller.isPinned());

        QTRY_COMPARE_WITH_TIMEOUT(page.rows().size(), titles.size(), 20000);
        QCOMPARE(page.rowPart(page.rows().first(), "todoTitle")->property("text").toString(), titles.first());
    }

    void rowShowsTheTaskAndItsButtonsWork()
    {
        TasksPage page;
        // New tasks go to the top, so adding "second" before "first" puts "first" in the upper
        // row.
        page.fixture.store.add(QStringLiteral("second"));
        page.fixture.store.add(QStringLiteral("first"));
        QVERIFY(page.show());
        QTRY_COMPARE_WITH_TIMEOUT(page.rows().size(), 2, 20000);
        QQuickItem *row = page.rows().first();
        QQuickItem *list = page.item("todoList");
        QCOMPARE(row->height(), 28.0);
        QCOMPARE(row->width(), list->width());
        // The list starts under the 38 high composer, rows follow without gaps.
        QCOMPARE(row->mapToScene({0, 0}).y(), 38.0);
        // 38 for the composer plus one row of 28.
        QCOMPARE(page.rows().at(1)->mapToScene({0, 0}).y(), 66.0);

        QQuickItem *check = page.rowPart(row, "checkButton");
        QQuickItem *title = page.rowPart(row, "todoTitle");
        QQuickItem *remove = page.rowPart(row, "removeButton");
        QCOMPARE(check->property("symbol").toString(), QStringLiteral("circle"));
        QCOMPARE(colorOf(check), hex(Palette::mutedText()));
        QCOMPARE(colorOf(title), hex(Palette::secondaryText()));
        QCOMPARE(title->property("font").value<QFont>().pixelSize(), 12);
        QCOMPARE(title->x(), check->x() + check->width() + 10);
        QCOMPARE(page.rowPart(row, "strikeThrough")->opacity(), 0.0);
        // The pointer is not over the row yet, so the remove button is transparent.
        QCOMPARE(remove->opacity(), 0.0);

        page.click(check);
        QVERIFY(page.fixture.store.todos().first().isDone);
        // Only the clicked row's task changes, and it keeps its place at the top.
        QVERIFY(!page.fixture.store.todos().last().isDone);
        QCOMPARE(check->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));
        // The symbol changes at once, but the colours and the line through the title fade, so
        // these checks wait for the final values.
        QTRY_COMPARE_WITH_TIMEOUT(colorOf(check), hex(Palette::accent()), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(colorOf(title), hex(Palette::mutedText()), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(page.rowPart(row, "strikeThrough")->opacity(), 1.0, 20000);
        QCOMPARE(colorOf(page.rowPart(row, "strikeThrough")), hex(Palette::mutedText()));

        page.click(check);
        QVERIFY(!page.fixture.store.todos().first().isDone);
        QCOMPARE(check->property("symbol").toString(), QStringLiteral("circle"));
        QTRY_COMPARE_WITH_TIMEOUT(colorOf(title), hex(Palette::secondaryText()), 20000);

        // The remove button shows over its own row only, without moving the title.
        QQuickItem *secondRow = page.rows().at(1);
        QQuickItem *secondRemove = page.rowPart(secondRow, "removeButton");
        // Kept to compare after the hovering: a remove button that took up room only while shown
        // would shift or narrow the title.
        const qreal titleX = title->x();
        QTest::mouseMove(&page.view, page.centre(page.rowPart(secondRow, "todoTitle")));
        QTRY_COMPARE_WITH_TIMEOUT(secondRemove->opacity(), 1.0, 20000);
        // Each move is checked on both rows, because one button has to fade out while the other
        // fades in.
        QTRY_COMPARE_WITH_TIMEOUT(remove->opacity(), 0.0, 20000);
        QTest::mouseMove(&page.view, page.centre(title));
        QTRY_COMPARE_WITH_TIMEOUT(remove->opacity(), 1.0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(secondRemove->opacity(), 0.0, 20000);
        QCOMPARE(title->x(), titleX);
        // The button's right edge is flush with the row's.
        QCOMPARE(remove->mapToScene({remove->width(), 0}).x(), row->mapToScene({row->width(), 0}).x());

        // The pointer was left over this row, so its button is fully shown when clicked.
        page.click(remove);
        QCOMPARE(page.fixture.store.todos().size(), 1);
        QCOMPARE(page.fixture.store.todos().first().title, QStringLiteral("second"));
        // The row goes after the task has left the store, so the count is polled.
        QTRY_COMPARE_WITH_TIMEOUT(page.rows().size(), 1, 20000);
    }

    void longTitleEndsWithAnEllipsis()
    {
        TasksPage page;
        page.fixture.store.add(QString(200, QLatin1Char('w')));
        QVERIFY(page.show());
        QTRY_COMPARE_WITH_TIMEOUT(page.rows().size(), 1, 20000);
        QQuickItem *row = page.rows().first();
        QQuickItem *title = page.rowPart(row, "todoTitle");
        QQuickItem *remove = page.rowPart(row, "removeButton");
        QVERIFY(title->property("truncated").toBool());
        // At least 10 + 8 + 10 between the title and the remove button.
        QVERIFY(remove->x() - (title->x() + title->width()) >= 28 - 0.5);
    }

    void clockFieldEmptiesOnFocusAndShowsTheDuration()
    {
        TasksPage page;
        QVERIFY(page.show());
        QQuickItem *field = page.item("clockField");
        QQuickItem *placeholder = page.item("clockPlaceholder");
        QCOMPARE(page.fieldText(), QStringLiteral("25:00"));
        QCOMPARE(colorOf(field), hex(Palette::primaryText()));
        QCOMPARE(field->property("font").value<QFont>().pixelSize(), 26);
        QCOMPARE(field->property("font").value<QFont>().weight(), QFont::DemiBold);
        QVERIFY(!placeholder->isVisible());
        QCOMPARE(field->property("tip").toString(), QStringLiteral("Type minutes and seconds, then press Return"));
        // The reset tip names the full length that a reset would go back to.
        QCOMPARE(page.item("resetButton")->property("tip").toString(), QStringLiteral("Back to 25:00"));

        page.click(field);
        QVERIFY(field->hasActiveFocus());
        // Focus clears the field so a new length can be typed without deleting the old one. The
        // time moves into the muted placeholder, where it stays readable.
        QCOMPARE(page.fieldText(), QString());
        QVERIFY(placeholder->isVisible());
        QCOMPARE(placeholder->property("text").toString(), QStringLiteral("25:00"));
        QCOMPARE(colorOf(placeholder), hex(Palette::mutedText()));
        // The clock field pins the panel as the composer does.
        QVERIFY(page.fixture.controller.isPinned());
    }

    void typedLengthAndReturnStartsAtOnce()
    {
        TasksPage page;
        QVERIFY(page.show());
        page.click(page.item("clockField"));
        page.type(QStringLiteral("10"));
        page.pressReturn();

        QVERIFY(page.fixture.focusTimer.isRunning());
        // A bare number is minutes: 10 * 60 = 600.
        QCOMPARE(page.fixture.focusTimer.duration(), 600.0);
        QQuickItem *running = page.item("runningClock");
        QVERIFY(running->isVisible());
        // While the countdown runs, a separate text item stands in place of the editable field.
        QVERIFY(!page.item("clockField")->isVisible());
        QCOMPARE(running->property("text").toString(), QStringLiteral("10:00"));
        QCOMPARE(colorOf(running), hex(Palette::accent()));
        QCOMPARE(running->property("font").value<QFont>().pixelSize(), 26);
        QVERIFY(!page.item("clockField")->hasActiveFocus());
        // The field is hidden and loses focus, and the pin must go with it, or the panel would
        // stay pinned for the whole countdown.
        QVERIFY(!page.fixture.controller.isPinned());
        QCOMPARE(page.item("playPauseButton")->property("symbol").toString(), QStringLiteral("pause.fill"));

        page.fixture.clock.advance(1);
        // 600 - 1 = 599 seconds, which is 9 minutes and 59 seconds.
        QCOMPARE(running->property("text").toString(), QStringLiteral("9:59"));
    }

    void refusedTextAndReturnEmptiesTheField()
    {
        TasksPage page;
        QVERIFY(page.show());
        page.click(page.item("clockField"));
        page.type(QStringLiteral("abc"));
        QCOMPARE(page.fieldText(), QStringLiteral("abc"));
        page.pressReturn();

        // Refused text is cleared but focus and pin remain, so the user can type again at once.
        // The timer keeps its earlier length and does not start.
        QCOMPARE(page.fieldText(), QString());
        QVERIFY(page.item("clockPlaceholder")->isVisible());
        QVERIFY(page.item("clockField")->hasActiveFocus());
        QVERIFY(page.fixture.controller.isPinned());
        QVERIFY(!page.fixture.focusTimer.isRunning());
        QCOMPARE(page.fixture.focusTimer.duration(), 1500.0);
    }

    // The second column is used twice: as the field's text after focus has left it, and as the
    // time in the reset tip.
    void leavingTheFieldAppliesAValidLengthWithoutStarting_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("duration");
        QTest::newRow("valid") << QStringLiteral("10") << QStringLiteral("10:00") << 600.0;
        QTest::newRow("refused") << QStringLiteral("abc") << QStringLiteral("25:00") << 1500.0;
        // Focus has emptied the field by then, so leaving it untouched must bring the old time
        // back and not count as a new length.
        QTest::newRow("nothing typed") << QString() << QStringLiteral("25:00") << 1500.0;
    }
    void leavingTheFieldAppliesAValidLengthWithoutStarting()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, duration);
        TasksPage page;
        QVERIFY(page.show());
        page.click(page.item("clockField"));
        page.type(typed);
        // Into the composer: the panel stays pinned, now by the composer.
        page.click(page.item("composerField"));
        QVERIFY(page.item("composerField")->hasActiveFocus());

        // Leaving the field applies the length only; Return is what starts the timer.
        QVERIFY(!page.fixture.focusTimer.isRunning());
        QCOMPARE(page.fixture.focusTimer.duration(), duration);
        // The field shows the formatted time, not what was typed: "10" comes back as "10:00".
        QCOMPARE(page.fieldText(), shown);
        QCOMPARE(page.item("resetButton")->property("tip").toString(), QStringLiteral("Back to ") + shown);
        QVERIFY(page.fixture.controller.isPinned());
    }

    void returnInAnEmptyFieldResumesAndButtonsDriveTheTimer()
    {
        TasksPage page;
        QVERIFY(page.show());
        QQuickItem *play = page.item("playPauseButton");
        QCOMPARE(play->width(), 24.0);
        QCOMPARE(play->height(), 24.0);
        QCOMPARE(play->property("symbol").toString(), QStringLiteral("play.fill"));

        page.click(play);
        QVERIFY(page.fixture.focusTimer.isRunning());
        page.fixture.clock.advance(438);
        page.click(play);
        QVERIFY(!page.fixture.focusTimer.isRunning());
        // 1500 - 438 = 1062 seconds, which is 17 minutes and 42 seconds.
        QCOMPARE(page.fieldText(), QStringLiteral("17:42"));

        page.click(page.item("clockField"));
        // The click has emptied the field, so Return finds no text. That means going on from the
        // paused time, unlike refused text, which starts nothing.
        page.pressReturn();
        QVERIFY(page.fixture.focusTimer.isRunning());
        // Still 1062: a fresh start would show 1500 here.
        QCOMPARE(page.fixture.focusTimer.remaining(), 1062.0);
        page.fixture.clock.advance(2);
        QCOMPARE(page.item("runningClock")->property("text").toString(), QStringLiteral("17:40"));

        // This reset comes while the countdown runs, so it also has to stop the timer and bring
        // the field back.
        page.click(page.item("resetButton"));
        QVERIFY(!page.fixture.focusTimer.isRunning());
        QCOMPARE(page.fieldText(), QStringLiteral("25:00"));

        // Reset while paused puts the full length back in the field too.
        page.click(play);
        page.fixture.clock.advance(5);
        page.click(play);
        // 1500 - 5 = 1495 seconds.
        QCOMPARE(page.fieldText(), QStringLiteral("24:55"));
        page.click(page.item("resetButton"));
        QCOMPARE(page.fieldText(), QStringLiteral("25:00"));
    }

    void finishedCountdownShowsZeroAndPlayStartsAgain()
    {
        TasksPage page;
        QVERIFY(page.show());
        page.click(page.item("clockField"));
        // The minutes may be left out, so this is three seconds.
        page.type(QStringLiteral(":03"));
        page.pressReturn();
        QVERIFY(page.fixture.focusTimer.isRunning());

        page.fixture.clock.advance(3);
        QVERIFY(!page.fixture.focusTimer.isRunning());
        QCOMPARE(page.fixture.sound.played, QStringList{"Glass"});
        QVERIFY(page.item("clockField")->isVisible());
        // The finished countdown stays at zero and is not refilled by itself.
        QCOMPARE(page.fieldText(), QStringLiteral("0:00"));

        page.click(page.item("playPauseButton"));
        QVERIFY(page.fixture.focusTimer.isRunning());
        // Play after the end starts from the typed three seconds, not from the default length.
        QCOMPARE(page.item("runningClock")->property("text").toString(), QStringLiteral("0:03"));
    }

    void tenThousandTasksLoadAndScroll()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("todos.json"));
        QList<Todo> many;
        many.reserve(10000);
        // Titles count down, so the first task is "task 9999" and the last is "task 0". The done
        // flag changes every five tasks: 0 to 4 are open, 5 to 9 are done, 10 to 14 open again.
        // Scrolling therefore keeps bringing rows into sight whose state differs from those
        // leaving.
        for (int i = 0; i < 10000; ++i)
            many.append(Todo{QUuid::createUuid(), QStringLiteral("task %1").arg(9999 - i), (i / 5) % 2 == 1});
        {
            // The inner scope closes the file, and so writes out its buffer, before the store
            // reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(TodoStore::encode(many));
        }
        // Declared before the page, so it is still alive when the page that shows it is destroyed.
        TodoStore store(path);
        // Shows that the file was read, so that a failed load is not taken for a fault in the
        // list.
        QCOMPARE(store.todos().size(), 10000);

        TasksPage page(true, true, &store);
        QVERIFY(page.show());
        QQuickItem *list = page.item("todoList");
        QCOMPARE(list->property("count").toInt(), 10000);
        // Only the rows in sight (and a small cache) are built.
        QVERIFY2(page.rows().size() < 40, qPrintable(QString::number(page.rows().size())));

        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        // The rows at the new position are built and placed during the polish, so rows() may be
        // out of date before it.
        QVERIFY(QQuickTest::qWaitForPolish(list));
        QVERIFY(page.rows().size() < 40);
        QQuickItem *last = page.rows().last();
        QCOMPARE(page.rowPart(last, "todoTitle")->property("text").toString(), QStringLiteral("task 0"));
        // The bottom edge of the last row meets the page's bottom edge, with no gap left after it.
        QCOMPARE(last->mapToScene({0, last->height()}).y(), 120.0);

        // Row by row from the top: rows the list reuses for other tasks show their task's state
        // at once, without fading from the state of the task they showed before.
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QVERIFY(QQuickTest::qWaitForPolish(list));
        for (int step = 1; step <= 30; ++step) {
            // One row height for each step. Over 30 steps the top of the list passes six groups of
            // five, so the state changes several times in both directions.
            list->setProperty("contentY", step * 28.0);
            QVERIFY(QQuickTest::qWaitForPolish(list));
            for (QQuickItem *row : page.rows()) {
                const bool done = row->property("todo").value<Todo>().isDone;
                // Compared at once and not polled: waiting for the value would let a fade pass
                // unnoticed.
                QCOMPARE(colorOf(page.rowPart(row, "checkButton")), hex(done ? Palette::accent() : Palette::mutedText()));
                QCOMPARE(page.rowPart(row, "strikeThrough")->opacity(), done ? 1.0 : 0.0);
            }
        }
    }
};

// A window with mouse and key events needs a GUI application, so the guiless main would not do
// here.
QTEST_MAIN(TasksViewTest)
#include "tst_tasksview.moc"
