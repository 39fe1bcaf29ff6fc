// SPDX-License-Identifier: GPL-3.0-or-later
// Drag and drop between two programs on a real X server: files dragged from another
// application onto the panel's drop target, and a shelf chip dragged out to another application.
#include "ShelfPeers.h"
#include "ShelfPage.h"
#include "desktop/Desktop.h"
#include "support/ControllerFixture.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

using Peer = DragPeer;

// Steps of a hand on the pointer, each run when the one before has finished, on the event loop:
// a drag started in this process runs its own loop until the button is released, and the steps
// must go on inside it.
class Hand : public QObject
{
public:
    // The front step is the current one. It is called on every tick until it returns true, so a
    // step that can return false must bear being repeated.
    QList<std::function<bool()>> steps;

    Hand()
    {
        m_timer.setInterval(10);
        // One tick runs as many finished steps as it can and stops at the first that returns
        // false, which stays in front for the next tick.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            while (!steps.isEmpty() && steps.first()())
                steps.removeFirst();
            if (steps.isEmpty())
                m_timer.stop();
        });
    }
    bool isDone() const { return steps.isEmpty(); }
    void run() { m_timer.start(); }

    void moveTo(QPoint to)
    {
        // The point is fixed when the step is queued, unlike in glideTo(), which asks for its
        // target again on each tick and so follows a window that moves.
        steps << [to] {
            return Desktop::moveTo(to);
        };
    }
    // Moves there the way a hand does, a few points per event.
    void glideTo(std::function<QPoint()> target)
    {
        steps << [target] { return Desktop::stepToward(target()); };
    }
    void press()
    {
        steps << [] {
            Desktop::press();
            return true;
        };
    }
    void release()
    {
        steps << [] {
            Desktop::release();
            return true;
        };
    }
    // There is no time limit here: a condition that never holds keeps its place at the front, and
    // the test's own timeout on isDone() ends the wait.
    void waitFor(std::function<bool()> condition) { steps << condition; }

private:
    QTimer m_timer;
};

QPoint globalCentre(QQuickView *view, QQuickItem *item)
{
    return view->mapToGlobal(sceneRect(item).center().toPoint());
}

} // namespace

