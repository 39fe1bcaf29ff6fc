// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreSubjects.h"
#include "support/TestFiles.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>
#include <dlfcn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::contents;
using TestFiles::entries;

// Set in main(): whether this process has a mount namespace of its own to mount a tmpfs in.
bool g_ownMounts = false;

using SetShim = void (*)(const char *, long long, int);
using TakeWritten = char *(*)();

// A disk that can be filled and emptied again: a real 256 KiB tmpfs, or a folder where the
// preloaded shim cuts writes short (or makes fsync fail) while it is "full".
class Disk
{
public:
    enum class Kind { tmpfs, shortWrites, failingFsync };

    Disk(Kind kind, const QString &folder) : m_kind(kind), m_folder(folder)
    {
        QDir().mkpath(folder);
        if (kind == Kind::tmpfs) {
            m_ready = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k,mode=0700") == 0;
            return;
        }
        m_set = reinterpret_cast<SetShim>(::dlsym(RTLD_DEFAULT, "pellori_enospc_set"));
        m_ready = m_set != nullptr;
        if (m_ready)
            m_set(QFile::encodeName(folder).constData(), -1, 0);
    }
    ~Disk()
    {
        if (m_kind == Kind::tmpfs && m_ready)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        else if (m_set)
            m_set(nullptr, -1, 0);
    }
    bool isReady() const { return m_ready; }
    QString folder() const { return m_folder; }

    void fill()
    {
        if (m_kind == Kind::tmpfs) {
            QFile filler(fillerPath());
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            while (filler.write(block) > 0) {
            }
        } else {
            // A few bytes left: the next write is cut short, the one after fails.
            m_set(QFile::encodeName(m_folder).constData(), m_kind == Kind::shortWrites ? 10 : -1,
                  m_kind == Kind::failingFsync);
        }
        m_isFull = true;
    }
    void empty()
    {
        if (m_kind == Kind::tmpfs)
            QVERIFY(QFile::remove(fillerPath()));
        else
            m_set(QFile::encodeName(m_folder).constData(), -1, 0);
        m_isFull = false;
    }
    // How another process sees this disk: the shim's settings, which it inherits.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (m_kind != Kind::tmpfs && m_isFull) {
            env.insert("PELLORI_ENOSPC_DIR", m_folder);
            env.insert("PELLORI_ENOSPC_FREE", m_kind == Kind::shortWrites ? "0" : "-1");
            if (m_kind == Kind::failingFsync)
                env.insert("PELLORI_ENOSPC_FSYNC", "1");
        }
        return env;
    }

private:
    QString fillerPath() const { return m_folder + "/filler"; }
    Kind m_kind;
    QString m_folder;
    bool m_ready = false;
    bool m_isFull = false;
    SetShim m_set = nullptr;
};

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

    QString m_home = QDir::homePath();
    int m_disks = 0;

    // What a new process finds in the file.
    QStringList loadedElsewhere(const Disk &disk, const QString &name, const QString &path)
    {
        QProcess driver;
        driver.setProcessEnvironment(disk.environment());
        driver.start(STORE_DRIVER, {"show", name, path, m_home + "/items"});
        if (!driver.waitForFinished(120000) || driver.exitCode() != 0)
            return {"driver failed: " + QString::fromUtf8(driver.readAllStandardError())};
        return QVariant(QJsonDocument::fromJson(driver.readAllStandardOutput()).array().toVariantList()).toStringList();
    }

private slots:
    void fullDiskKeepsTheLastWholeFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Disk::Kind>("kind");
        for (const QString &name : StoreSubject::names()) {
            QTest::addRow("%s, tmpfs", qPrintable(name)) << name << Disk::Kind::tmpfs;
            QTest::addRow("%s, writes cut short", qPrintable(name)) << name << Disk::Kind::shortWrites;
            QTest::addRow("%s, fsync fails", qPrintable(name)) << name << Disk::Kind::failingFsync;
        }
    }
    void fullDiskKeepsTheLastWholeFile()
    {
        QFETCH(QString, name);
        QFETCH(Disk::Kind, kind);
        if (kind == Disk::Kind::tmpfs && !g_ownMounts)
            QSKIP("mounting a tmpfs needs root; the shim rows stand in for it");
        Disk disk(kind, m_home + "/disk" + QString::number(++m_disks));
        if (kind == Disk::Kind::tmpfs && !disk.isReady())
            QSKIP("no tmpfs could be mounted here; the shim rows stand in for it");
        QVERIFY2(disk.isReady(), "run with the shim preloaded");
        const QString folder = disk.folder() + "/Pellori";
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/" + name;

        auto subject = StoreSubject::make(name, m_home + "/items");
        subject->open(path);
        subject->change(0);
        subject->change(1);
        const QByteArray earlier = contents(path);
        const std::optional<QStringList> before = subject->decode(earlier);
        QCOMPARE(before, subject->memory());

        disk.fill();
        subject->change(2);
        subject->change(3);
        QVERIFY(subject->memory() != *before);
        QCOMPARE(contents(path), earlier); // never emptied, never cut short
        QCOMPARE(entries(folder), QStringList{name});

        // A restart while the disk is still full finds what was saved last (and cannot save).
        QCOMPARE(loadedElsewhere(disk, name, path), *before);
        QCOMPARE(contents(path), earlier);

        // The first save once there is room again holds everything in memory.
        disk.empty();
        subject->change(4);
        QCOMPARE(subject->decode(contents(path)), subject->memory());
        QCOMPARE(entries(folder), QStringList{name});
        QCOMPARE(loadedElsewhere(disk, name, path), subject->memory());
        subject->close();
    }

    // Under umask 000 the copy a save writes into is private before its first byte is in it.
    void temporaryIsPrivateFromItsFirstByte()
    {
        const auto take = reinterpret_cast<TakeWritten>(::dlsym(RTLD_DEFAULT, "pellori_enospc_take_written"));
        QVERIFY2(take, "run with the shim preloaded");
        Disk disk(Disk::Kind::shortWrites, m_home + "/watched");
        std::free(take());
        const mode_t old = ::umask(0);
        for (const QString &name : StoreSubject::names()) {
            auto subject = StoreSubject::make(name, m_home + "/items");
            subject->open(disk.folder() + "/" + name);
            subject->change(0);
            subject->close();
        }
        ::umask(old);
        char *text = take();
        QStringList written = QString::fromLocal8Bit(text).split('\n', Qt::SkipEmptyParts);
        std::free(text);
        // QSettings' lock file follows the umask; it holds a process id and sits in a 0700 folder.
        const QString lock = disk.folder() + "/Pellori.json.lock";
        QVERIFY(written.removeIf([&](const QString &line) { return line.endsWith(" " + lock); }) == 1);
        for (const QString &name : StoreSubject::names()) {
            const QString copy = " " + disk.folder() + "/" + name + ".saving-";
            QVERIFY2(written.removeIf([&](const QString &line) { return line.startsWith("600" + copy); }) > 0,
                     qPrintable(name));
        }
        QCOMPARE(written, QStringList{});
    }
};

int main(int argc, char **argv)
{
    // A mount namespace of our own, while there is still only this thread: the tmpfs goes away
    // with the process, whatever happens to it.
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0)
        g_ownMounts = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QCoreApplication app(argc, argv);
    TestFullDisk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fulldisk.moc"
