// SPDX-License-Identifier: GPL-3.0-or-later
#include "shelf/FileShelfStore.h"
#include "support/FakeSharingService.h"
#include "support/ShelfJson.h"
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
    // The folder and all in it are deleted with this object, so a test declares its Files before
    // the stores that use it.
    QTemporaryDir dir;

    QString shelfPath() const { return dir.filePath(QStringLiteral("shelf.json")); }

    // Returns the full path of the new file. The long shelves pass empty content, since for them
    // it matters just that the file exists.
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
        // Stops the whole run. A QVERIFY here would merely return from this helper and let the
        // test carry on with the wrong file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the shelf file");
        file.write(bytes);
    }
    QByteArray shelfBytes() const
    {
        QFile file(shelfPath());
        // A missing file and an empty one both come back as no bytes; tests that need to tell them
        // apart ask QFile::exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList shelfPaths() const
    {
        QStringList paths;
        // Bytes that are no JSON array give an empty list here and an element that is no string
        // gives an empty string, so a malformed shelf shows up as a failed comparison and not as
        // an error of its own.
        for (const QJsonValue &v : QJsonDocument::fromJson(shelfBytes()).array())
            paths << v.toString();
        return paths;
    }
    QStringList asideFiles() const
    {
        // Looks for folders as well as files, so anything left under such a name is counted.
        return QDir(dir.path()).entryList({QStringLiteral("shelf.json.unreadable-*")},
                                          QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

QUrl file(const QString &path) { return QUrl::fromLocalFile(path); }

// A shelf file of `count` paths, every fifth of them gone; returns those that exist, in order.
QStringList writeLongShelf(const Files &f, int count)
{
    QStringList kept;
    QJsonArray array;
    for (int i = 0; i < count; ++i) {
        const QString path = f.dir.filePath(QStringLiteral("long-%1").arg(i));
        // Indexes 2, 7, 12 and so on get no file, yet their paths still go into the array below.
        // That leaves gaps spread along the whole list.
        if (i % 5 != 2) {
            f.make(QStringLiteral("long-%1").arg(i), {});
            kept << path;
        }
        array.append(path);
    }
    f.writeShelf(QJsonDocument(array).toJson(QJsonDocument::Compact));
    return kept;
}

// Goes through storedPath because a folder's item URL ends in a slash while the paths the tests
// build do not; without it the two would not compare equal.
QStringList paths(const FileShelfStore &shelf)
{
    QStringList list;
    for (const auto &item : shelf.items())
        list << FileShelfStore::storedPath(item.localPath());
    return list;
}

} // namespace

// Runs the shelf store over real files in a temporary folder and compares three things: the items
// in memory, the model's rows and signals, and the bytes in the shelf file. Tests often write that
// file themselves, either to set up a load or to plant a marker that a save would overwrite.
// Loading and dropped URLs finish through the event loop, so several tests process events before
// they check that nothing more has happened.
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
        // One signal for each call, not for each file: a batch of two and then a batch of one make
        // 2, not 3.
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
        // Given in the reverse of the shelf's order: files already there are neither moved to the
        // front nor reordered.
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
        // Connected after the setup, so the first add's own signal is not counted.
        QSignalSpy changed(&shelf, &FileShelfStore::itemsChanged);

        QList<QUrl> urls;
        for (const QString &name : given)
            urls << file(f.dir.filePath(name));
        shelf.add(urls);

        // The list still holds a and b although the file now says something else, so an add works
        // from memory and does not read the file again.
        QCOMPARE(paths(shelf), (QStringList{a, b}));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.shelfBytes(), QByteArray("\"untouched\""));
    }

    void takesOnlyExistingLocalFiles()
    {
        Files f;
        const QString a = f.make("a.txt");
        FileShelfStore shelf(f.shelfPath());
        // A path that does not exist, a real file, a web link, a relative URL without the file
        // scheme and an empty URL: one of the five qualifies.
        shelf.add({file(f.dir.filePath("gone.txt")), file(a), QUrl("https://example.org/a.txt"),
                   QUrl("a.txt"), QUrl()});
        QCOMPARE(paths(shelf), QStringList{a});
        QCOMPARE(f.shelfPaths(), QStringList{a});
    }

    void storesPathsWithoutEscapes()
    {
        Files f;
        // The name holds a space, a hash, a literal %20 and a letter outside ASCII, each of which
        // changes when a path becomes an encoded URL.
        const QString odd = f.make(QStringLiteral("a b#%20ü.txt"));
        FileShelfStore shelf(f.shelfPath());
        // In the encoded form the literal %20 reads %2520. Decoding once gives the name back;
        // decoding twice would turn it into a space and point at a file that does not exist.
        shelf.add({QUrl(QString::fromLatin1(QUrl::fromLocalFile(odd).toEncoded()))});
        QCOMPARE(f.shelfPaths(), QStringList{odd});
        QVERIFY(!f.shelfBytes().startsWith("[\"file:"));

        // A second store on the same file checks the reading side: the stored text has to be taken
        // as a path, not as something to decode.
        FileShelfStore again(f.shelfPath());
        QCOMPARE(paths(again), QStringList{odd});
        QCOMPARE(again.items().first().url(), QUrl::fromLocalFile(odd));
    }

    void folderIsStoredWithoutSlashAndComesBackAsFolder()
    {
        Files f;
        const QString folder = f.folder("Projects");
        {
            // The block ends the first store's life before the file is read and a second store
            // loads it.
            FileShelfStore shelf(f.shelfPath());
            shelf.add({file(folder)});
            // The same folder with its slash is the same item.
            shelf.add({file(folder + "/")});
            QCOMPARE(shelf.items().size(), 1);
            QVERIFY(shelf.items().first().url().toString().endsWith("/Projects/"));
        }
        // The item's URL in memory ends in a slash, the stored path does not.
        QCOMPARE(f.shelfPaths(), QStringList{folder});

        FileShelfStore reloaded(f.shelfPath());
        QCOMPARE(reloaded.items().size(), 1);
        // The stored text does not say that it names a folder, so the slash can come back just by
        // looking at the disk during the load.
        QCOMPARE(reloaded.items().first().url(), QUrl::fromLocalFile(folder + "/"));
        // The last component after a trailing slash is empty, so the name shown has to be worked
        // out with the slash left off.
        QCOMPARE(reloaded.data(reloaded.index(0), FileShelfStore::NameRole).toString(), QStringLiteral("Projects"));
    }

    void deletedPathDropsAtLoadButStaysInTheFile()
    {
        Files f;
        const QString a = f.make("a.txt"), b = f.make("b.txt"), c = f.make("c.txt");
        // The file lists a twice and b once, and b is deleted before the store sees it.
        f.writeShelf(QJsonDocument(QJsonArray{a, b, a}).toJson(QJsonDocument::Compact));
        QFile::remove(b);
        const QByteArray before = f.shelfBytes();

        FileShelfStore shelf(f.shelfPath());
        QCOMPARE(paths(shelf), (QStringList{a, a})); // duplicates in the file all stay
        // The load drops b from memory alone. A path that is gone for a while, say on a disk not
        // mounted, keeps its place in the file until something is saved.
        QCOMPARE(f.shelfBytes(), before);

        shelf.add({file(c)});
        // A save writes the list in memory, so this is where b leaves the file. The new file goes
        // in front and the duplicate stays.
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
            // Indexes 999, 1999 and so on become folders, 20 in all. Of the rest, those with
            // remainder 3 by 7, such as 3 and 10, are never made.
            if (i % 1000 == 999)
                path = f.folder(name);
            else if (i % 7 != 3)
                f.make(name, {});
            // The second condition is needed because a folder can fall on a skipped remainder:
            // 2999 is 7 * 428 + 3, yet it exists as a folder and must be kept.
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
            // A slash at the end has to go with being a folder in both directions, for files and
            // folders alike.
            QCOMPARE(item.url().toString().endsWith(QLatin1Char('/')), QFileInfo(item.localPath()).isDir());
        }
        // The set has as many ids as there are items just when no two items share one, also across
        // parts of the load.
        QCOMPARE(ids.size(), kept.size());
    }

    // The shelf file is read without a JSON document where it can be; whatever it holds, it
    // means what Qt's parser makes of it, plain paths and odd ones side by side in their order.
    void decodeReadsWhatTheJsonParserReads_data()
    {
        // The rows carry no expected value. The test asks jsonPaths about the same bytes, so a new
        // row needs nothing but its input.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("compact") << QByteArray("[\"/a/b\",\"/c d\",\"/e\"]");
        QTest::newRow("empty array") << QByteArray("[]");
        QTest::newRow("spaces everywhere") << QByteArray(" \r\n[ \t\"/a\" ,\n  \"/b\"\n]\n ");
        QTest::newRow("empty path") << QByteArray("[\"\", \"/a\"]");
        // C++ doubles the backslashes, so the bytes hold JSON escapes: a quote, a backslash, a
        // slash, a line break, and a surrogate pair that makes one character. Plain paths stand in
        // between to check that the order survives a mix of both.
        QTest::newRow("escapes between plain paths")
            << QByteArray("[\"/a\",\"/q\\\"uote\",\"/b\",\"/back\\\\slash\\/\",\"/c\",\"/\\u00e9\\ud83d\\ude00\\n\"]");
        QTest::newRow("UTF-8 between plain paths") << QByteArray("[\"/a\",\"/M\xc3\xbcller\",\"/b\",\"/\xf0\x9f\x98\x80\"]");
        // Looking for the next quote alone would end this path too early; the quote after the
        // backslash belongs to it.
        QTest::newRow("escaped quote at a path's end") << QByteArray("[\"/a\\\"\",\"/b\"]");
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[\"/a\"]");
        QTest::newRow("invalid UTF-8") << QByteArray("[\"/a\",\"/\xff\xfe\"]");
        QTest::newRow("raw control character") << QByteArray("[\"/a\",\"/b\x01\"]");
        QTest::newRow("raw line break in a path") << QByteArray("[\"/a\nb\"]");
        // The length is given because QByteArray would otherwise stop at the NUL. The 8 bytes are
        // the bracket and quote, four for the path with its NUL, and the closing quote and
        // bracket.
        QTest::newRow("NUL in a path") << QByteArray("[\"/a\0b\"]", 8);
        QTest::newRow("lone surrogate escape") << QByteArray("[\"/a\",\"/\\ud800\"]");
        QTest::newRow("bad escape") << QByteArray("[\"/a\",\"/\\x41\"]");
        QTest::newRow("backslash at the end") << QByteArray("[\"/a\\");
        QTest::newRow("unterminated path") << QByteArray("[\"/a");
        QTest::newRow("unterminated array") << QByteArray("[\"/a\"");
        QTest::newRow("trailing comma") << QByteArray("[\"/a\",]");
        QTest::newRow("no comma") << QByteArray("[\"/a\" \"/b\"]");
        QTest::newRow("text after the array") << QByteArray("[\"/a\"]x");
        QTest::newRow("second array") << QByteArray("[\"/a\"][\"/b\"]");
        QTest::newRow("number element") << QByteArray("[\"/a\",1]");
        QTest::newRow("null element") << QByteArray("[\"/a\",null]");
        QTest::newRow("nested array") << QByteArray("[\"/a\",[\"/b\"]]");
        QTest::newRow("object") << QByteArray("{\"paths\":[\"/a\"]}");
        QTest::newRow("bare string") << QByteArray("\"/a\"");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("only spaces") << QByteArray(" \n");
        // The C function isspace takes a vertical tab for white space, but JSON allows just space,
        // tab, line feed and carriage return.
        QTest::newRow("vertical tab is no JSON space") << QByteArray("\v[\"/a\"]");
    }
    void decodeReadsWhatTheJsonParserReads()
    {
        QFETCH(QByteArray, bytes);
        const std::optional<QStringList> expected = jsonPaths(bytes);
        // Whether there is a result at all is compared first: reading an empty optional is
        // undefined, and no result is a different answer from an empty list.
        QCOMPARE(FileShelfStore::decode(bytes).has_value(), expected.has_value());
        if (expected)
            QCOMPARE(*FileShelfStore::decode(bytes), *expected);
    }

    // The shelf loads beside the start. Whatever reaches the store first, it finds the whole
    // loaded shelf: a change made then keeps every item, and nothing reads a shorter list first.
    void firstCallFindsTheWholeLoadedShelf_data()
    {
        QTest::addColumn<QString>("call");
        // How many itemsChanged signals the call should cause. Removing an unknown id still counts
        // as one.
        QTest::addColumn<int>("notices");
        QTest::newRow("add a new file") << "add new" << 1;
        QTest::newRow("add a file on the shelf") << "add known" << 0;
        QTest::newRow("remove an id not on it") << "remove" << 1;
        QTest::newRow("count") << "count" << 0;
        QTest::newRow("the model's rows") << "rows" << 0;
        QTest::newRow("send the shelf") << "send" << 0;
    }
    void firstCallFindsTheWholeLoadedShelf()
    {
        QFETCH(QString, call);
        QFETCH(int, notices);
        Files f;
        // Of the 9001 entries 1800 have no file, which leaves 7201 on the shelf.
        const QStringList kept = writeLongShelf(f, 9001);
        const QString fresh = f.make("fresh.txt");
        const QByteArray before = f.shelfBytes();
        FakeSharingService sharing;

        // No event is processed between this line and the call under test. The call cannot count
        // on the event loop having delivered the load; it has to see to the whole list itself.
        FileShelfStore shelf(f.shelfPath(), nullptr, &sharing);
        QSignalSpy changed(&shelf, &FileShelfStore::itemsChanged);
        QSignalSpy reset(&shelf, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&shelf, &QAbstractItemModel::rowsRemoved);
        if (call == "add new") {
            shelf.add({file(fresh)});
            // A save made from a half-loaded list would show here as a shorter file. The missing
            // paths are gone from it, as after any save.
            QCOMPARE(f.shelfPaths(), QStringList{fresh} + kept);
        } else if (call == "add known") {
            // Taken from the middle, so the file is recognised as known just when that part of the
            // list is already there.
            shelf.add({file(kept.at(kept.size() / 2))});
            QCOMPARE(f.shelfBytes(), before);
            QCOMPARE(shelf.count(), kept.size());
        } else if (call == "remove") {
            shelf.remove(QUuid::createUuid().toString());
            // Nothing matches the random id, yet the file is written again from memory, so it now
            // holds the existing paths without the gaps.
            QCOMPARE(f.shelfPaths(), kept);
        } else if (call == "count") {
            QCOMPARE(shelf.count(), kept.size());
        } else if (call == "rows") {
            QCOMPARE(shelf.rowCount(), kept.size());
            QCOMPARE(shelf.data(shelf.index(int(kept.size()) - 1), FileShelfStore::PathRole).toString(), kept.last());
        } else if (call == "send") {
            shelf.sendShelfByAirDrop();
            // Checked straight away: sending the shelf does not go through the event loop, unlike
            // sending a drop.
            QCOMPARE(sharing.sent.size(), 1);
            QCOMPARE(sharing.sent.first().size(), kept.size());
            QCOMPARE(sharing.sent.first().last(), file(kept.last()));
        }
        // The load's end, handed to the event loop, changes nothing anyone has seen.
        QCoreApplication::processEvents();
        // A second round for events that the first one may have posted.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), notices);
        // A model reset would make a view rebuild its chips, so the load has to finish without one
        // once a caller has seen the list.
        QVERIFY(reset.isEmpty());
        QVERIFY(removed.isEmpty());
        // Compares the last 7201 entries. After adding a new file the list has 7202 with that file
        // in front, and in the other cases the slice starts at 0, so one check serves all calls.
        QCOMPARE(paths(shelf).mid(paths(shelf).size() - kept.size()), kept);
    }

    // Quitting while the shelf still loads writes nothing, and the next start finds it all.
    void storeGoneWhileLoadingLosesNothing()
    {
        Files f;
        const QStringList kept = writeLongShelf(f, 9001);
        const QByteArray before = f.shelfBytes();
        auto shelf = std::make_unique<FileShelfStore>(f.shelfPath());
        // Destroyed before any event has run, so the end of the load can no longer be delivered to
        // it.
        shelf.reset();
        // Runs whatever the load left in the queue, which must not touch the store that is gone.
        QCoreApplication::processEvents();
        QCOMPARE(f.shelfBytes(), before);
        QVERIFY(f.asideFiles().isEmpty());
        QCOMPARE(paths(FileShelfStore(f.shelfPath())), kept);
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
        // The file holds bare paths and no ids, so each load has to make new ones. An id must not
        // be kept from one start to the next.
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
        // The first element names a folder found on any usual Unix system, so an empty shelf shows
        // that one wrong element rejects the whole file and not just itself.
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
        // The old file is not moved at load but at the first save, the moment its content would
        // otherwise be lost.
        QVERIFY(f.asideFiles().isEmpty());

        shelf.add({file(a)});
        QCOMPARE(f.shelfPaths(), QStringList{a});
        const QStringList aside = f.asideFiles();
        // The shelf file now holds the new list, and the old bytes live on unchanged under a name
        // of their own.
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
        // Loading does not create the file; it appears with the first save.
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
        // This item has the URL of c, which is on the shelf, but a fresh id. Removal goes by id,
        // so c stays, and the marker is still replaced.
        shelf.remove(FileShelfStore::Item(QUuid::createUuid(), file(c)));
        QCOMPARE(paths(shelf), QStringList{c});
        QCOMPARE(f.shelfPaths(), QStringList{c});

        shelf.remove(shelf.items().first());
        // Removing the last item leaves an empty array in the file, not a missing or empty file.
        QCOMPARE(f.shelfBytes(), QByteArray("[]"));
    }
};

