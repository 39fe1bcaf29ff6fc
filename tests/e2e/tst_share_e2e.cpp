// SPDX-License-Identifier: GPL-3.0-or-later
// The AirDrop zone against real KDE Connect daemons: two of them on a network of their own
// (tests/support/kdeconnect-peers), the program on the first one's bus. Files dropped on the zone,
// or the whole shelf on a click, arrive in the second one's download folder; with no paired
// device nothing visible happens.
#include "desktop/PelloriProcess.h"
#include "shelf/ShelfPeers.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The zone's centre in the open card: the page starts 16 in and 24 down; the zone is 62 wide,
// centred in the 120 high row.
constexpr QPoint kZone(Desktop::page.x() + 31, Desktop::page.y() + 60);

void storeShelf(const QStringList &paths)
{
    PelloriProcess::writeFile(PelloriProcess::dataPath(QStringLiteral("shelf.json")),
                              QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact));
}

// The two daemons, as the script reports them once they are up.
class Daemons
{
public:
    QProcess process;
    QByteArray errors;
    QString busA, deviceB, downloadsB;

    // Sets `skipped` where the machine cannot make network namespaces.
    void start(const QString &folder, bool paired, bool *skipped)
    {
        *skipped = false;
        process.setProgram(QStringLiteral(KDECONNECT_PEERS));
        process.setArguments(paired ? QStringList{folder, QStringLiteral("--pair")} : QStringList{folder});
        process.start();
        QVERIFY(process.waitForStarted(10000));
        // Discovery and pairing take seconds, more on a busy machine.
        QTRY_VERIFY2_WITH_TIMEOUT(ready() || process.state() == QProcess::NotRunning,
                                  qPrintable(QString::fromUtf8(errors)), 240000);
        if (process.state() == QProcess::NotRunning && process.exitCode() == 77) {
            *skipped = true;
            return;
        }
        QVERIFY2(ready(), qPrintable(QString::fromUtf8(errors)));
    }
    ~Daemons()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(20000))
            process.kill();
        process.waitForFinished(5000);
    }
    QStringList received() const { return QDir(downloadsB).entryList(QDir::Files | QDir::Hidden); }
    // The end of both daemons' logs, for a failure's report.
    QByteArray logs(const QString &folder) const
    {
        QByteArray out = errors;
        for (const char *name : {"a", "b"}) {
            const QByteArray log = TestFiles::contents(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral("/daemon.log")));
            out += "\n--- daemon " + QByteArray(name) + ":\n" + log.right(3000);
        }
        return out;
    }

private:
    QByteArray m_out;
    bool ready()
    {
        errors += process.readAllStandardError();
        m_out += process.readAllStandardOutput();
        const int at = m_out.indexOf("ready ");
        if (at < 0 || !m_out.mid(at).contains('\n'))
            return false;
        const QStringList words = QString::fromUtf8(m_out.mid(at).split('\n').first()).split(QLatin1Char(' '));
        if (words.size() != 4)
            return false;
        busA = words.at(1);
        deviceB = words.at(2);
        downloadsB = words.at(3);
        return true;
    }
};

} // namespace

