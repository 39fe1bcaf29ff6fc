// One Pellori per session: a second start shows the first one's settings window and exits, with
// or without a session bus, and once the first is gone the next start takes its place.
#include "desktop/PelloriProcess.h"

#include <QElapsedTimer>

namespace {

const QString kSettingsTitle = QStringLiteral("Pellori Settings");

// A start that finds no session bus: the address names a socket that is not there.
QStringList environment(bool bus)
{
    QStringList env{QStringLiteral("PELLORI_DEBUG=")};
    if (!bus)
        env << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + qEnvironmentVariable("XDG_RUNTIME_DIR")
                + QStringLiteral("/no-bus");
    return env;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    static void startInstance(PelloriProcess &pellori, bool bus)
    {
        QVERIFY(pellori.launch(environment(bus)));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
    }

    // Starts another pellori, which must end at once with success; returns how long it took.
    static void startSecond(bool bus, qint64 &elapsedMs)
    {
        PelloriProcess second;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(second.launch(environment(bus)));
        QVERIFY(second.process().waitForFinished(20000));
        elapsedMs = clock.elapsed();
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY2(!second.errorOutput().contains("started notch="), second.errorOutput().constData());
    }

private slots:
    void init() { QVERIFY(Desktop::windowFrame(kSettingsTitle).isEmpty()); }

    void secondStartShowsTheFirstsSettings_data()
    {
        QTest::addColumn<bool>("firstBus");
        QTest::addColumn<bool>("secondBus");
        QTest::newRow("session bus") << true << true;
        QTest::newRow("no session bus") << false << false;
        QTest::newRow("only the first has a bus") << true << false;
        QTest::newRow("only the second has a bus") << false << true;
    }
    void secondStartShowsTheFirstsSettings()
    {
        QFETCH(bool, firstBus);
        QFETCH(bool, secondBus);
        PelloriProcess first;
        startInstance(first, firstBus);
        if (QTest::currentTestFailed())
            return;

        qint64 elapsed = 0;
        startSecond(secondBus, elapsed);
        if (QTest::currentTestFailed())
            return;
        qInfo("second start ended after %lld ms", elapsed);
        QTRY_VERIFY_WITH_TIMEOUT(!Desktop::windowFrame(kSettingsTitle).isEmpty(), 20000);
        QCOMPARE(first.process().state(), QProcess::Running);
        QCOMPARE(first.errorOutput().count("started notch="), 1);

        // Gone without a word (a crash, a kill): its name and lock go with it, its socket stays.
        first.process().kill();
        QVERIFY(first.process().waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::windowFrame(kSettingsTitle).isEmpty(), 20000);

        PelloriProcess next;
        startInstance(next, secondBus);
        if (QTest::currentTestFailed())
            return;
        // It is the instance now: the start after it is turned away in its turn.
        startSecond(firstBus, elapsed);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(!Desktop::windowFrame(kSettingsTitle).isEmpty(), 20000);
        QCOMPARE(next.process().state(), QProcess::Running);
        next.stop();
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::windowFrame(kSettingsTitle).isEmpty(), 20000);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