// The store needs an event loop but no window, so this runs on a QCoreApplication and without a
// display.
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

        // Three ways to have nothing to send: an empty shelf, an empty drop and a drop that holds
        // just a link.
        shelf.sendShelfByAirDrop();
        shelf.sendByAirDrop({});
        shelf.sendByAirDrop({QUrl(QStringLiteral("https://example.org/x.txt"))});
        // A drop is sent through the event loop, so without this the check below would pass too
        // early to mean anything.
        QCoreApplication::processEvents();
        QVERIFY(sharing.sent.isEmpty());

        shelf.sendByAirDrop({QUrl(QStringLiteral("https://example.org/x.txt")), file(b), file(a)});
        // The URLs come in on the main loop, not within the drop's own call.
        QVERIFY(sharing.sent.isEmpty());
        // One batch of two files, in the drop's order of b before a, with the link left out.
        QTRY_COMPARE(sharing.sent, (QList<QList<QUrl>>{{file(b), file(a)}}));
        QVERIFY(shelf.items().isEmpty());
        // Sending a drop neither puts its files on the shelf nor saves, so no shelf file exists
        // yet.
        QVERIFY(!QFile::exists(f.shelfPath()));

        // Added first, c ends up last, because the newer batch goes in front. The send below has
        // to follow that order: a, b, c.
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
        // The store holds a pointer to the sharing service, so the service is declared first and
        // can still be asked after the store is gone.
        auto shelf = std::make_unique<FileShelfStore>(f.shelfPath(), nullptr, &sharing);
        shelf->sendByAirDrop({file(f.make("a.txt"))});
        shelf.reset();
        // Delivers the URLs of the drop made above, now that their receiver no longer exists.
        QCoreApplication::processEvents();
        QVERIFY(sharing.sent.isEmpty());
    }

