// SPDX-License-Identifier: GPL-3.0-or-later
// The files mode of the running program, driven by hand: files dragged from another application
// onto the closed notch, a chip dragged out to another application, a chip double-clicked.
#include "desktop/PelloriProcess.h"
#include "shelf/ShelfPeers.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

namespace {

void storeShelf(const QStringList &paths)
{
    PelloriProcess::writeFile(PelloriProcess::dataPath(QStringLiteral("shelf.json")),
                              QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact));
}

QByteArray encoded(const QString &path) { return QUrl::fromLocalFile(path).toEncoded(); }

// Inside the open card: the page starts 24 below the top and 16 in; the chips follow the AirDrop
// box (62), a gap, the divider and another gap; they are 62 × 56, 10 apart, centred in the page.
QPoint chipCentre(int index) { return {476 + 16 + 62 + 12 + 1 + 12 + 31 + index * (62 + 10), 24 + 60}; }

const QPoint kStrip(756, 12);

// Lines on standard error that come from QML: a warning of a view in normal use is a fault.
QByteArrayList qmlWarnings(const QByteArray &errorOutput)
{
    QByteArrayList found;
    for (const QByteArray &line : errorOutput.split('\n')) {
        if (line.contains("qml") || line.contains("QML") || line.contains("Binding loop"))
            found << line;
    }
    return found;
}

int countOf(const DragPeer &peer, const QString &word)
{
    int n = 0;
    for (const QString &line : peer.lines)
        n += line.startsWith(word + QLatin1Char(' '));
    return n;
}

} // namespace

