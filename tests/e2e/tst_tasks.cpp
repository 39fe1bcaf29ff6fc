// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/PelloriProcess.h"

#include <QApplication>
#include <QJsonArray>

namespace {

QStringList savedTitles()
{
    QFile file(PelloriProcess::dataPath("todos.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList titles;
    for (const QJsonValue &todo : QJsonDocument::fromJson(file.readAll()).array())
        titles << todo.toObject().value("title").toString();
    return titles;
}

bool mapsSoundModule(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/pellori-sound");
}

} // namespace

// The tasks page of the built program, typed into as a user does.
class TestTasks : public QObject
{
    Q_OBJECT

private slots:
    void init() { PelloriProcess::forgetEverything(); }

    // The composer has the keyboard as soon as the page shows: typing and Return save a task at
    // once; while it has the caret the panel stays open without the pointer; Escape closes it.
    void typedTaskIsSavedAndPinsThePanel()
    {
        PelloriProcess s;
        STEP(s.start());
        STEP(s.hoverOpen());
        QTRY_COMPARE_WITH_TIMEOUT(Desktop::focusedWindow(), s.panel().id, 20000);

        QVERIFY(Desktop::type("Buy oat milk"));
        QVERIFY(Desktop::key("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(savedTitles(), QStringList{"Buy oat milk"}, 20000);

        // Blanks add nothing, and the field is empty again for the next title.
        QVERIFY(Desktop::type("   "));
        QVERIFY(Desktop::key("Return"));
        QVERIFY(Desktop::type("Call the bank"));
        QVERIFY(Desktop::key("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(savedTitles(), (QStringList{"Call the bank", "Buy oat milk"}), 20000);

        // Far away from the card, well past the slack: pinned, it stays.
        QVERIFY(Desktop::glide(Desktop::farAway));
        STEP(s.staysOpenFor(500));

        QVERIFY(Desktop::key("Escape"));
        STEP(s.waitClosed());
        QCOMPARE(savedTitles(), (QStringList{"Call the bank", "Buy oat milk"}));
    }

    // Every open puts the caret in a fresh composer, not only the first.
    void composerTakesTheKeyboardOnEveryOpen()
    {
        PelloriProcess s;
        STEP(s.start());
        for (const QString &title : {QStringLiteral("First"), QStringLiteral("Second")}) {
            STEP(s.hoverOpen());
            QTRY_COMPARE_WITH_TIMEOUT(Desktop::focusedWindow(), s.panel().id, 20000);
            QVERIFY(Desktop::type(title));
            QVERIFY(Desktop::key("Return"));
            QTRY_COMPARE_WITH_TIMEOUT(savedTitles().value(0), title, 20000);
            QVERIFY(Desktop::key("Escape"));
            STEP(s.waitClosed());
        }
        QCOMPARE(savedTitles(), (QStringList{"Second", "First"}));
    }

    // Text left in the composer is gone when the page shows again: Return then adds nothing.
    void textLeftTypedIsGoneOnTheNextOpen()
    {
        PelloriProcess s;
        STEP(s.start());
        STEP(s.hoverOpen());
        QTRY_COMPARE_WITH_TIMEOUT(Desktop::focusedWindow(), s.panel().id, 20000);
        QVERIFY(Desktop::type("half typed"));
        QVERIFY(Desktop::key("Escape"));
        STEP(s.waitClosed());

        STEP(s.hoverOpen());
        QTRY_COMPARE_WITH_TIMEOUT(Desktop::focusedWindow(), s.panel().id, 20000);
        QVERIFY(Desktop::key("Return"));
        QVERIFY(Desktop::type("Next"));
        QVERIFY(Desktop::key("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(savedTitles(), QStringList{"Next"}, 20000);
    }

    // A tooltip comes up in a window of its own and leaves the keyboard with the composer.
    void tooltipLeavesTheKeyboardWithTheComposer()
    {
        PelloriProcess s;
        STEP(s.start());
        STEP(s.hoverOpen());
        const Desktop::WindowId panel = s.panel().id;
        QTRY_COMPARE_WITH_TIMEOUT(Desktop::focusedWindow(), panel, 20000);
        // Rests on the clock, in the 150 wide column at the page's right.
        QVERIFY(Desktop::glide(QPoint(Desktop::page.right() - 75, Desktop::page.y() + 42)));
        const auto tipShows = [&] {
            for (const Desktop::Window &w : Desktop::windowsOf(s.process().processId())) {
                if (w.isViewable && w.isOverrideRedirect && w.id != panel)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(tipShows(), 20000);
        QCOMPARE(Desktop::focusedWindow(), panel);
        QVERIFY(Desktop::type("Under the tip"));
        QVERIFY(Desktop::key("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(savedTitles(), QStringList{"Under the tip"}, 20000);
        QVERIFY(tipShows());
    }

    // An emoji in a title draws in its colours, with the software scene graph most machines get
    // (the packages bring a colour emoji font): a red tomato in the row, not an empty box.
    void emojiInATitleDrawsInColour()
    {
        PelloriProcess::writeFile(PelloriProcess::dataPath("todos.json"),
                                  R"([{"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "title": "\uD83C\uDF45 Tomatoes", "isDone": false}])");
        PelloriProcess s;
        STEP(s.start({QStringLiteral("PELLORI_DEBUG="), QStringLiteral("QT_QUICK_BACKEND=software")}));
        STEP(s.hoverOpen());
        // The first row, below the 38 high composer, in the to-do section left of the timer.
        const QRect row(Desktop::page.x(), Desktop::page.y() + 38, 200, 28);
        const auto redPixels = [&] {
            const QImage shot = Desktop::grab(row);
            int red = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c(shot.pixel(x, y));
                    red += c.red() > 180 && c.green() < 100 && c.blue() < 100;
                }
            return red;
        };
        QTRY_VERIFY_WITH_TIMEOUT(redPixels() > 10, 20000);
        Desktop::keepShot(QStringLiteral("emoji-row"), row);
    }

    // The end of a countdown sounds: the program finds its sound module beside it and loads it
    // then, not at start-up (tst_linuxsoundplayer plays through the same module).
    void countdownEndLoadsTheSoundModule()
    {
        PelloriProcess s;
        STEP(s.start());
        STEP(s.hoverOpen());
        const qint64 pid = s.process().processId();
        QVERIFY(!mapsSoundModule(pid));

        // Into the clock, centred in the focus timer's column at the page's right.
        QVERIFY(Desktop::glide({Desktop::page.right() - 75, Desktop::page.y() + 40}));
        Desktop::click();
        QVERIFY(Desktop::type("0:01"));
        QVERIFY(Desktop::key("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(mapsSoundModule(pid), 20000);
    }
};

QTEST_MAIN(TestTasks)
#include "tst_tasks.moc"
