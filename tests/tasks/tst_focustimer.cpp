#include "support/FakeSoundPlayer.h"
#include "support/ManualClock.h"
#include "tasks/FocusTimer.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<double>)

class FocusTimerTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<double>>("seconds");
        const std::optional<double> none;
        QTest::newRow("minutes") << "5" << std::optional(300.0);
        QTest::newRow("minutes and seconds") << "5:30" << std::optional(330.0);
        QTest::newRow("zero minutes") << "0:45" << std::optional(45.0);
        QTest::newRow("lone colon then seconds") << ":45" << std::optional(45.0);
        QTest::newRow("minutes then colon") << "5:" << std::optional(300.0);
        QTest::newRow("lone colon") << ":" << none;
        QTest::newRow("one-digit seconds") << "1:5" << std::optional(65.0);
        QTest::newRow("three-character seconds") << "1:005" << none;
        QTest::newRow("seconds over 59") << "1:60" << none;
        QTest::newRow("59 seconds") << "1:59" << std::optional(119.0);
        QTest::newRow("three pieces") << "1:2:3" << none;
        QTest::newRow("zero") << "0" << none;
        QTest::newRow("zero with seconds") << "0:00" << none;
        QTest::newRow("one second") << "0:01" << std::optional(1.0);
        QTest::newRow("99 hours") << "5940" << std::optional(356400.0);
        QTest::newRow("past 99 hours") << "5941" << none;
        QTest::newRow("99 hours and a second") << "5940:01" << none;
        QTest::newRow("plus sign") << "+5" << std::optional(300.0);
        QTest::newRow("minus sign") << "-5" << none;
        QTest::newRow("negative seconds subtract") << "1:-5" << std::optional(55.0);
        QTest::newRow("plus seconds") << "1:+5" << std::optional(65.0);
        QTest::newRow("negative total") << "0:-5" << none;
        QTest::newRow("sign alone") << "+" << none;
        QTest::newRow("double sign") << "--5" << none;
        QTest::newRow("spaces and tabs around") << " \t 5:30\t " << std::optional(330.0);
        QTest::newRow("unicode spaces around") << "\u00a05\u2003" << std::optional(300.0);
        QTest::newRow("space inside") << "5 : 30" << none;
        QTest::newRow("trailing line break") << "5\n" << none;
        QTest::newRow("leading carriage return") << "\r5" << none;
        QTest::newRow("decimal point") << "2.5" << none;
        QTest::newRow("letters") << "abc" << none;
        QTest::newRow("non-ASCII digits") << "\u0665" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("only spaces") << "  \t" << none;
        // Minutes that fit in 64 bits but whose seconds do not, and minutes that do not fit at all.
        QTest::newRow("seconds overflow") << "153722867280912931" << none;
        QTest::newRow("minutes overflow") << "9223372036854775808" << none;
        QTest::newRow("largest minutes") << "9223372036854775807" << none;
        QTest::newRow("smallest minutes") << "-9223372036854775808" << none;
        QTest::newRow("huge minutes, small seconds") << "153722867280912931:-59" << none;
    }
    void parse()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<double>, seconds);
        QCOMPARE(FocusTimer::parse(typed), seconds);
    }

    void format_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << 1500.0 << "25:00";
        QTest::newRow("zero") << 0.0 << "0:00";
        QTest::newRow("part of a second rounds up") << 59.2 << "1:00";
        QTest::newRow("negative") << -3.0 << "0:00";
        QTest::newRow("last second of an hour") << 3599.0 << "59:59";
        QTest::newRow("an hour, no hours field") << 3600.0 << "60:00";
        QTest::newRow("longest") << 356400.0 << "5940:00";
        QTest::newRow("leading zero of seconds") << 65.0 << "1:05";
    }
    void format()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(FocusTimer::format(seconds), text);
    }

    void startsIdleAtTwentyFiveMinutes()
    {
        ManualClock clock;
        FakeSoundPlayer sound;
        FocusTimer timer(clock, sound);
        QCOMPARE(timer.duration(), 1500.0);
        QCOMPARE(timer.remaining(), 1500.0);
        QVERIFY(!timer.isRunning());
        QCOMPARE(clock.pendingTimers(), 0);
        QCOMPARE(FocusTimer::format(timer.remaining()), QStringLiteral("25:00"));
    }

    void setTypedSetsBothAndNeverStarts()
    {
        ManualClock clock;
        FakeSoundPlayer sound;
        FocusTimer timer(clock, sound);
        QSignalSpy duration(&timer, &FocusTimer::durationChanged);
        QSignalSpy remaining(&timer, &FocusTimer::remainingChanged);

        QVERIFY(timer.setTyped(QStringLiteral("1:05")));
        QCOMPARE(timer.duration(), 65.0);
        QCOMPARE(timer.remaining(), 65.0);
        QCOMPARE(duration.count(), 1);
        QCOMPARE(remaining.count(), 1);
        QVERIFY(!timer.isRunning());
        QCOMPARE(clock.pendingTimers(), 0);

        QVERIFY(!timer.setTyped(QStringLiteral("abc")));
        QCOMPARE(timer.duration(), 65.0);
        QCOMPARE(duration.count(), 1);
    }

    void setTypedIsRefusedWhileRunning()
    {
        ManualClock clock;
        FakeSoundPlayer sound;
        FocusTimer timer(clock, sound);
        timer.start();
        clock.advance(2);
        QVERIFY(!timer.setTyped(QStringLiteral("10")));
        QCOMPARE(timer.duration(), 1500.0);
        QCOMPARE(timer.remaining(), 1498.0);
        QVERIFY(timer.isRunning());
    }

    void countsDownOneSecondPerTickAndEndsWithOneSound()
    {
        ManualClock clock;
        FakeSoundPlayer sound;
        FocusTimer timer(clock, sound);
        QVERIFY(timer.setTyped(QStringLiteral("0:03")));
        timer.start();
        QVERIFY(timer.isRunning());

        clock.advance(0.999);
        QCOMPARE(timer.remaining(), 3.0); // the first tick comes a second after the start
        clock.advance(0.001);
        QCOMPARE(timer.remaining(), 2.0);
        clock.advance(1);
        QCOMPARE(timer.remaining(), 1.0);
        QVERIFY(sound.played.isEmpty());
        clock.advance(1);
        QCOMPARE(timer.remaining(), 0.0);
        QVERIFY(!timer.isRunning());
        QCOMPARE(sound.played, QStringList{"Glass"});
        QCOMPARE(clock.pendingTimers(), 0);

        clock.advance(10);
        QCOMPARE(timer.remaining(), 0.0);
        QCOMPARE(sound.played.size(), 1);
    }

    void startTwiceInstallsOneTimer()
    {
        ManualClock clock;
        FakeSoundPlayer sound;
        FocusTimer timer(clock, sound);
        timer.start();
        timer.start();
        QCOMPARE(clock.pendingTimers(), 1);
        clock.advance(3);
        QCOMPARE(timer.remaining(), 1497.0);
    }

    void pauseKeepsTheTimeAndStartResumes()
    {
        ManualClock clock;
        FakeSoundPlayer sound;
        FocusTimer timer(clock, sound);
        timer.start();
        clock.advance(5);
        timer.pause();
        QVERIFY(!timer.isRunning());
        QCOMPARE(clock.pendingTimers(), 0);
        clock.advance(5);
        QCOMPARE(timer.remaining(), 1495.0);

        // Harmless when idle, and still a notified assignment.
        QSignalSpy running(&timer, &FocusTimer::isRunningChanged);
        timer.pause();
        QCOMPARE(running.count(), 1);

        timer.start();
        QCOMPARE(timer.remaining(), 1495.0);
        clock.advance(1);
        QCOMPARE(timer.remaining(), 1494.0);
    }

    void resetStopsAndRefills()
    {
        ManualClock clock;
        FakeSoundPlayer sound;
        FocusTimer timer(clock, sound);
        QVERIFY(timer.setTyped(QStringLiteral("2")));
        timer.start();
        clock.advance(7);
        timer.reset();
        QVERIFY(!timer.isRunning());
        QCOMPARE(timer.remaining(), 120.0);
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void startAfterTheEndRefillsFromTheDuration()
    {
        ManualClock clock;
        FakeSoundPlayer sound;
        FocusTimer timer(clock, sound);
        QVERIFY(timer.setTyped(QStringLiteral("0:02")));
        timer.start();
        clock.advance(2);
        QCOMPARE(timer.remaining(), 0.0);
        QVERIFY(!timer.isRunning());

        timer.start();
        QVERIFY(timer.isRunning());
        QCOMPARE(timer.remaining(), 2.0);
        clock.advance(2);
        QCOMPARE(sound.played.size(), 2);
    }
};

QTEST_GUILESS_MAIN(FocusTimerTest)
#include "tst_focustimer.moc"