class TestShareE2e : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;
    QTemporaryDir m_daemonHomes;
    std::unique_ptr<Daemons> m_paired;

    void openFilesPage(PelloriProcess &pellori)
    {
        Desktop::moveTo(QPoint(756, 300));
        Desktop::glide(Desktop::onNotch);
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("open module=files"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::openPanel, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Desktop::isUsable());
        QVERIFY(m_files.isValid());
        QVERIFY(m_daemonHomes.isValid());
        m_paired = std::make_unique<Daemons>();
        bool skipped = false;
        m_paired->start(m_daemonHomes.filePath(QStringLiteral("paired")), true, &skipped);
        if (skipped)
            QSKIP("this machine cannot make network namespaces");
    }

    void init() { PelloriProcess::forgetEverything(); }
    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            Desktop::release(1);
            qWarning("%s", m_paired->logs(m_daemonHomes.filePath(QStringLiteral("paired"))).constData());
        }
    }

    // Dragged from another application over the notch and let go on the zone: the file goes to
    // the paired device and stays off the shelf.
    void fileDroppedOnTheZoneArrivesOnThePairedDevice()
    {
        const QString file = TestFiles::make(m_files, "dropped report #1.txt", "dropped on the zone\n");
        PelloriProcess pellori;
        STEP(pellori.start({QStringLiteral("PELLORI_DEBUG="), QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_paired->busA}));
        DragPeer peer;
        QVERIFY(peer.start(QPoint(900, 400)));
        QTRY_VERIFY_WITH_TIMEOUT(peer.saw("at"), 20000);
        peer.send("offer " + QUrl::fromLocalFile(file).toEncoded());
        QTRY_VERIFY(peer.saw("offered"));
        Desktop::moveTo(peer.centre());
        Desktop::glide(peer.centre() + QPoint(2, 2));
        Desktop::press();
        QTRY_VERIFY(peer.saw("drag-started"));
        Desktop::glide(Desktop::onNotch);
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("open module=files"), 20000);
        QTRY_COMPARE(pellori.panelFrame(), Desktop::openPanel);
        Desktop::glide(kZone);
        Desktop::glide(kZone + QPoint(2, 1));
        QTRY_COMPARE(peer.number("action"), int(Qt::CopyAction));
        Desktop::release();
        QTRY_VERIFY(peer.saw("drag-done"));

        const QByteArray sent = "share sent files=1 device=" + m_paired->deviceB.toUtf8();
        QTRY_VERIFY2_WITH_TIMEOUT(pellori.errorOutput().contains(sent), pellori.errorOutput().constData(), 20000);
        const QString arrived = QDir(m_paired->downloadsB).filePath(QStringLiteral("dropped report #1.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(TestFiles::contents(arrived), QByteArray("dropped on the zone\n"), 60000);
        QCOMPARE(PelloriProcess::storedShelf(), QStringList());
        // The drop ended the file drag: leaving closes the card.
        Desktop::glide(QPoint(756, 400));
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);
    }

    // A click on the zone sends everything on the shelf; the shelf stays as it was.
    void clickSendsTheWholeShelf()
    {
        const QString a = TestFiles::make(m_files, "first.txt", "first\n");
        const QString b = TestFiles::make(m_files, "second file.txt", QByteArray(200000, 's'));
        storeShelf({a, b});
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");
        PelloriProcess pellori;
        STEP(pellori.start({QStringLiteral("PELLORI_DEBUG="), QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_paired->busA}));
        STEP(openFilesPage(pellori));
        Desktop::glide(kZone);
        Desktop::click();

        const QByteArray sent = "share sent files=2 device=" + m_paired->deviceB.toUtf8();
        QTRY_VERIFY2_WITH_TIMEOUT(pellori.errorOutput().contains(sent), pellori.errorOutput().constData(), 20000);
        const QDir downloads(m_paired->downloadsB);
        QTRY_COMPARE_WITH_TIMEOUT(TestFiles::contents(downloads.filePath(QStringLiteral("first.txt"))),
                                  QByteArray("first\n"), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(TestFiles::contents(downloads.filePath(QStringLiteral("second file.txt"))),
                                  QByteArray(200000, 's'), 60000);
        QCOMPARE(PelloriProcess::storedShelf(), (QStringList{a, b}));
    }

    // Daemons that see each other but are not paired: a click is answered with nothing at all.
    void withNoPairedDeviceTheZoneDoesNothingVisible()
    {
        Daemons unpaired;
        bool skipped = false;
        STEP(unpaired.start(m_daemonHomes.filePath(QStringLiteral("unpaired")), false, &skipped));
        QVERIFY(!skipped);
        const QString a = TestFiles::make(m_files, "kept.txt", "kept\n");
        storeShelf({a});
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");
        PelloriProcess pellori;
        STEP(pellori.start({QStringLiteral("PELLORI_DEBUG="), QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + unpaired.busA}));
        STEP(openFilesPage(pellori));
        Desktop::glide(kZone);
        const auto shown = [&] {
            int n = 0;
            for (const Desktop::Window &w : Desktop::windowsOf(pellori.process().processId()))
                n += w.isViewable;
            return n;
        };
        const int before = shown();
        Desktop::click();
        QTRY_VERIFY2_WITH_TIMEOUT(pellori.errorOutput().contains("share unavailable"),
                                  pellori.errorOutput().constData(), 20000);
        QCOMPARE(shown(), before);
        QCOMPARE(pellori.panelFrame(), Desktop::openPanel);
        QCOMPARE(unpaired.received(), QStringList());
        QCOMPARE(PelloriProcess::storedShelf(), QStringList{a});
        QVERIFY(!pellori.errorOutput().contains("share sent"));
    }
};

QTEST_MAIN(TestShareE2e)
#include "tst_share_e2e.moc"
