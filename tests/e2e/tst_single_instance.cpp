// SPDX-License-Identifier: GPL-3.0-or-later
// One Pellori per session: a second start shows the first one's settings window and exits, with
// or without a session bus, and once the first is gone the next start takes its place.
#include "desktop/PelloriProcess.h"
#include "support/RawPeer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kSettingsTitle = QStringLiteral("Pellori Settings");

// A start that finds no session bus: the address names a socket that is not there.
QStringList environment(bool bus, const QStringList &extra = {})
{
    QStringList env{QStringLiteral("PELLORI_DEBUG=")};
    if (!bus)
        env << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + qEnvironmentVariable("XDG_RUNTIME_DIR")
                + QStringLiteral("/no-bus");
    return env + extra;
}

const QString kSocket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/" PELLORI_APP_ID ".socket");


QStringList clipboardTexts()
{
    QFile f(PelloriProcess::dataPath(QStringLiteral("clipboard.json")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).array())
        texts << v[QLatin1String("text")].toString();
    return texts;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    static void startInstance(PelloriProcess &pellori, bool bus, const QStringList &extra = {})
    {
        QVERIFY(pellori.launch(environment(bus, extra)));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
    }

    // Starts another pellori, which must end at once with success; returns how long it took.
    static void startSecond(bool bus, qint64 &elapsedMs, const QStringList &extra = {})
    {
        PelloriProcess second;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(second.launch(environment(bus, extra)));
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

    // A runtime folder that is not the user's alone (unset, made first by another user, a link)
    // takes no lock: the lock goes into a folder of Pellori's under the cache, and a second start
    // without a bus still finds the first.
    void unusableRuntimeFolderStillGuards_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::newRow("unset") << "unset";
        QTest::newRow("0777") << "0777";
        QTest::newRow("a link") << "link";
    }
    void unusableRuntimeFolderStillGuards()
    {
        QFETCH(QString, runtime);
        QTemporaryDir base;
        const QString folder = base.path() + QStringLiteral("/runtime");
        QStringList extra{QStringLiteral("XDG_RUNTIME_DIR")};
        if (runtime == "0777") {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
            extra = {QStringLiteral("XDG_RUNTIME_DIR=") + folder};
        } else if (runtime == "link") {
            QVERIFY(QFile::link(qEnvironmentVariable("XDG_RUNTIME_DIR"), folder));
            extra = {QStringLiteral("XDG_RUNTIME_DIR=") + folder};
        }
        const QString lock = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/Pellori/" PELLORI_APP_ID ".lock");
        const QString runtimeLock = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/" PELLORI_APP_ID ".lock");
        QFile::remove(lock);
        QFile::remove(runtimeLock);

        PelloriProcess first;
        STEP(startInstance(first, false, extra));
        QVERIFY(QFileInfo::exists(lock));
        QVERIFY(!QFileInfo::exists(runtimeLock));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/" PELLORI_APP_ID ".lock")));
        qint64 elapsed = 0;
        STEP(startSecond(false, elapsed, extra));
        QTRY_VERIFY_WITH_TIMEOUT(!Desktop::windowFrame(kSettingsTitle).isEmpty(), 20000);
        QCOMPARE(first.process().state(), QProcess::Running);
        first.stop();
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::windowFrame(kSettingsTitle).isEmpty(), 20000);
    }

    // Peers of the same user that connect and say nothing, and one that sends a megabyte without
    // a newline, are dropped in their turn; the program then answers the next start and goes on
    // recording copies.
    void floodedSocketStillAnswers()
    {
        PelloriProcess first;
        STEP(startInstance(first, false));
        RawPeer flood(kSocket);
        QVERIFY(flood.isConnected());
        std::vector<std::unique_ptr<RawPeer>> idle;
        for (int i = 0; i < 1100; ++i) {
            auto peer = std::make_unique<RawPeer>(kSocket);
            if (peer->isConnected())
                idle.push_back(std::move(peer));
        }
        // What the queue took, beyond the few served at once; the rest were refused at connect.
        QVERIFY2(idle.size() >= 4 && idle.size() < 200, qPrintable(QString::number(idle.size())));
        qInfo("%zu idle peers connected", idle.size());
        const QByteArray chunk(64 * 1024, 'x');
        qsizetype total = 0;
        const auto sendMore = [&] {
            qsizetype sent = 0;
            const bool open = flood.send(chunk, &sent);
            total += sent;
            return open;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!(total < 1024 * 1024 && sendMore()), 60000);
        QVERIFY2(total < 1024 * 1024, qPrintable(QString::number(total)));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.cbegin(), idle.cend(), [](const auto &p) { return p->isDropped(); }),
                                 60000);
        QCOMPARE(first.process().state(), QProcess::Running);

        qint64 elapsed = 0;
        STEP(startSecond(false, elapsed));
        QTRY_VERIFY_WITH_TIMEOUT(!Desktop::windowFrame(kSettingsTitle).isEmpty(), 20000);
        const std::unique_ptr<QProcess> owner = Desktop::copy("copied after the flood");
        QVERIFY(owner);
        QTRY_COMPARE_WITH_TIMEOUT(clipboardTexts().value(0), QStringLiteral("copied after the flood"), 20000);
        QCOMPARE(first.errorOutput().count("started notch="), 1);
        first.stop();
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::windowFrame(kSettingsTitle).isEmpty(), 20000);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
