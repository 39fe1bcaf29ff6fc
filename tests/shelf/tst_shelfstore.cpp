// SPDX-License-Identifier: GPL-3.0-or-later
#include "shelf/FileShelfStore.h"
#include "support/FakeSharingService.h"
#include "support/FileMode.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A folder of real files and the shelf file beside them.
struct Files {
    QTemporaryDir dir;

    QString shelfPath() const { return dir.filePath(QStringLiteral("shelf.json")); }

    QString make(const QString &name, const QByteArray &content = "x") const
    {
        return TestFiles::make(dir, name, content);
    }
    QString folder(const QString &name) const
    {
        QDir(dir.path()).mkdir(name);
        return dir.filePath(name);
    }
    void writeShelf(const QByteArray &bytes) const
    {
        QFile file(shelfPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the shelf file");
        file.write(bytes);
    }
    QByteArray shelfBytes() const
    {
        QFile file(shelfPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList shelfPaths() const
    {
        QStringList paths;
        for (const QJsonValue &v : QJsonDocument::fromJson(shelfBytes()).array())
            paths << v.toString();
        return paths;
    }
    QStringList asideFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("shelf.json.unreadable-*")},
                                          QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

QUrl file(const QString &path) { return QUrl::fromLocalFile(path); }

QStringList paths(const FileShelfStore &shelf)
{
    QStringList list;
    for (const auto &item : shelf.items())
        list << FileShelfStore::storedPath(item.localPath());
    return list;
}

} // namespace

class TestShelfStore : public QObject
{
    Q_OBJECT

private slots:
    void newestBatchGoesFirst()
    {
        Files f;
        const QString a = f.make("a.txt"), b = f.make("b.txt"), c = f.make("c.txt");
        FileShelfStore shelf(f.shelfPath());
        QSignalSpy changed(&shelf, &FileShelfStore::itemsChanged);

        shelf.add({file(a), file(b)});
        QCOMPARE(paths(shelf), (QStringList{a, b}));
        shelf.add({file(c)});
        QCOMPARE(paths(shelf), (QStringList{c, a, b}));
        QCOMPARE(changed.count(), 2);

        // Compact JSON of plain paths, private to the user.
        QCOMPARE(f.shelfBytes(), QJsonDocument(QJsonArray{c, a, b}).toJson(QJsonDocument::Compact));
        QVERIFY(!f.shelfBytes().contains('\n'));
        QCOMPARE(fileMode(f.shelfPath()), 0600);

        // The list model the chips are drawn from follows the same order.
        QCOMPARE(shelf.rowCount(), 3);
        QCOMPARE(shelf.data(shelf.index(0), FileShelfStore::NameRole).toString(), QStringLiteral("c.txt"));
        QCOMPARE(shelf.data(shelf.index(2), FileShelfStore::PathRole).toString(), b);
    }

    void addsNothingNewWritesNothing_data()
    {
        QTest::addColumn<QStringList>("given"); // names in the folder; "missing" is never made
        QTest::newRow("A again") << QStringList{"a.txt"};
        QTest::newRow("A and B again") << QStringList{"b.txt", "a.txt"};
        QTest::newRow("only a missing path") << QStringList{"missing"};
        QTest::newRow("nothing") << QStringList{};
    }
    void addsNothingNewWritesNothing()
    {
        QFETCH(QStringList, given);
        Files f;
        const QString a = f.make("a.txt"), b = f.make("b.txt");
        FileShelfStore shelf(f.shelfPath());
        shelf.add({file(a), file(b)});
        // A marker the store would overwrite if it saved.
        f.writeShelf("\"untouched\"");
        QSignalSpy changed(&shelf, &FileShelfStore::itemsChanged);

        QList<QUrl> urls;
        for (const QString &name : given)
            urls << file(f.dir.filePath(name));
        shelf.add(urls);

        QCOMPARE(paths(shelf), (QStringList{a, b}));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.shelfBytes(), QByteArray("\"untouched\""));
    }

    void takesOnlyExistingLocalFiles()
    {
        Files f;
        const QString a = f.make("a.txt");
        FileShelfStore shelf(f.shelfPath());
        shelf.add({file(f.dir.filePath("gone.txt")), file(a), QUrl("https://example.org/a.txt"),
                   QUrl("a.txt"), QUrl()});
        QCOMPARE(paths(shelf), QStringList{a});
        QCOMPARE(f.shelfPaths(), QStringList{a});
    }

    void storesPathsWithoutEscapes()
    {
        Files f;
        const QString odd = f.make(QStringLiteral("a b#%20ü.txt"));
        FileShelfStore shelf(f.shelfPath());
        shelf.add({QUrl(QString::fromLatin1(QUrl::fromLocalFile(odd).toEncoded()))});
        QCOMPARE(f.shelfPaths(), QStringList{odd});
        QVERIFY(!f.shelfBytes().startsWith("[\"file:"));

        FileShelfStore again(f.shelfPath());
        QCOMPARE(paths(again), QStringList{odd});
        QCOMPARE(again.items().first().url(), QUrl::fromLocalFile(odd));
    }

    void folderIsStoredWithoutSlashAndComesBackAsFolder()
    {
        Files f;
        const QString folder = f.folder("Projects");
        {
            FileShelfStore shelf(f.shelfPath());
            shelf.add({file(folder)});
            // The same folder with its slash is the same item.
            shelf.add({file(folder + "/")});
            QCOMPARE(shelf.items().size(), 1);
            QVERIFY(shelf.items().first().url().toString().endsWith("/Projects/"));
        }
        QCOMPARE(f.shelfPaths(), QStringList{folder});

        FileShelfStore reloaded(f.shelfPath());
        QCOMPARE(reloaded.items().size(), 1);
        QCOMPARE(reloaded.items().first().url(), QUrl::fromLocalFile(folder + "/"));
        QCOMPARE(reloaded.data(reloaded.index(0), FileShelfStore::NameRole).toString(), QStringLiteral("Projects"));
    }

    void deletedPathDropsAtLoadButStaysInTheFile()
    {
        Files f;
        const QString a = f.make("a.txt"), b = f.make("b.txt"), c = f.make("c.txt");
        f.writeShelf(QJsonDocument(QJsonArray{a, b, a}).toJson(QJsonDocument::Compact));
        QFile::remove(b);
        const QByteArray before = f.shelfBytes();

        FileShelfStore shelf(f.shelfPath());
        QCOMPARE(paths(shelf), (QStringList{a, a})); // duplicates in the file all stay
        QCOMPARE(f.shelfBytes(), before);

        shelf.add({file(c)});
        QCOMPARE(f.shelfPaths(), (QStringList{c, a, a}));
    }

    // A long shelf is checked in parts: every part keeps its order, its gaps and its folders.
    void longShelfLoadsInOrderWithoutItsMissingPaths()
    {
        Files f;
        constexpr int count = 20011; // not a multiple of any part's size
        QStringList stored, kept;
        QJsonArray array;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("f%1").arg(i);
            QString path = f.dir.filePath(name);
            if (i % 1000 == 999)
                path = f.folder(name);
            else if (i % 7 != 3)
                f.make(name, {});
            if (i % 7 != 3 || i % 1000 == 999)
                kept << path;
            array.append(path);
        }
        f.writeShelf(QJsonDocument(array).toJson(QJsonDocument::Compact));

        FileShelfStore shelf(f.shelfPath());
        QCOMPARE(paths(shelf), kept);
        QSet<QUuid> ids;
        for (const auto &item : shelf.items()) {
            ids.insert(item.id);
            QCOMPARE(item.url().toString().endsWith(QLatin1Char('/')), QFileInfo(item.localPath()).isDir());
        }
        QCOMPARE(ids.size(), kept.size());
    }