class TestShelfE2e : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;

    // The program with debug lines once its panel is up, and another application's window
    // beside it to drag from and to.
    static void startWithPeer(PelloriProcess &pellori, DragPeer &peer)
    {
        // The hand away from the strip: a panel mapped under it would open at once.
        Desktop::warp(Desktop::farAway);
        QVERIFY(pellori.launch({QStringLiteral("PELLORI_DEBUG=")}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);
        QVERIFY(peer.start(QPoint(900, 400)));
        QTRY_VERIFY_WITH_TIMEOUT(peer.saw("at"), 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Desktop::isUsable());
        QVERIFY(m_files.isValid());
    }

    // Each test starts from the stored defaults.
    void init() { QFile::remove(PelloriProcess::configPath()); }
    // A case that failed mid-drag leaves the button down, which would fail every case after it.
    void cleanup()
    {
        if (QTest::currentTestFailed())
            Desktop::release(1);
    }

    void filesDraggedOntoTheClosedNotchLandOnTheShelf()
    {
        const QString old = TestFiles::make(m_files, "old.txt");
        const QString a = TestFiles::make(m_files, "a b.txt"), b = TestFiles::make(m_files, "b.txt");
        storeShelf({old});
        PelloriProcess pellori;
        DragPeer peer;
        STEP(startWithPeer(pellori, peer));
        peer.send("offer " + encoded(a) + ' ' + encoded(b));
        QTRY_VERIFY(peer.saw("offered"));
        Desktop::moveTo(peer.centre());
        Desktop::glide(peer.centre() + QPoint(2, 2));
        Desktop::press();
        QTRY_VERIFY(peer.saw("drag-started"));

        Desktop::glide(kStrip);
        QTRY_VERIFY2_WITH_TIMEOUT(pellori.errorOutput().contains("open module=files"),
                                  qPrintable(pellori.errorOutput() + "\npeer: " + peer.lines.join(" | ")), 20000);
        QTRY_COMPARE(pellori.panelFrame(), Desktop::openPanel);
        // Held open on the files mode while the drag goes about the card.
        for (const QPoint p : {QPoint(600, 100), QPoint(1000, 160), QPoint(800, 90)}) {
            Desktop::glide(p);
            QCOMPARE(pellori.panelFrame(), Desktop::openPanel);
        }
        QTRY_COMPARE(peer.number("action"), int(Qt::CopyAction));
        QVERIFY(pellori.errorOutput().count("open module=") == 1);

        Desktop::release();
        QTRY_COMPARE(PelloriProcess::storedShelf(), (QStringList{a, b, old}));
        QTRY_VERIFY(peer.saw("drag-done"));
        QCOMPARE(peer.number("drag-done"), int(Qt::CopyAction));
        Desktop::keepShot(QStringLiteral("files-after-drop"), Desktop::openPanel);

        // No longer pinned: leaving closes it.
        Desktop::glide(QPoint(756, 400));
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);
    }

    void chipsGoOutToOtherApplicationsAndToTheFileManager()
    {
        const QString report = TestFiles::make(m_files, "report 2024.txt");
        const QString notes = TestFiles::make(m_files, "notes#1.txt");
        storeShelf({report, notes});
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");
        TestFileManager fileManager;
        QVERIFY(fileManager.registerOnBus());
        QSignalSpy shown(&fileManager, &TestFileManager::shown);
        PelloriProcess pellori;
        DragPeer peer;
        STEP(startWithPeer(pellori, peer));
        Desktop::moveTo(QPoint(756, 300));
        Desktop::glide(kStrip);
        QTRY_VERIFY2_WITH_TIMEOUT(pellori.errorOutput().contains("open module=files"),
                                  qPrintable(pellori.errorOutput() + "\npeer: " + peer.lines.join(" | ")), 20000);
        QTRY_COMPARE(pellori.panelFrame(), Desktop::openPanel);
        Desktop::glide(QPoint(760, 170));
        Desktop::keepShot(QStringLiteral("files-two-chips"), Desktop::openPanel);

        // A double click on the second chip shows that file in the file manager.
        Desktop::glide(chipCentre(1));
        Desktop::click();
        Desktop::click();
        // The call may be in before anyone waits for it: the hand spins the event loop as it moves.
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 20000);
        QCOMPARE(shown.first().at(0).toStringList(), QStringList{QString::fromLatin1(encoded(notes))});
        QVERIFY(shown.first().at(0).toStringList().first().endsWith("/notes%231.txt"));

        // The first chip dragged into the other application's window: the program survives the
        // panel's own drag and the peer gets the drop with the file's URL.
        Desktop::glide(chipCentre(0));
        Desktop::press();
        Desktop::glide(chipCentre(0) + QPoint(40, 0));
        Desktop::glide(peer.centre());
        QTRY_VERIFY_WITH_TIMEOUT(peer.saw("entered"), 20000);
        const int moves = peer.number("moved");
        Desktop::glide(peer.centre() + QPoint(20, 10));
        QTRY_VERIFY2(peer.number("moved") > moves, pellori.errorOutput().constData());
        Desktop::release();
        QTRY_VERIFY_WITH_TIMEOUT(peer.saw("dropped"), 20000);
        QCOMPARE(peer.last("dropped"), "dropped " + QString::fromLatin1(encoded(report)));
        // A copy: the shelf and the file stay as they were.
        QCOMPARE(PelloriProcess::storedShelf(), (QStringList{report, notes}));
        QVERIFY(QFile::exists(report));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(pellori.process().state(), QProcess::Running);
        QCOMPARE(qmlWarnings(pellori.errorOutput()), QByteArrayList());
    }

    // A slow hand: over a second from the chip, across the card and out to the other window.
    // The drag passes over the panel's own drop target on its way; the panel stays pinned
    // under it and the file's URL arrives every time.
    void chipDraggedOutSlowlyDeliversItsFile()
    {
        const QString report = TestFiles::make(m_files, "slow report.txt");
        storeShelf({report});
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");
        PelloriProcess pellori;
        DragPeer peer;
        STEP(startWithPeer(pellori, peer));
        const QString expected = "dropped " + QString::fromLatin1(encoded(report));
        Desktop::moveTo(QPoint(756, 300));
        for (int attempt = 1; attempt <= 20; ++attempt) {
            const int opens = pellori.errorOutput().count("open module=");
            Desktop::glide(kStrip);
            QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().count("open module=") > opens, 20000);
            QTRY_COMPARE(pellori.panelFrame(), Desktop::openPanel);
            Desktop::glide(chipCentre(0));
            const int drops = countOf(peer, QStringLiteral("dropped"));
            QElapsedTimer took;
            took.start();
            Desktop::press();
            Desktop::glide(chipCentre(0) + QPoint(40, 0), 20);
            Desktop::glide(QPoint(900, 150), 20);
            // Out of the card and its slack: the drag's own leaving must not unpin the panel.
            Desktop::glide(peer.centre(), 20);
            QCOMPARE(pellori.panelFrame(), Desktop::openPanel);
            QTRY_VERIFY_WITH_TIMEOUT(peer.saw("entered"), 20000);
            Desktop::glide(peer.centre() + QPoint(20, 10), 20);
            Desktop::release();
            QVERIFY2(took.elapsed() > 1000, qPrintable(QString::number(took.elapsed())));
            QTRY_VERIFY_WITH_TIMEOUT(countOf(peer, QStringLiteral("dropped")) > drops, 20000);
            QVERIFY2(peer.last("dropped") == expected,
                     qPrintable(QStringLiteral("try %1: %2").arg(attempt).arg(peer.last("dropped"))));
            // Pinned no longer: the panel closes behind the drop.
            QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);
            Desktop::glide(QPoint(756, 300));
        }
        QCOMPARE(PelloriProcess::storedShelf(), QStringList{report});
        QCOMPARE(qmlWarnings(pellori.errorOutput()), QByteArrayList());
    }
};

QTEST_MAIN(TestShelfE2e)
#include "tst_shelf_e2e.moc"
