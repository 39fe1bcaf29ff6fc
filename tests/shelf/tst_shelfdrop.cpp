// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShelfPage.h"
#include "WindowDrag.h"
#include "shelf/DropSupport.h"
#include "support/ControllerFixture.h"
#include "support/TestFiles.h"

#include <QThread>
#include <QtTest>

namespace {

// The controller started over fakes, its panel closed on the notch.
std::unique_ptr<ControllerFixture> startedController(bool filesMode = true)
{
    auto f = std::make_unique<ControllerFixture>();
    // The mode goes off before start(), so the controller comes up with files already disabled
    // instead of seeing the switch while it runs.
    if (!filesMode)
        f->preferences.setEnabled(NotchModule::files, false);
    f->controller.start();
    // Delivers what start() may have posted to objects on this thread, so that a test's first
    // check sees the controller settled. It does not wait for timers.
    QCoreApplication::sendPostedEvents();
    return f;
}

// Shows the drop target by itself. The view gets pointers into the fixture, so the fixture has to
// outlive it: the tests declare the fixture first, and locals are destroyed in reverse order. Pass
// ignoresDrags as true to play a drag that began on one of the panel's own chips.
std::unique_ptr<QQuickView> dropTarget(ControllerFixture &f, bool ignoresDrags = false)
{
    return showView(QStringLiteral("ShelfDropTarget.qml"),
                    {{"controller", QVariant::fromValue(&f.controller)},
                     {"shelf", QVariant::fromValue(&f.shelf)},
                     {"ignoresDrags", ignoresDrags}},
                    QSize(560, 190));
}

// The centre of the view that dropTarget makes, 560 / 2 and 190 / 2; change the two together.
const QPointF middle(280, 95);

} // namespace

// Moves file, link and text drags over the drop target and checks both sides of each: whether the
// target takes the drag, and what that does to the controller's open, pinned and dragging state
// and to the shelf. Dropped URLs arrive through the event loop, so a result that should come is
// polled for, and one that should not come is checked after events have been processed.
class TestShelfDrop : public QObject
{
    Q_OBJECT

private slots:
    void completionRunsOnceLaterOnTheMainThread_data()
    {
        QTest::addColumn<QList<QUrl>>("items");
        QTest::addColumn<QList<QUrl>>("expected");
        const QUrl a = QUrl::fromLocalFile("/tmp/a"), b = QUrl::fromLocalFile("/tmp/b");
        QTest::newRow("two files") << QList<QUrl>{a, b} << QList<QUrl>{a, b};
        QTest::newRow("no items") << QList<QUrl>{} << QList<QUrl>{};
        // A default QUrl is empty and the unclosed IPv6 bracket makes the last one invalid, so of
        // these three entries just the middle one is expected.
        QTest::newRow("entries that make no URL") << QList<QUrl>{QUrl(), a, QUrl("http://[::1")} << QList<QUrl>{a};
    }
    void completionRunsOnceLaterOnTheMainThread()
    {
        QFETCH(QList<QUrl>, items);
        QFETCH(QList<QUrl>, expected);
        // Each row runs twice, called from the main thread and from a worker. The completion has
        // to come back on the main thread in both cases.
        for (bool fromWorker : {false, true}) {
            int calls = 0;
            QList<QUrl> got;
            QThread *ranOn = nullptr;
            // The completion writes to this pass's locals by reference, so the pass has to stay in
            // scope until the callback has come. The wait on calls below sees to that.
            auto load = [&] {
                DropSupport::loadURLs(items, [&](QList<QUrl> urls) {
                    ++calls;
                    got = urls;
                    ranOn = QThread::currentThread();
                });
            };
            if (fromWorker) {
                // QThread::create runs load and then ends the thread. Joining it here means the
                // call has returned before calls is read, and that the QThread is finished before
                // its owner deletes it, as Qt demands. The main thread handles no events while it
                // waits, so a callback queued to it is still pending at the next check.
                std::unique_ptr<QThread> worker(QThread::create(load));
                worker->start();
                QVERIFY(worker->wait(5000));
            } else {
                load();
            }
            QCOMPARE(calls, 0); // never inside the call
            QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
            // Another round of events gives a second, unwanted callback the chance to show; the
            // wait above stops as soon as it sees the first.
            QCoreApplication::processEvents();
            QCOMPARE(calls, 1);
            QCOMPARE(got, expected);
            QCOMPARE(ranOn, QCoreApplication::instance()->thread());
        }
    }

