// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/Storage.h"
#include "support/FileMode.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::contents;
using TestFiles::entries;

using Found = Storage::Loaded::Found;

// Sets the umask for one scope.
class Umask
{
public:
    // umask() returns the mask it replaces, which the destructor puts back. The mask belongs to
    // the whole process, so it also applies to other threads while the object lives.
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

} // namespace

// Checks Storage against a real file system: private folders and files, atomic writes, setting
// unreadable files aside, and loading. Except for the folder test, each test works in its own
// temporary directory and looks at the result through file modes, contents and the full directory
// listing, so a leftover temporary file shows up as an extra entry. Tests on permissions loosen
// the umask or the mode first, so that a private result can only come from Storage.
class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    // Under umask 000, for a folder that is missing (with its parent) and one left at 0777.
    void foldersArePrivate_data()
    {
        QTest::addColumn<bool>("config");
        QTest::addColumn<bool>("existed");
        QTest::newRow("data, missing") << false << false;
        QTest::newRow("data, existed at 0777") << false << true;
        QTest::newRow("config, missing") << true << false;
        QTest::newRow("config, existed at 0777") << true << true;
    }
    void foldersArePrivate()
    {
        QFETCH(bool, config);
        QFETCH(bool, existed);
        // With no bits masked out, a folder made with default permissions would end up at 0777, so
        // 0700 has to be set by Storage itself.
        Umask umask(0);
        const auto location = config ? QStandardPaths::GenericConfigLocation : QStandardPaths::GenericDataLocation;
        const QString base = QStandardPaths::writableLocation(location);
        // Deletes everything below the data or config location, so the test must run with these
        // pointing to a throwaway place. The rows need it to begin with a missing parent.
        QDir(base).removeRecursively();
        if (existed) {
            QVERIFY(QDir().mkpath(base + "/Pellori"));
            QVERIFY(::chmod(QFile::encodeName(base + "/Pellori").constData(), 0777) == 0);
        }
        // Asking for the URL is what creates the folder or tightens its mode; no file is written
        // here.
        const QUrl url = config ? Storage::configUrl("x.json") : Storage::url("x.json");
        QCOMPARE(url.toLocalFile(), base + "/Pellori/x.json");
        QCOMPARE(fileMode(base + "/Pellori"), 0700);
        if (!existed)
            QCOMPARE(fileMode(base), 0700); // a missing parent is made private too
    }

    void writesAPrivateFileWhateverTheUmask()
    {
        Umask umask(0);
        QTemporaryDir dir;
        const QString path = dir.filePath("x.json");
        QVERIFY(Storage::writeAtomically(path, "[]"));
        QCOMPARE(fileMode(path), 0600);
        QVERIFY(TestFiles::write(path, "old"));
        // The second write meets a file open to everyone. It must end at 0600, so the mode of the
        // old file is not carried over.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
        QVERIFY(Storage::writeAtomically(path, "[1]"));
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(contents(path), QByteArray("[1]"));
        QCOMPARE(entries(dir.path()), QStringList{"x.json"});
    }

    // What is in the file's place is replaced by a real file; what a link points to is untouched.
    void replacesWhatIsInThePlaceWithoutFollowingIt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symlink") << "symlink";
        QTest::newRow("dangling symlink") << "dangling";
    }
    void replacesWhatIsInThePlaceWithoutFollowingIt()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("target");
        if (kind == "symlink")
            QVERIFY(TestFiles::write(target, "someone else's"));
        const QString path = dir.filePath("x.json");
        // The path becomes the link and points to the target, which does not exist in the dangling
        // row.
        QVERIFY(QFile::link(target, path));

        QVERIFY(Storage::writeAtomically(path, "[]"));
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(contents(path), QByteArray("[]"));
        // With a live link, writing through it would change the target. With a dangling one it
        // would create the target, so there its absence is the proof.
        if (kind == "symlink")
            QCOMPARE(contents(target), QByteArray("someone else's"));
        else
            QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(entries(elsewhere.path()), kind == "symlink" ? QStringList{"target"} : QStringList{});
    }

    void failedWriteKeepsTheOldFileAndLeavesNoTemporary()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("kept.json");
        QVERIFY(Storage::writeAtomically(path, "old"));
        // kept.json is a regular file, so no path below it can exist and the write must report
        // failure.
        QVERIFY(!Storage::writeAtomically(path + "/not-a-dir/file", "new"));
        QVERIFY(QDir(dir.path()).mkdir("folder.json"));
        // A folder in the file's place makes the write fail too, even though it is empty. It must
        // remain, and the listing below shows that no temporary file stays beside it.
        QVERIFY(!Storage::writeAtomically(dir.filePath("folder.json"), "new"));
        QCOMPARE(contents(path), QByteArray("old"));
        QCOMPARE(entries(dir.path()), (QStringList{"folder.json", "kept.json"}));
    }

    // The clipboard history is saved from a worker thread: writers at once never mix their files.
    void concurrentWritersLeaveOneWholeGeneration()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.json");
        QList<QThread *> threads;
        std::atomic<int> failures = 0;
        // Four threads, a to d, write 200 times each. The letter is captured by value because the
        // loop changes it while the threads run; everything else is shared by reference, which is
        // why the failure count is atomic.
        for (char c = 'a'; c < 'e'; ++c) {
            threads << QThread::create([&, c] {
                for (int i = 0; i < 200; ++i)
                    failures += !Storage::writeAtomically(path, QByteArray(20000 + i, c));
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        QCOMPARE(failures.load(), 0);
        const QByteArray last = contents(path);
        // Each writer repeats its own letter 20000 to 20199 times. A shorter file is incomplete,
        // and a second letter in the count below means that two writers were mixed.
        QVERIFY(last.size() >= 20000);
        QCOMPARE(last.count(last.front()), last.size());
        QCOMPARE(entries(dir.path()), QStringList{"x.json"});
    }

    void setAsideKeepsEveryCopy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.json");
        QVERIFY(Storage::writeAtomically(path, "one"));
        const QString first = Storage::setAside(path);
        QVERIFY(Storage::writeAtomically(path, "two"));
        // The two calls follow each other closely, so the name must differ even then, or the
        // second copy would replace the first.
        const QString second = Storage::setAside(path);
        QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
        QVERIFY(first.startsWith(path + ".unreadable-"));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(contents(first), QByteArray("one"));
        QCOMPARE(contents(second), QByteArray("two"));
        // Nothing is left at the path, and an empty result says that nothing was moved.
        QCOMPARE(Storage::setAside(path), QString());
    }

    void setAsideMovesLinksAndFoldersThemselves()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("link.json");
        const QString dangling = dir.filePath("dangling.json");
        const QString folder = dir.filePath("folder.json");
        QVERIFY(TestFiles::write(dir.filePath("target"), "t"));
        QVERIFY(QFile::link(dir.filePath("target"), link));
        QVERIFY(QFile::link(dir.filePath("nowhere"), dangling));
        QVERIFY(QDir(dir.path()).mkpath("folder.json/inner"));

        const QString linkAside = Storage::setAside(link);
        // The link itself was moved: it still names the same target, and the target keeps its
        // place and content.
        QCOMPARE(QFileInfo(linkAside).symLinkTarget(), dir.filePath("target"));
        QVERIFY(QFileInfo(Storage::setAside(dangling)).isSymLink());
        // The folder moves as a whole with what is in it, so it need not be empty.
        QVERIFY(QFileInfo::exists(Storage::setAside(folder) + "/inner"));
        QCOMPARE(contents(dir.filePath("target")), QByteArray("t"));
        // The links are tested with isSymLink() because exists() follows a link and would be false
        // for the dangling one even if it were still there.
        QVERIFY(!QFileInfo(link).isSymLink() && !QFileInfo(dangling).isSymLink() && !QFileInfo::exists(folder));
    }

    void load_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Found>("found");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("missing") << "missing" << Found::nothing << QByteArray();
        QTest::newRow("file") << "file" << Found::file << QByteArray("[1]");
        // Gives the same empty bytes as a missing file, so only the found value tells the two
        // apart.
        QTest::newRow("empty file") << "empty" << Found::file << QByteArray();
        // The target is readable, yet the link counts as unreadable: load() does not follow it.
        QTest::newRow("symlink to a file") << "symlink" << Found::unreadable << QByteArray();
        QTest::newRow("dangling symlink") << "dangling" << Found::unreadable << QByteArray();
        QTest::newRow("folder") << "folder" << Found::unreadable << QByteArray();
        QTest::newRow("named pipe") << "fifo" << Found::unreadable << QByteArray();
        // Root reads a mode-000 file anyway.
        QTest::newRow("mode 000") << "mode000" << (::geteuid() == 0 ? Found::file : Found::unreadable)
                                  << QByteArray(::geteuid() == 0 ? "[1]" : "");
    }
    void load()
    {
        QFETCH(QString, kind);
        QFETCH(Found, found);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("x.json");
        const QString target = dir.filePath("target");
        // Written for every row, so the last check can show that loading never changed it, linked
        // or not.
        QVERIFY(TestFiles::write(target, "[1]"));
        if (kind == "file" || kind == "mode000")
            QVERIFY(TestFiles::write(path, "[1]"));
        else if (kind == "empty")
            QVERIFY(TestFiles::write(path, ""));
        else if (kind == "symlink")
            QVERIFY(QFile::link(target, path));
        else if (kind == "dangling")
            QVERIFY(QFile::link(dir.filePath("nowhere"), path));
        else if (kind == "folder")
            QVERIFY(QDir(dir.path()).mkdir("x.json"));
        else if (kind == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0); // opening it would block
        // The plain file starts at 0644, so finding 0600 after the load shows that load()
        // tightened it.
        if (kind == "mode000" || kind == "file")
            QVERIFY(::chmod(QFile::encodeName(path).constData(), kind == "file" ? 0644 : 0) == 0);

        const Storage::Loaded loaded = Storage::load(path);
        QCOMPARE(loaded.found, found);
        QCOMPARE(loaded.bytes, bytes);
        if (found == Found::file)
            QCOMPARE(fileMode(path), 0600);
        QCOMPARE(contents(target), QByteArray("[1]"));
    }

    void loadRemovesOnlyTheTemporariesOfItsOwnFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.json");
        QVERIFY(TestFiles::write(path, "[1]"));
        // Temporaries are recognised by ".saving-" and exactly six characters after it: "a1B2c3"
        // and "zzzzzz" go, "toolong" has seven and stays. All of them have content, so being empty
        // plays no part here.
        for (const char *name : {"x.json.saving-a1B2c3", "x.json.saving-zzzzzz", "x.json.saving-toolong",
                                 "x.json.backup", "y.json.saving-a1B2c3", "x.json.unreadable-20260101-000000"})
            QVERIFY(TestFiles::write(dir.filePath(name), "kept?"));
        QCOMPARE(Storage::load(path).bytes, QByteArray("[1]"));
        QCOMPARE(entries(dir.path()), (QStringList{"x.json", "x.json.backup", "x.json.saving-toolong",
                                                   "x.json.unreadable-20260101-000000", "y.json.saving-a1B2c3"}));
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