    void everyStartGivesNewIds()
    {
        Files f;
        const QString a = f.make("a.txt"), b = f.make("b.txt");
        QSet<QUuid> first;
        {
            FileShelfStore shelf(f.shelfPath());
            shelf.add({file(a), file(b)});
            for (const auto &item : shelf.items())
                first.insert(item.id);
        }
        QCOMPARE(first.size(), 2);
        FileShelfStore again(f.shelfPath());
        QCOMPARE(paths(again), (QStringList{a, b}));
        for (const auto &item : again.items()) {
            QVERIFY(!item.id.isNull());
            QVERIFY(!first.contains(item.id));
        }
    }

    void unreadableFileLoadsEmptyAndIsSetAsideBeforeTheNextSave_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("element not a string") << QByteArray(R"(["/tmp",3])");
    }
    void unreadableFileLoadsEmptyAndIsSetAsideBeforeTheNextSave()
    {
        QFETCH(QByteArray, content);
        Files f;
        const QString a = f.make("a.txt");
        f.writeShelf(content);

        FileShelfStore shelf(f.shelfPath());
        QVERIFY(shelf.items().isEmpty());
        QCOMPARE(f.shelfBytes(), content); // loading writes nothing
        QVERIFY(f.asideFiles().isEmpty());

        shelf.add({file(a)});
        QCOMPARE(f.shelfPaths(), QStringList{a});
        const QStringList aside = f.asideFiles();
        QCOMPARE(aside.size(), 1);
        QFile kept(f.dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);

        // Set aside once: the next save simply replaces the file the store wrote itself.
        shelf.add({file(f.make("b.txt"))});
        QCOMPARE(f.asideFiles().size(), 1);
    }

    void missingFileLoadsEmptyAndSetsNothingAside()
    {
        Files f;
        FileShelfStore shelf(f.shelfPath());
        QVERIFY(shelf.items().isEmpty());
        QVERIFY(!QFile::exists(f.shelfPath()));
        shelf.add({file(f.make("a.txt"))});
        QVERIFY(f.asideFiles().isEmpty());
    }

    void removeLeavesTheFileOnDisk()
    {
        Files f;
        const QString a = f.make("a.txt"), b = f.make("b.txt"), c = f.make("c.txt");
        FileShelfStore shelf(f.shelfPath());
        shelf.add({file(a), file(b), file(c)});
        QSignalSpy changed(&shelf, &FileShelfStore::itemsChanged);

        shelf.remove(shelf.items().at(1));
        QCOMPARE(paths(shelf), (QStringList{a, c}));
        QCOMPARE(f.shelfPaths(), (QStringList{a, c}));
        QVERIFY(QFile::exists(b));
        QCOMPARE(changed.count(), 1);

        // From the view, by the id the model gives.
        shelf.remove(shelf.data(shelf.index(0), FileShelfStore::IdRole).toString());
        QCOMPARE(paths(shelf), QStringList{c});
        QVERIFY(QFile::exists(a));

        // Removing what is not there still saves.
        f.writeShelf("\"marker\"");
        shelf.remove(FileShelfStore::Item(QUuid::createUuid(), file(c)));
        QCOMPARE(paths(shelf), QStringList{c});
        QCOMPARE(f.shelfPaths(), QStringList{c});

        shelf.remove(shelf.items().first());
        QCOMPARE(f.shelfBytes(), QByteArray("[]"));
    }
};

