// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreSubjects.h"
#include "support/TestFiles.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

namespace {

using TestFiles::contents;
using TestFiles::entries;

} // namespace

class TestSaveCrash : public QObject
{
    Q_OBJECT

    const QString m_folder = QDir::homePath() + "/crash/Pellori";
    const QString m_items = QDir::homePath() + "/crash/items";

    // Starts the stores churning, lets them finish `rounds` rounds, and kills them with SIGKILL
    // wherever they are in the next one.
    bool killDuringRound(int rounds)
    {
        QProcess churn;
        churn.start(STORE_DRIVER, {"churn", m_folder, m_items});
        const QByteArray wanted = "round " + QByteArray::number(rounds) + "\n";
        QByteArray out;
        const QDeadlineTimer deadline(120000);
        while (!out.contains(wanted) && !deadline.hasExpired() && churn.state() != QProcess::NotRunning) {
            churn.waitForReadyRead(1000);
            out += churn.readAllStandardOutput();
        }
        churn.kill();
        churn.waitForFinished(60000);
        return out.contains(wanted);
    }

private slots:
    void killedSavesLeaveEveryFileWhole()
    {
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(killDuringRound(1)); // every file exists from here on
        const QStringList names = StoreSubject::names();
        QStringList sorted = names;
        sorted.sort();
        int leftBehind = 0;
        constexpr int kills = 120;
        for (int i = 0; i < kills; ++i) {
            QVERIFY(killDuringRound(1 + i % 3));
            for (const QString &name : names) {
                const auto subject = StoreSubject::make(name, m_items);
                QVERIFY2(subject->decode(contents(m_folder + "/" + name)), qPrintable(name));
            }
            leftBehind += int(entries(m_folder).size()) - int(names.size());

            // The next start removes what the killed saves left, and finds nothing to set aside.
            QProcess load;
            load.start(STORE_DRIVER, {"load", m_folder, m_items});
            QVERIFY(load.waitForFinished(120000));
            QCOMPARE(load.exitCode(), 0);
            QCOMPARE(entries(m_folder), sorted);
        }
        qInfo("%d kills left %d temporaries behind, all removed at the next load", kills, leftBehind);
    }
};

QTEST_GUILESS_MAIN(TestSaveCrash)
#include "tst_savecrash.moc"