class TestXdnd : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this first, and a failure here keeps the other tests from running.
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(Desktop::isUsable());
    }

    void filesFromAnotherApplicationLandAtTheFront()
    {
        ControllerFixture f;
        f.controller.start();
        QCoreApplication::sendPostedEvents();
        const QString old = TestFiles::make(f.dir, "old.txt"), a = TestFiles::make(f.dir, "a b.txt"),
                      b = TestFiles::make(f.dir, "b.txt");
        // This file is on the shelf before the drop, so the final order can show that dropped
        // files go in front of older ones.
        f.shelf.add({QUrl::fromLocalFile(old)});

        auto view = showView(QStringLiteral("ShelfDropTarget.qml"),
                             {{"controller", QVariant::fromValue(&f.controller)}, {"shelf", QVariant::fromValue(&f.shelf)}},
                             QSize(560, 190));
        QVERIFY(view);
        view->setPosition(100, 100);
        QQuickItem *target = view->rootObject();

        Peer peer;
        QVERIFY(peer.start(QPoint(900, 100)));
        QTRY_VERIFY_WITH_TIMEOUT(peer.saw("at"), 20000);
        // A space separates the two addresses. The one in "a b.txt" is encoded as %20, so it can't
        // split the name.
        peer.send("offer " + QUrl::fromLocalFile(a).toEncoded() + ' ' + QUrl::fromLocalFile(b).toEncoded());
        QTRY_VERIFY_WITH_TIMEOUT(peer.saw("offered"), 20000);

        Hand hand;
        hand.moveTo(peer.centre());
        // One pixel further, so the pointer really moves even if it was already at the centre.
        hand.moveTo(peer.centre() + QPoint(1, 1));
        hand.press();
        hand.waitFor([&] { return peer.saw("drag-started"); });
        hand.glideTo([&] { return globalCentre(view.get(), target); });
        hand.waitFor([&] { return f.controller.isDraggingFiles(); });
        hand.glideTo([&] { return globalCentre(view.get(), target) + QPoint(20, 10); });
        // The source has the target's answer: a copy is welcome there.
        hand.waitFor([&] { return peer.number("action") == int(Qt::CopyAction); });
        // The button goes up only after the wait above: in XDND, a release before the target has
        // accepted ends the drag without a drop.
        hand.release();
        hand.run();

        // Waiting here runs the event loop that the hand's timer needs. The count includes the
        // step that is stuck: "2 steps left" means the copy action was never reported and the
        // release is still queued.
        QTRY_VERIFY2_WITH_TIMEOUT(hand.isDone(),
                                  qPrintable(QStringLiteral("%1 steps left; peer: %2")
                                                 .arg(hand.steps.size())
                                                 .arg(peer.lines.join(QStringLiteral(" | ")))),
                                  10000);
        QVERIFY(f.controller.isOpen());
        QCOMPARE(f.controller.moduleName(), QStringLiteral("files"));
        QTRY_COMPARE_WITH_TIMEOUT(shelfPaths(f.shelf), (QStringList{a, b, old}), 20000);
        QVERIFY(!f.controller.isPinned());
        QVERIFY(!f.controller.isDraggingFiles());
        QTRY_VERIFY_WITH_TIMEOUT(peer.saw("drag-done"), 20000);
        // The source is told of a copy, not a move, so it has no cause to delete its files.
        QCOMPARE(peer.number("drag-done"), int(Qt::CopyAction));
    }

    void chipDraggedOutGivesTheFileToAnotherApplication()
    {
        ShelfObjects o;
        o.addFiles({"report 2024.txt"});
        const QString path = o.dir.filePath("report 2024.txt");
        auto view = showView(QStringLiteral("FileShelfView.qml"),
                             {{"shelf", QVariant::fromValue(&o.shelf)}, {"preferences", QVariant::fromValue(&o.preferences)}},
                             QSize(528, 120));
        QVERIFY(view);
        view->setPosition(100, 500);
        QQuickItem *chip = shelfChips(view.get()).value(0);
        QVERIFY(chip);
        QObject *dragHandler = chip->findChild<QObject *>("chipDrag");

        Peer peer;
        QVERIFY(peer.start(QPoint(900, 100)));
        QTRY_VERIFY_WITH_TIMEOUT(peer.saw("at"), 20000);

        // The peer lives through both rounds and its reports add up, so "entered" must be 1 in the
        // first round and 2 in the second.
        for (int round = 1; round <= 2; ++round) {
            Hand hand;
            hand.moveTo(globalCentre(view.get(), chip));
            hand.waitFor([&] { return chip->property("isHovering").toBool(); });
            hand.press();
            hand.glideTo([&] { return globalCentre(view.get(), chip) + QPoint(40, 0); });
            hand.glideTo([&] { return peer.centre(); });
            hand.waitFor([&] { return peer.number("entered") == round; });
            // Read while the steps are being queued, before run(), so this is the number from
            // before the round's drag.
            const int moves = peer.number("moved");
            hand.glideTo([&] { return peer.centre() + QPoint(20, 10); });
            hand.waitFor([&] { return peer.number("moved") > moves; });
            hand.release();
            // Also read before the hand starts: 0 drops in the first round and 1 in the second, so
            // 1 and then 2 are expected afterwards.
            const int drops = peer.lines.filter(QRegularExpression("^dropped")).size();
            hand.run();

            QTRY_VERIFY_WITH_TIMEOUT(hand.isDone(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(peer.lines.filter(QRegularExpression("^dropped")).size(), drops + 1, 20000);
            // Compared in encoded form, where the name reads "report%202024.txt".
            QCOMPARE(peer.last("dropped"), "dropped " + QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()));
            // Copied, never moved: the chip and the file both stay, and the chip can go again.
            QCOMPARE(shelfPaths(o.shelf), QStringList{path});
            QVERIFY(QFile::exists(path));
            // The drag must be over in this process too before the next round presses on the same
            // chip.
            QTRY_VERIFY_WITH_TIMEOUT(!dragHandler->property("active").toBool(), 20000);
        }
    }
};

QTEST_MAIN(TestXdnd)
#include "tst_xdnd.moc"
