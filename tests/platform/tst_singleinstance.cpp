// SPDX-License-Identifier: GPL-3.0-or-later
// The instance guard without a session bus: where its lock goes (never a folder someone else can
// reach), that it never reports a claim it did not make, and that its socket serves a few short
// lines at a time whatever its peers do.
#include "support/FileMode.h"
#include "support/ManualClock.h"
#include "support/RawPeer.h"

#include "platform/linux/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kAppId = QStringLiteral("com.pellori.GuardTest");


int droppedCount(const std::vector<std::unique_ptr<RawPeer>> &peers)
{
    int n = 0;
    for (const auto &peer : peers)
        n += peer->isDropped();
    return n;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    QString folder() const { return m_home.path() + QStringLiteral("/guard"); }
    QString socketPath() const { return folder() + QLatin1Char('/') + kAppId + QStringLiteral(".socket"); }

    // An instance that has claimed, with its folder made private as guardFolder() would find it.
    std::unique_ptr<SingleInstance> firstInstance()
    {
        QDir().mkpath(folder());
        QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto instance = std::make_unique<SingleInstance>(m_clock, kAppId, folder());
        if (!instance->claim())
            return nullptr;
        return instance;
    }

private slots:
    void initTestCase()
    {
        // Nothing in this process may find a bus: the lock alone decides.
        QVERIFY(!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
        QVERIFY(m_home.isValid());
    }

    void cleanup() { QDir(folder()).removeRecursively(); }

    // The lock and the socket go where no one else can reach them, else nowhere.
    void guardFolderIsPrivate_data()
    {
        QTest::addColumn<QString>("runtime");  // how the runtime folder is made
        QTest::addColumn<QString>("cache");    // how the program's cache folder is made
        QTest::addColumn<QString>("expected"); // "runtime", "cache" or "none"

        QTest::newRow("private runtime folder") << "0700" << "absent" << "runtime";
        QTest::newRow("runtime folder with a trailing slash") << "0700/" << "absent" << "runtime";
        QTest::newRow("unset") << "unset" << "absent" << "cache";
        QTest::newRow("relative") << "relative" << "absent" << "cache";
        QTest::newRow("missing") << "missing" << "absent" << "cache";
        QTest::newRow("0755") << "0755" << "absent" << "cache";
        QTest::newRow("0777, made by another first") << "0777" << "absent" << "cache";
        QTest::newRow("sticky 1700") << "1700" << "absent" << "cache";
        QTest::newRow("a link to a private folder") << "link" << "absent" << "cache";
        QTest::newRow("a link, with a trailing slash") << "link/" << "absent" << "cache";
        QTest::newRow("a file") << "file" << "absent" << "cache";
        QTest::newRow("another user's") << "other" << "absent" << "cache";
        QTest::newRow("cache folder of ours made 0755") << "unset" << "0755" << "cache";
        QTest::newRow("cache folder a link") << "0777" << "link" << "none";
        QTest::newRow("cache folder another user's") << "0777" << "other" << "none";
        QTest::newRow("cache folder cannot be made") << "0777" << "under a file" << "none";
        QTest::newRow("cache folder relative") << "unset" << "relative" << "none";
        QTest::newRow("no cache folder") << "unset" << "unset" << "none";
    }
    void guardFolderIsPrivate()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, cache);
        QFETCH(QString, expected);
        if ((runtime == "other" || cache == "other") && ::getuid() != 0)
            QSKIP("making a folder of another user's takes root");

        QTemporaryDir base;
        const QString target = base.path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(target));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0700) == 0);
        // Makes `path` as `how` says; returns the value to hand over.
        auto make = [&](const QString &path, const QString &how) -> QString {
            const QByteArray p = QFile::encodeName(path);
            if (how == "unset")
                return {};
            if (how == "relative")
                return QStringLiteral("runtime-relative");
            if (how == "missing" || how == "absent")
                return path;
            if (how == "link" || how == "link/") {
                [&] { QVERIFY(QFile::link(target, path)); }();
                return how == "link/" ? path + QLatin1Char('/') : path;
            }
            if (how == "file") {
                QFile f(path);
                [&] { QVERIFY(f.open(QIODevice::WriteOnly)); }();
                return path;
            }
            if (how == "under a file") {
                QFile f(path + QStringLiteral("-file"));
                [&] { QVERIFY(f.open(QIODevice::WriteOnly)); }();
                return path + QStringLiteral("-file/Pellori");
            }
            ::mkdir(p.constData(), 0700);
            if (how == "other") {
                [&] { QVERIFY(::chown(p.constData(), 65534, 65534) == 0); }();
                return path;
            }
            const QString mode = how.endsWith('/') ? how.chopped(1) : how;
            [&] { QVERIFY(::chmod(p.constData(), mode_t(mode.toUInt(nullptr, 8))) == 0); }();
            return how.endsWith('/') ? path + QLatin1Char('/') : path;
        };
        const QString runtimeValue = make(base.path() + QStringLiteral("/runtime"), runtime);
        const QString cacheValue = make(base.path() + QStringLiteral("/cache"), cache);
        if (QTest::currentTestFailed())
            return;

        const QString chosen = SingleInstance::guardFolder(runtimeValue, cacheValue);
        if (expected == "runtime") {
            QCOMPARE(chosen, base.path() + QStringLiteral("/runtime"));
        } else if (expected == "cache") {
            QCOMPARE(chosen, base.path() + QStringLiteral("/cache"));
            QCOMPARE(fileMode(chosen), 0700);
            QVERIFY(!QFileInfo(chosen).isSymLink());
        } else {
            QCOMPARE(chosen, QString());
        }
        // Nothing was changed in a folder that is not ours to change.
        if (runtime == "0777")
            QCOMPARE(fileMode(base.path() + QStringLiteral("/runtime")), 0777);
        QCOMPARE(fileMode(target), 0700);
    }

    // One claim at a time; a later one asks the first to show itself and steps back, and once
    // the first is gone the next takes its place.
    void secondClaimStepsBack()
    {
        std::unique_ptr<SingleInstance> first = firstInstance();
        QVERIFY(first);
        QSignalSpy activated(first.get(), &SingleInstance::activated);
        QCOMPARE(fileMode(folder() + QLatin1Char('/') + kAppId + QStringLiteral(".lock")), 0600);
        QCOMPARE(fileMode(socketPath()), 0600);
        {
            SingleInstance second(m_clock, kAppId, folder());
            QVERIFY(!second.claim());
        }
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 20000);

        first.reset();
        SingleInstance next(m_clock, kAppId, folder());
        QVERIFY(next.claim());
    }

    // With no bus and no folder for the lock, nothing guards against a second instance: no claim.
    void nothingToClaimIsNoClaim_data()
    {
        QTest::addColumn<bool>("folderGone");
        QTest::newRow("no private folder") << false;
        QTest::newRow("the folder went away") << true;
    }
    void nothingToClaimIsNoClaim()
    {
        QFETCH(bool, folderGone);
        SingleInstance instance(m_clock, kAppId, folderGone ? folder() + QStringLiteral("/gone") : QString());
        QVERIFY(!instance.claim());
    }

    // Idle peers hold a few places for a second each; the others wait their turn, none is lost.
    void idlePeersAreDroppedAfterASecond()
    {
        std::unique_ptr<SingleInstance> first = firstInstance();
        QVERIFY(first);
        QSignalSpy activated(first.get(), &SingleInstance::activated);
        std::vector<std::unique_ptr<RawPeer>> idle;
        const int count = SingleInstance::kMaxPeers * 3;
        for (int i = 0; i < count; ++i) {
            idle.push_back(std::make_unique<RawPeer>(socketPath()));
            QVERIFY(idle.back()->isConnected());
        }
        RawPeer asking(socketPath());
        QVERIFY(asking.isConnected());
        QVERIFY(asking.send("activate\n"));

        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        m_clock.advance(SingleInstance::kPeerTimeout * 0.9);
        QCoreApplication::processEvents();
        QCOMPARE(droppedCount(idle), 0);
        QCOMPARE(activated.count(), 0);

        // Each second frees the places for the next few in the queue.
        for (int round = 1; round <= 3; ++round) {
            m_clock.advance(SingleInstance::kPeerTimeout * 0.2);
            QTRY_COMPARE_WITH_TIMEOUT(droppedCount(idle), round * SingleInstance::kMaxPeers, 20000);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            QCOMPARE(droppedCount(idle), round * SingleInstance::kMaxPeers);
            m_clock.advance(SingleInstance::kPeerTimeout * 0.8);
        }
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(asking.isDropped(), 20000);
    }

    // A line that never ends is cut off at a few kilobytes, long before its megabyte is in.
    void endlessLineIsCutOff()
    {
        std::unique_ptr<SingleInstance> first = firstInstance();
        QVERIFY(first);
        QSignalSpy activated(first.get(), &SingleInstance::activated);
        RawPeer flood(socketPath());
        QVERIFY(flood.isConnected());
        const QByteArray chunk(64 * 1024, 'x');
        qsizetype total = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                qsizetype sent = 0;
                const bool open = total < 1024 * 1024 && flood.send(chunk, &sent);
                total += sent;
                return !open;
            }(),
            20000);
        QTRY_VERIFY_WITH_TIMEOUT(flood.isDropped(), 20000);
        QVERIFY2(total < 1024 * 1024, qPrintable(QString::number(total)));
        QCOMPARE(activated.count(), 0);

        // The next peer is served as ever.
        RawPeer late(socketPath());
        QVERIFY(late.send("activate\n"));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 20000);
    }

    // With the descriptors used up, accepting fails; the socket stays and serves the next peer.
    void acceptErrorKeepsListening()
    {
        std::unique_ptr<SingleInstance> first = firstInstance();
        QVERIFY(first);
        QSignalSpy activated(first.get(), &SingleInstance::activated);
        RawPeer asking(socketPath());
        QVERIFY(asking.isConnected());
        QVERIFY(asking.send("activate\n"));

        rlimit saved = {};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        int highest = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
        QVERIFY(highest >= 0);
        ::close(highest);
        rlimit low = saved;
        low.rlim_cur = rlim_t(highest + 64);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
        std::vector<int> filler;
        for (int fd; (fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0)) >= 0;)
            filler.push_back(fd);
        const int error = errno;
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const int activatedWhileFull = int(activated.count());
        for (int fd : filler)
            ::close(fd);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &saved) == 0);
        QCOMPARE(error, EMFILE);
        QCOMPARE(activatedWhileFull, 0);
        QVERIFY(QFileInfo::exists(socketPath()));

        m_clock.advance(SingleInstance::kAcceptRetry);
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 20000);
        // And the next start is served too.
        RawPeer next(socketPath());
        QVERIFY(next.send("activate\n"));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, 20000);
    }

private:
    QTemporaryDir m_home;
    ManualClock m_clock;
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