QTEST_GUILESS_MAIN(TestShelfStore)
#include "tst_shelfstore.moc"
    // The AirDrop zone's sends: a drop's files once their URLs are in (never the links beside
    // them), or the whole shelf in its order; nothing when there is nothing, and the shelf as it was.
    void sendsTheDropOrTheWholeShelf()
    {
        Files f;
        const QString a = f.make("a.txt"), b = f.make("b b.txt"), c = f.make("c.txt");
        FakeSharingService sharing;
        FileShelfStore shelf(f.shelfPath(), nullptr, &sharing);

        shelf.sendShelfByAirDrop();
        shelf.sendByAirDrop({});
        shelf.sendByAirDrop({QUrl(QStringLiteral("https://example.org/x.txt"))});
        QCoreApplication::processEvents();
        QVERIFY(sharing.sent.isEmpty());

        shelf.sendByAirDrop({QUrl(QStringLiteral("https://example.org/x.txt")), file(b), file(a)});
        // The URLs come in on the main loop, not within the drop's own call.
        QVERIFY(sharing.sent.isEmpty());
        QTRY_COMPARE(sharing.sent, (QList<QList<QUrl>>{{file(b), file(a)}}));
        QVERIFY(shelf.items().isEmpty());
        QVERIFY(!QFile::exists(f.shelfPath()));

        shelf.add({file(c)});
        shelf.add({file(a), file(b)});
        const QByteArray stored = f.shelfBytes();
        shelf.sendShelfByAirDrop();
        QCOMPARE(sharing.sent.size(), 2);
        QCOMPARE(sharing.sent.last(), (QList<QUrl>{file(a), file(b), file(c)}));
        QCOMPARE(paths(shelf), (QStringList{a, b, c}));
        QCOMPARE(f.shelfBytes(), stored);
    }

    // A store gone before the drop's URLs arrive sends nothing and does not crash.
    void dropArrivingAfterTheStoreIsGoneSendsNothing()
    {
        Files f;
        FakeSharingService sharing;
        auto shelf = std::make_unique<FileShelfStore>(f.shelfPath(), nullptr, &sharing);
        shelf->sendByAirDrop({file(f.make("a.txt"))});
        shelf.reset();
        QCoreApplication::processEvents();
        QVERIFY(sharing.sent.isEmpty());
    }

