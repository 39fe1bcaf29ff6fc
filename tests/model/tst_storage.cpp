#include "shelf/Storage.h"
#include "support/FileMode.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    void urlIsInThePrivateDataFolder()
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QDir(data + "/Pellori").removeRecursively();
        const QUrl url = Storage::url("todos.json");
        QVERIFY(url.isLocalFile());
        QCOMPARE(url.toLocalFile(), data + "/Pellori/todos.json");
        QCOMPARE(fileMode(data + "/Pellori"), 0700);
        QCOMPARE(Storage::url("todos.json"), url); // an existing folder is no error
    }

    void writesAtomicallyWithPrivateMode()
    {
        const QString path = Storage::url("x.json").toLocalFile();
        QVERIFY(Storage::writeAtomically(path, "[]"));
        QCOMPARE(fileMode(path), 0600);
        QVERIFY(Storage::writeAtomically(path, "[1]"));
        bool exists = false;
        QCOMPARE(Storage::read(path, &exists), QByteArray("[1]"));
        QVERIFY(exists);
        QVERIFY(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).size() == 1);
    }

    void failedWriteKeepsTheOldFile()
    {
        const QString path = Storage::url("kept.json").toLocalFile();
        QVERIFY(Storage::writeAtomically(path, "old"));
        QVERIFY(!Storage::writeAtomically(path + "/not-a-dir/file", "new"));
        bool exists = false;
        QCOMPARE(Storage::read(path, &exists), QByteArray("old"));
    }

    void setAsideKeepsEveryCopy()
    {
        const QString path = Storage::url("bad.json").toLocalFile();
        QVERIFY(Storage::writeAtomically(path, "one"));
        const QString first = Storage::setAside(path);
        QVERIFY(Storage::writeAtomically(path, "two"));
        const QString second = Storage::setAside(path);
        QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
        QVERIFY(!QFile::exists(path));
        bool exists = false;
        QCOMPARE(Storage::read(first, &exists), QByteArray("one"));
        QCOMPARE(Storage::read(second, &exists), QByteArray("two"));
        QCOMPARE(Storage::setAside(path), QString());
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