    void fileDragOpensThePinnedPanelAndTheDropLandsAtTheFront()
    {
        auto f = startedController();
        const QString old = TestFiles::make(f->dir, "old.txt"), a = TestFiles::make(f->dir, "a.txt"),
                      b = TestFiles::make(f->dir, "b.txt");
        f->shelf.add({QUrl::fromLocalFile(old)});
        // Tasks is selected first, so the files module seen below must come from the drag.
        f->controller.select(NotchModule::tasks);
        auto view = dropTarget(*f);
        QVERIFY(view);
        QVERIFY(!f->controller.isOpen());

        WindowDrag drag{view.get(), {}};
        WindowDrag::urls(&drag.data, {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        // One accepted move is enough to open the panel, switch it to files and pin it; none of
        // this waits for the drop.
        QVERIFY(drag.moveTo(QPointF(95, 12)));
        QVERIFY(f->controller.isOpen());
        QCOMPARE(f->controller.moduleName(), QStringLiteral("files"));
        QVERIFY(f->controller.isPinned());
        QVERIFY(f->controller.isDraggingFiles());

        QVERIFY(drag.moveTo(middle));
        QVERIFY(drag.drop(middle));
        // Still pinned while the URLs load; they arrive through the event loop.
        QVERIFY(f->controller.isPinned());
        // The batch keeps its own order and goes before what was there: a and b, then old.
        QTRY_COMPARE_WITH_TIMEOUT(shelfPaths(f->shelf), (QStringList{a, b, old}), 20000);
        // Checked without a further wait: by the time the files can be seen on the shelf, the pin
        // has to be gone. The panel itself stays open.
        QVERIFY(!f->controller.isPinned());
        QVERIFY(!f->controller.isDraggingFiles());
        QVERIFY(f->controller.isOpen());
    }

    void dragThatLeavesUnpinsThePanel()
    {
        auto f = startedController();
        const QString a = TestFiles::make(f->dir, "a.txt");
        auto view = dropTarget(*f);
        QVERIFY(view);
        f->controller.setPinned(true); // pinned before the drag: the drag's end clears it all the same

        WindowDrag drag{view.get(), {}};
        WindowDrag::urls(&drag.data, {QUrl::fromLocalFile(a)});
        QVERIFY(drag.moveTo(middle));
        QVERIFY(f->controller.isDraggingFiles());
        drag.leave();
        QVERIFY(!f->controller.isPinned());
        QVERIFY(!f->controller.isDraggingFiles());
        QVERIFY(f->controller.isOpen());
        // Lets a queued add run, if the abandoned drag had started one, before the shelf is
        // checked.
        QCoreApplication::processEvents();
        QVERIFY(f->shelf.items().isEmpty());
    }

    // A chip's own drag going out over the panel: the panel stays pinned until that drag ends,
    // whichever way it passes over the drop target, and nothing lands on the shelf.
    void ownChipDragPassesOverWithoutUnpinning()
    {
        auto f = startedController();
        const QString a = TestFiles::make(f->dir, "a.txt");
        f->shelf.add({QUrl::fromLocalFile(a)});
        f->controller.select(NotchModule::tasks);
        auto view = dropTarget(*f, true);
        QVERIFY(view);
        f->controller.setPinned(true); // as the open sheet pins it when the chip's drag starts

        WindowDrag drag{view.get(), {}};
        WindowDrag::urls(&drag.data, {QUrl::fromLocalFile(a)});
        QVERIFY(!drag.moveTo(middle));
        QVERIFY(!f->controller.isDraggingFiles());
        QCOMPARE(f->controller.moduleName(), QStringLiteral("tasks"));
        // Leaving clears the pin in dragThatLeavesUnpinsThePanel. Here the target never took the
        // drag, so it must leave the pin alone.
        drag.leave();
        QVERIFY(f->controller.isPinned());
        // The second pass ends in a drop instead of a leave, the other way a drag can finish over
        // the target.
        QVERIFY(!drag.moveTo(middle));
        QVERIFY(!drag.drop(middle));
        QCoreApplication::processEvents();
        QVERIFY(f->controller.isPinned());
        QCOMPARE(f->shelf.items().size(), 1);
    }

    void dropWithoutLocalFilesIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain text") << "text";
        QTest::newRow("http URL") << "http";
        // This row drags a real local file, so the disabled mode is the one reason left to refuse
        // it.
        QTest::newRow("file URL with the files mode off") << "files-off";
    }
    void dropWithoutLocalFilesIsRefused()
    {
        QFETCH(QString, kind);
        auto f = startedController(kind != "files-off");
        QCOMPARE(f->controller.isFileTrayAvailable(), kind != "files-off");
        auto view = dropTarget(*f);
        QVERIFY(view);
        WindowDrag drag{view.get(), {}};
        // The text row carries the path of a real file as plain text, which must not be mistaken
        // for a file URL.
        if (kind == "text")
            drag.data.setText(TestFiles::make(f->dir, "a.txt"));
        else if (kind == "http")
            WindowDrag::urls(&drag.data, {QUrl("https://example.org/a.txt")});
        else
            WindowDrag::urls(&drag.data, {QUrl::fromLocalFile(TestFiles::make(f->dir, "a.txt"))});

        // The same point opens the panel in the accepted file drag above, so a closed panel here
        // is down to what is dragged or to the mode.
        QVERIFY(!drag.moveTo(QPointF(95, 12)));
        QVERIFY(!drag.drop(QPointF(95, 12)));
        QVERIFY(!f->controller.isOpen());
        QVERIFY(!f->controller.isPinned());
        QVERIFY(!f->controller.isDraggingFiles());
        QCoreApplication::processEvents();
        QVERIFY(f->shelf.items().isEmpty());
    }

    void mixedDropTakesOnlyTheLocalFiles()
    {
        auto f = startedController();
        const QString a = TestFiles::make(f->dir, "a.txt");
        auto view = dropTarget(*f);
        QVERIFY(view);
        WindowDrag drag{view.get(), {}};
        // One existing local file is enough for the drag to be taken. The link and the path that
        // was never made are left out, so the shelf ends with one entry.
        WindowDrag::urls(&drag.data, {QUrl("https://example.org/x"), QUrl::fromLocalFile(a),
                                      QUrl::fromLocalFile(f->dir.filePath("missing"))});
        QVERIFY(drag.moveTo(middle));
        QVERIFY(drag.drop(middle));
        QTRY_COMPARE_WITH_TIMEOUT(shelfPaths(f->shelf), QStringList{a}, 20000);
    }

    void dropOfAFileAlreadyOnTheShelfStillUnpins()
    {
        auto f = startedController();
        const QString a = TestFiles::make(f->dir, "a.txt");
        f->shelf.add({QUrl::fromLocalFile(a)});
        auto view = dropTarget(*f);
        QVERIFY(view);
        // Connected after the first add, so it counts just the changes the drop makes.
        QSignalSpy changed(&f->shelf, &FileShelfStore::itemsChanged);
        WindowDrag drag{view.get(), {}};
        WindowDrag::urls(&drag.data, {QUrl::fromLocalFile(a)});
        QVERIFY(drag.moveTo(middle));
        QVERIFY(drag.drop(middle));
        // The shelf looks the same before and after this drop, so the wait is on the pin. No
        // itemsChanged comes either, which means that unpinning must not hang on that signal.
        QTRY_VERIFY_WITH_TIMEOUT(!f->controller.isPinned(), 20000);
        QCOMPARE(shelfPaths(f->shelf), QStringList{a});
        QCOMPARE(changed.count(), 0);
    }

    // The panel as the root view lays it out: the page, and the drop target over all of it.
    void dropOnTheAirDropZoneStaysOffTheShelfAndBesideItLands()
    {
        auto f = startedController();
        const QString a = TestFiles::make(f->dir, "a.txt");
        QTemporaryDir qml;
        QFile file(qml.filePath("Panel.qml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"(
            import Pellori
            import QtQuick
            Item {
                id: panel
                required property NotchController controller
                required property FileShelfStore shelf
                required property Preferences preferences
                FileShelfView { x: 16; y: 30; width: 528; shelf: panel.shelf; preferences: panel.preferences }
                ShelfDropTarget { anchors.fill: parent; controller: panel.controller; shelf: panel.shelf }
            })");
        // Closing flushes the buffered text to disk before the QML engine reads the file. The
        // later sibling in it is stacked on top, so the drop target covers the page and its zone.
        file.close();
        auto shown = showQml(QUrl::fromLocalFile(file.fileName()),
                              {{"controller", QVariant::fromValue(&f->controller)},
                               {"shelf", QVariant::fromValue(&f->shelf)},
                               {"preferences", QVariant::fromValue(&f->preferences)}},
                              QSize(560, 190));
        QVERIFY(shown);
        QQuickView &view = *shown;
        QQuickItem *zone = ViewItems::find(&view, "airDropZone");
        QVERIFY(zone);
        const QPointF onZone = sceneRect(zone).center();

        WindowDrag drag{&view, {}};
        WindowDrag::urls(&drag.data, {QUrl::fromLocalFile(a)});
        // Enters beside the zone first, so the panel is already pinned when the drag moves onto
        // it.
        QVERIFY(drag.moveTo(QPointF(400, 20)));
        QVERIFY(f->controller.isPinned());
        QVERIFY(drag.moveTo(onZone));
        QVERIFY(zone->property("isTargeted").toBool());
        QVERIFY(drag.drop(onZone));
        QCoreApplication::processEvents();
        QVERIFY(f->shelf.items().isEmpty());

        WindowDrag again{&view, {}};
        WindowDrag::urls(&again.data, {QUrl::fromLocalFile(a)});
        // The page starts at x 16 and its zone is 62 wide, ending at 78, so x 400 is far to its
        // right and this drop belongs to the shelf.
        QVERIFY(again.moveTo(QPointF(400, 95)));
        QVERIFY(!zone->property("isTargeted").toBool());
        QVERIFY(again.drop(QPointF(400, 95)));
        QTRY_COMPARE_WITH_TIMEOUT(shelfPaths(f->shelf), QStringList{a}, 20000);
        QVERIFY(!f->controller.isPinned());
    }
};

QTEST_MAIN(TestShelfDrop)
#include "tst_shelfdrop.moc"
