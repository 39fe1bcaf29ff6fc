// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeSoundPlayer.h"
#include "support/ManualClock.h"
#include "tasks/FocusTimer.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// Tests the countdown behind the focus timer without waiting for real time. Parsing and formatting
// are static functions, fed from data tables with one expected value for each text or number. The
// countdown tests drive a timer instance through setTyped(), start(), pause() and reset(), move a
// hand-advanced clock, and read the state straight afterwards. The clock's count of pending timers
// shows whether a tick is still scheduled, and the sound player's log shows what was played at the
// end. The declaration here lets std::optional<double> serve as a test data column.
Q_DECLARE_METATYPE(std::optional<double>)

class FocusTimerTest : public QObject
{
    Q_OBJECT

    // A new clock, sound and timer for every test.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeSoundPlayer> m_sound;
    // Declared after the clock and the sound it refers to: members are destroyed in reverse order,
    // so the timer goes first.
    std::unique_ptr<FocusTimer> m_timer;

private slots:
    void init()
    {
        m_timer.reset(); // it holds the clock and the sound
        m_clock = std::make_unique<ManualClock>();
        m_sound = std::make_unique<FakeSoundPlayer>();
        m_timer = std::make_unique<FocusTimer>(*m_clock, *m_sound);
    }

    // Accepted text is minutes, or minutes and seconds around one colon, with a total from 1 to
    // 356400 seconds.
    void parse_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<double>>("seconds");
        // The expected value for refused text. It is a typed optional because a data row checks
        // each value's type against its column; for the same reason the accepted rows wrap doubles
        // such as 300.0 and not integers.
        const std::optional<double> none;
        QTest::newRow("minutes") << "5" << std::optional(300.0);
        QTest::newRow("minutes and seconds") << "5:30" << std::optional(330.0);
        QTest::newRow("zero minutes") << "0:45" << std::optional(45.0);
        QTest::newRow("lone colon then seconds") << ":45" << std::optional(45.0);
        QTest::newRow("minutes then colon") << "5:" << std::optional(300.0);
        QTest::newRow("lone colon") << ":" << none;
        QTest::newRow("one-digit seconds") << "1:5" << std::optional(65.0);
        // As a number 005 would be 5, so this row fails on the length of the seconds part and not
        // on its value.
        QTest::newRow("three-character seconds") << "1:005" << none;
        QTest::newRow("seconds over 59") << "1:60" << none;
        QTest::newRow("59 seconds") << "1:59" << std::optional(119.0);
        QTest::newRow("three pieces") << "1:2:3" << none;
        QTest::newRow("zero") << "0" << none;
        QTest::newRow("zero with seconds") << "0:00" << none;
        QTest::newRow("one second") << "0:01" << std::optional(1.0);
        // The upper limit is inclusive: 5940 * 60 = 356400 seconds, which is 99 * 3600. One second
        // more is refused two rows below.
        QTest::newRow("99 hours") << "5940" << std::optional(356400.0);
        QTest::newRow("past 99 hours") << "5941" << none;
        QTest::newRow("99 hours and a second") << "5940:01" << none;
        QTest::newRow("plus sign") << "+5" << std::optional(300.0);
        QTest::newRow("minus sign") << "-5" << none;
        // A sign counts as one of the two characters allowed for seconds, and the value is added
        // as it is: 60 - 5 = 55.
        QTest::newRow("negative seconds subtract") << "1:-5" << std::optional(55.0);
        QTest::newRow("plus seconds") << "1:+5" << std::optional(65.0);
        // 0 * 60 - 5 = -5, and a total below one second is refused.
        QTest::newRow("negative total") << "0:-5" << none;
        QTest::newRow("sign alone") << "+" << none;
        QTest::newRow("double sign") << "--5" << none;
        QTest::newRow("spaces and tabs around") << " \t 5:30\t " << std::optional(330.0);
        QTest::newRow("unicode spaces around") << "\u00a05\u2003" << std::optional(300.0);
        QTest::newRow("space inside") << "5 : 30" << none;
        // Line breaks are not trimmed, unlike the spaces and tabs above.
        QTest::newRow("trailing line break") << "5\n" << none;
        QTest::newRow("leading carriage return") << "\r5" << none;
        QTest::newRow("decimal point") << "2.5" << none;
        QTest::newRow("letters") << "abc" << none;
        QTest::newRow("non-ASCII digits") << "\u0665" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("only spaces") << "  \t" << none;
        // Minutes that fit in 64 bits but whose seconds do not, and minutes that do not fit at all.
        QTest::newRow("seconds overflow") << "153722867280912931" << none;
        // One more than the largest signed 64-bit value, so the conversion to a number already
        // fails.
        QTest::newRow("minutes overflow") << "9223372036854775808" << none;
        QTest::newRow("largest minutes") << "9223372036854775807" << none;
        QTest::newRow("smallest minutes") << "-9223372036854775808" << none;
        // The product is 9223372036854775860, past the 64-bit maximum that ends in 5807, yet
        // subtracting 59 gives a total that would fit. The multiplication has to be guarded by
        // itself, not just the final sum.
        QTest::newRow("huge minutes, small seconds") << "153722867280912931:-59" << none;
    }
    void parse()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<double>, seconds);
        // Two optionals are equal when both are empty or both hold the same number, so one
        // comparison serves accepted and refused rows.
        QCOMPARE(FocusTimer::parse(typed), seconds);
    }

    void format_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("default") << 1500.0 << "25:00";
        QTest::newRow("zero") << 0.0 << "0:00";
        // 59.2 becomes 60 before the split into minutes and seconds; rounding after the split
        // would give "0:60".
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
        QCOMPARE(m_timer->duration(), 1500.0);
        QCOMPARE(m_timer->remaining(), 1500.0);
        QVERIFY(!m_timer->isRunning());
        QCOMPARE(m_clock->pendingTimers(), 0);
        QCOMPARE(FocusTimer::format(m_timer->remaining()), QStringLiteral("25:00"));
    }

    void setTypedSetsBothAndNeverStarts()
    {
        // The spies are attached before the call, so they count the signals of this one change.
        QSignalSpy duration(m_timer.get(), &FocusTimer::durationChanged);
        QSignalSpy remaining(m_timer.get(), &FocusTimer::remainingChanged);

        QVERIFY(m_timer->setTyped(QStringLiteral("1:05")));
        QCOMPARE(m_timer->duration(), 65.0);
        QCOMPARE(m_timer->remaining(), 65.0);
        QCOMPARE(duration.count(), 1);
        QCOMPARE(remaining.count(), 1);
        QVERIFY(!m_timer->isRunning());
        QCOMPARE(m_clock->pendingTimers(), 0);

        // Refused text returns false, keeps the earlier 65 seconds and emits no further
        // durationChanged.
        QVERIFY(!m_timer->setTyped(QStringLiteral("abc")));
        QCOMPARE(m_timer->duration(), 65.0);
        QCOMPARE(duration.count(), 1);
    }

    void setTypedIsRefusedWhileRunning()
    {
        m_timer->start();
        m_clock->advance(2);
        // "10" is a valid length, so the refusal can only come from the timer running.
        QVERIFY(!m_timer->setTyped(QStringLiteral("10")));
        QCOMPARE(m_timer->duration(), 1500.0);
        QCOMPARE(m_timer->remaining(), 1498.0);
        QVERIFY(m_timer->isRunning());
    }

    void countsDownOneSecondPerTickAndEndsWithOneSound()
    {
        QVERIFY(m_timer->setTyped(QStringLiteral("0:03")));
        m_timer->start();
        QVERIFY(m_timer->isRunning());

        // Stops just short of the first second to show that remaining() moves in whole ticks and
        // not continuously.
        m_clock->advance(0.999);
        QCOMPARE(m_timer->remaining(), 3.0); // the first tick comes a second after the start
        m_clock->advance(0.001);
        QCOMPARE(m_timer->remaining(), 2.0);
        m_clock->advance(1);
        QCOMPARE(m_timer->remaining(), 1.0);
        QVERIFY(m_sound->played.isEmpty());
        m_clock->advance(1);
        QCOMPARE(m_timer->remaining(), 0.0);
        QVERIFY(!m_timer->isRunning());
        // Comparing the whole log checks the name and that the sound was played once.
        QCOMPARE(m_sound->played, QStringList{"Glass"});
        QCOMPARE(m_clock->pendingTimers(), 0);

        // Time going on after the end must bring no further tick, no negative remainder and no
        // second sound.
        m_clock->advance(10);
        QCOMPARE(m_timer->remaining(), 0.0);
        QCOMPARE(m_sound->played.size(), 1);
    }

    void startTwiceInstallsOneTimer()
    {
        m_timer->start();
        m_timer->start();
        QCOMPARE(m_clock->pendingTimers(), 1);
        // Two installed timers would take off 6 seconds here and leave 1494.
        m_clock->advance(3);
        QCOMPARE(m_timer->remaining(), 1497.0);
    }

    void pauseKeepsTheTimeAndStartResumes()
    {
        m_timer->start();
        m_clock->advance(5);
        m_timer->pause();
        QVERIFY(!m_timer->isRunning());
        QCOMPARE(m_clock->pendingTimers(), 0);
        // The clock goes on during the pause, but with no tick pending the remainder stays at 1500
        // - 5 = 1495.
        m_clock->advance(5);
        QCOMPARE(m_timer->remaining(), 1495.0);

        // Harmless when idle, and still a notified assignment.
        QSignalSpy running(m_timer.get(), &FocusTimer::isRunningChanged);
        m_timer->pause();
        QCOMPARE(running.count(), 1);

        m_timer->start();
        QCOMPARE(m_timer->remaining(), 1495.0);
        m_clock->advance(1);
        QCOMPARE(m_timer->remaining(), 1494.0);
    }

    void resetStopsAndRefills()
    {
        QVERIFY(m_timer->setTyped(QStringLiteral("2")));
        m_timer->start();
        m_clock->advance(7);
        m_timer->reset();
        QVERIFY(!m_timer->isRunning());
        // The refill comes from the typed length of 120 seconds, not from the default 1500 or from
        // the 113 that were left.
        QCOMPARE(m_timer->remaining(), 120.0);
        QCOMPARE(m_clock->pendingTimers(), 0);
    }

    void startAfterTheEndRefillsFromTheDuration()
    {
        QVERIFY(m_timer->setTyped(QStringLiteral("0:02")));
        m_timer->start();
        m_clock->advance(2);
        QCOMPARE(m_timer->remaining(), 0.0);
        QVERIFY(!m_timer->isRunning());

        // A start at zero begins a new run from the duration, where a start after a pause goes on
        // from the remainder.
        m_timer->start();
        QVERIFY(m_timer->isRunning());
        QCOMPARE(m_timer->remaining(), 2.0);
        m_clock->advance(2);
        // One sound for each finished run.
        QCOMPARE(m_sound->played.size(), 2);
    }
};

QTEST_GUILESS_MAIN(FocusTimerTest)
#include "tst_focustimer.moc"
