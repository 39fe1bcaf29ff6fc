#include "StoreSubjects.h"
#include "support/FileMode.h"
#include "support/TestFiles.h"

#include <QStandardPaths>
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

// What the file's place holds before the start, and what becomes of it.
enum class State { nothing, loose, mode000, symlink, dangling, folder };

} // namespace

// Every row runs under umask 000, with the default files in $XDG_DATA_HOME and $XDG_CONFIG_HOME.
class TestFileStates : public QObject
{
    Q_OBJECT

    const QString m_home = QDir::homePath();
    int m_rows = 0;

private slots:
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
};

QTEST_GUILESS_MAIN(TestFileStates)
#include "tst_filestates.moc"
