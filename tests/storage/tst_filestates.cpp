// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreSubjects.h"
#include "support/FileMode.h"
#include "support/TestFiles.h"

#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::contents;
using TestFiles::entries;

bool isRealFile(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void setMode(const QString &path, mode_t mode)
{
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// Bytes no store can read: 4 KiB of noise, the same in every run.
QByteArray noise()
{
    QByteArray bytes(4096, '\0');
    QRandomGenerator gen(20260101);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

// What the file's place holds before the start, and what becomes of it.
enum class State { nothing, loose, mode000, symlink, dangling, folder };

} // namespace

// The cases every store meets alike, one row per store: what a start finds in the file's place,
// content it cannot read, a save that fails.
class TestFileStates : public QObject
{
    Q_OBJECT

    const QString m_home = QDir::homePath();
    int m_rows = 0;

private slots:
    // Every row runs under umask 000, with the default files in $XDG_DATA_HOME and $XDG_CONFIG_HOME.
    void startAndSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<State>("state");
        const bool root = ::geteuid() == 0;
        for (const QString &name : StoreSubject::names()) {
            QTest::addRow("%s: nothing there", qPrintable(name)) << name << State::nothing;
            QTest::addRow("%s: folders 0777, file 0666", qPrintable(name)) << name << State::loose;
            QTest::addRow("%s: file of mode 000 (%s)", qPrintable(name), root ? "root reads it" : "unreadable")
                << name << State::mode000;
            QTest::addRow("%s: symlink to a file elsewhere", qPrintable(name)) << name << State::symlink;
            QTest::addRow("%s: dangling symlink", qPrintable(name)) << name << State::dangling;
            QTest::addRow("%s: folder in its place", qPrintable(name)) << name << State::folder;
        }
    }
    void startAndSave()
    {
        QFETCH(QString, name);
        QFETCH(State, state);
        // Folders of their own for each row: QSettings keeps what it read of a path for the
        // process, which only ever opens its file once.
        const QString root = m_home + "/row" + QString::number(++m_rows);
        const QString items = root + "/items";
        const QString elsewhere = root + "/elsewhere";
        QVERIFY(QDir().mkpath(elsewhere));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
        const bool isConfig = name == "Pellori.json";
        const QString base = QStandardPaths::writableLocation(isConfig ? QStandardPaths::GenericConfigLocation
                                                                        : QStandardPaths::GenericDataLocation);
        QCOMPARE(base, root + (isConfig ? "/config" : "/data"));
        const QString folder = base + "/Pellori";
        const QString path = folder + "/" + name;

        // What a start finds with no file, and what one saved earlier holds.
        QStringList fresh;
        QByteArray earlierBytes;
        QStringList earlier;
        {
            auto scratch = StoreSubject::make(name, items);
            scratch->open(root + "/scratch-" + name);
            fresh = scratch->memory();
            scratch->change(0);
            earlierBytes = contents(root + "/scratch-" + name);
            earlier = scratch->memory();
            scratch->close();
        }

        const bool rootReads = ::geteuid() == 0;
        const QString target = elsewhere + "/target";
        if (state != State::nothing) {
            QVERIFY(QDir().mkpath(folder));
            setMode(base, 0777);
            setMode(folder, 0777);
        }
        switch (state) {
        case State::nothing:
            QVERIFY(QDir(base).removeRecursively());
            break;
        case State::loose:
            QVERIFY(TestFiles::write(path, earlierBytes));
            setMode(path, 0666);
            break;
        case State::mode000:
            QVERIFY(TestFiles::write(path, earlierBytes));
            setMode(path, 0);
            break;
        case State::symlink:
            QVERIFY(TestFiles::write(target, earlierBytes));
            QVERIFY(QFile::link(target, path));
            break;
        case State::dangling:
            QVERIFY(QFile::link(target, path));
            break;
        case State::folder:
            QVERIFY(QDir().mkpath(path + "/inner"));
            break;
        }

        const mode_t oldMask = ::umask(0);
        auto subject = StoreSubject::make(name, items);
        subject->open(QString());
        const QStringList loaded = subject->memory();
        const int folderModeAtStart = fileMode(folder);
        subject->change(1);
        const QStringList memory = subject->memory();
        subject->close();
        ::umask(oldMask);

        const bool keepsEarlier = state == State::loose || (state == State::mode000 && rootReads);
        QCOMPARE(loaded, keepsEarlier ? earlier : fresh);
        QCOMPARE(folderModeAtStart, 0700);
        if (state == State::nothing)
            QCOMPARE(fileMode(base), 0700); // made by us, so private too
        QVERIFY(isRealFile(path));
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(subject->decode(contents(path)), memory);

        // What could not be read is beside it, as it was; nothing else is.
        QStringList others = entries(folder);
        others.removeOne(name);
        const bool setsAside = !keepsEarlier && state != State::nothing;
        QCOMPARE(others.size(), setsAside ? 1 : 0);
        if (setsAside) {
            const QString aside = folder + "/" + others.first();
            QVERIFY2(others.first().startsWith(name + ".unreadable-"), qPrintable(others.first()));
            switch (state) {
            case State::mode000:
                QCOMPARE(QFileInfo(aside).size(), earlierBytes.size());
                QCOMPARE(fileMode(aside), 0);
                break;
            case State::symlink:
            case State::dangling:
                QCOMPARE(QFileInfo(aside).symLinkTarget(), target);
                break;
            case State::folder:
                QVERIFY(QFileInfo(aside + "/inner").isDir());
                break;
            default:
                break;
            }
        }
        // Nothing was written where a link pointed.
        QCOMPARE(entries(elsewhere), state == State::symlink ? QStringList{"target"} : QStringList{});
        if (state == State::symlink)
            QCOMPARE(contents(target), earlierBytes);
    }

    // A file whose content no store reads starts the store afresh, and is kept beside it once.
    void unreadableContentIsSetAside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("setsAside");
        for (const QString &name : StoreSubject::names()) {
            const QByteArray bytes = name.toUtf8();
            const char *n = bytes.constData();
            const bool settings = name == "Pellori.json";
            QTest::addRow("%s: not JSON", n) << name << QByteArray("[{\"id\": ") << true;
            // Empty settings are no settings; an empty list file is no list.
            QTest::addRow("%s: empty file", n) << name << QByteArray() << !settings;
            QTest::addRow("%s: random bytes", n) << name << noise() << true;
            // The settings are an object, the lists arrays: each as the other.
            QTest::addRow("%s: JSON of the other kind", n)
                << name << QByteArray(settings ? "[\"music\"]" : "{\"items\": []}") << true;
        }
    }
    void unreadableContentIsSetAside()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, setsAside);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("store"));
        const QString path = folder + "/" + name;
        QVERIFY(QDir().mkpath(folder));

        auto subject = StoreSubject::make(name, dir.filePath(QStringLiteral("items")));
        subject->open(dir.filePath(QStringLiteral("missing-") + name));
        const QStringList fresh = subject->memory();
        subject->close();

        QVERIFY(TestFiles::write(path, bytes));
        subject->open(path);
        QCOMPARE(subject->memory(), fresh);
        subject->change(1);
        QCOMPARE(subject->decode(contents(path)), subject->memory());
        QStringList aside = entries(folder);
        aside.removeOne(name);
        QCOMPARE(aside.size(), setsAside ? 1 : 0);
        if (setsAside) {
            QVERIFY2(aside.first().startsWith(name + ".unreadable-"), qPrintable(aside.first()));
            QCOMPARE(contents(folder + "/" + aside.first()), bytes);
        }

        // Set aside once: the next saves replace the file the store wrote itself, and the next
        // start reads it.
        subject->change(2);
        const QStringList saved = subject->memory();
        subject->close();
        QCOMPARE(entries(folder).size(), aside.size() + 1);
        subject->open(path);
        QCOMPARE(subject->memory(), saved);
        QCOMPARE(entries(folder).size(), aside.size() + 1);
    }

    // A file that cannot be saved (its folder is a file) loses nothing of what the store holds.
    void failedSavesKeepWhatIsInMemory_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : StoreSubject::names())
            QTest::addRow("%s", qPrintable(name)) << name;
    }
    void failedSavesKeepWhatIsInMemory()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(TestFiles::write(dir.filePath(QStringLiteral("blocker")), "x"));
        const QString path = dir.filePath(QStringLiteral("blocker/") + name);
        const QString items = dir.filePath(QStringLiteral("items"));

        // The same changes to a store that can save.
        auto twin = StoreSubject::make(name, items);
        twin->open(dir.filePath(name));
        const QStringList fresh = twin->memory();
        auto subject = StoreSubject::make(name, items);
        subject->open(path);
        for (int n = 1; n <= 3; ++n) {
            twin->change(n);
            subject->change(n);
        }
        QVERIFY(twin->memory() != fresh);
        QCOMPARE(subject->memory(), twin->memory());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(TestFiles::contents(dir.filePath(QStringLiteral("blocker"))), QByteArray("x"));
    }
};

QTEST_GUILESS_MAIN(TestFileStates)
#include "tst_filestates.moc"
