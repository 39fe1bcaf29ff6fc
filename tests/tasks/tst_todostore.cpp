// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/TodoStore.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Exercises a to-do list model that keeps itself in a JSON file, by calling its methods and then
// looking at the list, its signals and the bytes on disk. Except for the test of the default
// location, the slots share one path in a temporary folder that init() empties first. Persistence
// is checked by building a second store on the same path, and writing by deleting the file and
// seeing whether a call brings it back. The free helpers go to the file directly, so that the
// checks do not rest on the store's own reading.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE leave the enclosing function with a plain return, so the helper has to be
// void. The file is closed when f goes out of scope, before a store opens it.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Gives 0 when stat() fails, which is why the caller checks for a non-zero value first. A file
// replaced by a rename gets another inode, so equal numbers before and after mean the same file is
// still there.
ino_t inode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The mask drops the file type and keeps the permission bits: 0100600 becomes 0600. A missing file
// gives 0.
unsigned mode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

QStringList setAsideFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("todos.json.unreadable-*")}, QDir::Files);
}

// In list order, so one comparison checks both the titles and their sequence.
QStringList titles(const TodoStore &store)
{
    QStringList out;
    for (const Todo &t : store.todos())
        out << t.title;
    return out;
}

} // namespace

class TodoStoreTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("todos.json")); }

private slots:
    // Runs before each test function and each data row. removeRecursively() deletes the folder
    // itself along with its contents, so it has to be made again.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void firstStartWritesAnEmptyArrayInThePrivateDataFolder()
    {
        // The test runs in a home of its own, so the default location is safe to use.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // Comes before the removal below: if the data location were not under the temporary
        // folder, the test stops here and deletes nothing.
        QVERIFY(data.startsWith(QDir::tempPath()));
        const QString expected = data + QStringLiteral("/Pellori/todos.json");
        QFile::remove(expected);

        TodoStore store;
        QCOMPARE(store.filePath(), expected);
        QVERIFY(store.todos().isEmpty());
        const QJsonDocument doc = QJsonDocument::fromJson(readAll(expected));
        // A missing file fails here too: no bytes parse to a null document, which is not an array.
        QVERIFY(doc.isArray());
        QVERIFY(doc.array().isEmpty());
    }

    void addPutsNewestFirstAndSurvivesReload()
    {
        {
            TodoStore store(path());
            store.add(QStringLiteral("A"));
            store.add(QStringLiteral("B"));
            // The same title twice on purpose: both tasks must be kept, and with different ids.
            store.add(QStringLiteral("B"));
            QCOMPARE(titles(store), (QStringList{"B", "B", "A"}));
            QVERIFY(store.todos().at(0).id != store.todos().at(1).id);
            QVERIFY(!store.todos().at(0).isDone);
        }
        const QByteArray bytes = readAll(path());
        // Pretty-printed, upper-case canonical ids, members in the record's order.
        QVERIFY(bytes.contains("\n    \"id\""));
        static const QRegularExpression upperId(
            QStringLiteral("\"id\" : \"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\""));
        // One match per task, so an id in lower case or in another layout would lower the count.
        QCOMPARE(QString::fromUtf8(bytes).count(upperId), 3);
        QVERIFY(bytes.indexOf("\"id\"") < bytes.indexOf("\"title\""));
        QVERIFY(bytes.indexOf("\"title\"") < bytes.indexOf("\"isDone\""));
        QCOMPARE(mode(path()), 0600u);

        // The first store is gone by now, so this one can know the tasks only from the file.
        TodoStore again(path());
        QCOMPARE(titles(again), (QStringList{"B", "B", "A"}));
    }

    void titlesRoundTripThroughTheFile()
    {
        // Holds what JSON must escape (quotes, backslash, tab, a control character), a line
        // separator, a character outside the BMP that takes two UTF-16 units, and markup. The
        // space after \x01 ends the hex escape.
        const QString odd = QStringLiteral("say \"hi\" \\ back\tslash\x01 \u00e9\u2028 \U0001F600 <b>x</b>");
        QList<Todo> written;
        {
            TodoStore store(path());
            store.add(odd);
            store.add(QStringLiteral("second"));
            // New tasks go first, so the odd title, added first, is now at index 1.
            store.toggle(store.todos().at(1));
            written = store.todos();
        }
        TodoStore again(path());
        QCOMPARE(again.todos(), written);
        QCOMPARE(again.todos().at(1).title, odd);
        QVERIFY(again.todos().at(1).isDone);
    }

    void addTrimsTitle_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("space and line break") << QStringLiteral(" Buy milk\n") << QStringLiteral("Buy milk");
        QTest::newRow("inner space kept") << QStringLiteral("  a  b  ") << QStringLiteral("a  b");
        QTest::newRow("no-break space, line separator") << QStringLiteral("\u00a0x\u2028") << QStringLiteral("x");
        QTest::newRow("next line, carriage return, form feed")
            << QStringLiteral("\u0085\fy\r\v") << QStringLiteral("y");
        QTest::newRow("ideographic space, paragraph separator")
            << QStringLiteral("\u3000z\u2029") << QStringLiteral("z");
        // The set is the separators and the line breaks; a tab is neither.
        QTest::newRow("tab stays") << QStringLiteral("\tt ") << QStringLiteral("\tt");
    }
    void addTrimsTitle()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TodoStore store(path());
        store.add(typed);
        QCOMPARE(titles(store), QStringList{stored});
        // Loading again shows that the trimmed title is also the one found after a restart, not
        // just the one held in memory.
        TodoStore again(path());
        QCOMPARE(titles(again), QStringList{stored});
    }

    void blankTitleChangesAndWritesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("    ");
        QTest::newRow("line breaks") << QStringLiteral("\n\r\n");
        QTest::newRow("unicode separators") << QStringLiteral("\u2029\u00a0\u0085\u2003");
    }
    void blankTitleChangesAndWritesNothing()
    {
        QFETCH(QString, typed);
        TodoStore store(path());
        store.add(QStringLiteral("kept"));
        // With the file gone, a write of any kind would bring it back, which the last check would
        // notice. The spies are made after the first add, so they count from zero.
        QVERIFY(QFile::remove(path()));
        QSignalSpy changed(&store, &TodoStore::todosChanged);
        QSignalSpy inserted(&store, &QAbstractItemModel::rowsInserted);

        store.add(typed);
        QCOMPARE(titles(store), QStringList{"kept"});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(inserted.count(), 0);
        QVERIFY(!QFile::exists(path()));
    }

    void toggleFlipsInPlaceAndLooksOnlyAtTheId()
    {
        TodoStore store(path());
        // Checks the model's rows and signals against the rules of QAbstractItemModel at each
        // change, and reports a breach as a test failure.
        QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::QtTest);
        store.add(QStringLiteral("C"));
        store.add(QStringLiteral("B"));
        store.add(QStringLiteral("A"));
        QSignalSpy dataChanged(&store, &QAbstractItemModel::dataChanged);

        Todo b = store.todos().at(1);
        b.title = QStringLiteral("another title");
        // The stored task is not done while this copy says it is. A store that inverted the passed
        // flag would end at false; inverting its own gives true.
        b.isDone = true; // only the id counts
        store.toggle(b);
        QCOMPARE(titles(store), (QStringList{"A", "B", "C"}));
        QVERIFY(store.todos().at(1).isDone);
        QCOMPARE(dataChanged.count(), 1);
        QCOMPARE(dataChanged.at(0).at(0).toModelIndex().row(), 1);
        QVERIFY(TodoStore(path()).todos().at(1).isDone);

        // The same copy again, its flag still true: the stored task goes back to not done, so two
        // toggles cancel out.
        store.toggle(b);
        QVERIFY(!store.todos().at(1).isDone);
        QCOMPARE(titles(store), (QStringList{"A", "B", "C"}));
        QVERIFY(!TodoStore(path()).todos().at(1).isDone);
    }

    void toggleOfAnUnknownIdWritesNothing()
    {
        TodoStore store(path());
        store.add(QStringLiteral("A"));
        const QList<Todo> before = store.todos();
        QVERIFY(QFile::remove(path()));
        QSignalSpy changed(&store, &TodoStore::todosChanged);

        // Title and flag equal those of the stored task and only the id is new, so a match by
        // content would show up here.
        store.toggle(Todo{QUuid::createUuid(), QStringLiteral("A"), false});
        QCOMPARE(store.todos(), before);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QFile::exists(path()));
    }

    void removeTakesEveryTaskWithTheIdAndKeepsTheOrder()
    {
        TodoStore store(path());
        QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::QtTest);
        store.add(QStringLiteral("C"));
        store.add(QStringLiteral("B"));
        store.add(QStringLiteral("A"));
        const Todo b = store.todos().at(1);
        // A list assigned whole may hold the same id twice; remove takes both.
        QList<Todo> list = store.todos();
        list.append(b);
        // The list is now A, B, C, B. The assignment reaches the file at once, and loading keeps
        // the double id.
        store.setTodos(list);
        QCOMPARE(TodoStore(path()).todos().size(), 4);

        // An empty title and another flag: the id alone selects what goes, and both copies of B
        // go.
        store.remove(Todo{b.id, QString(), true});
        QCOMPARE(titles(store), (QStringList{"A", "C"}));
        QCOMPARE(titles(TodoStore(path())), (QStringList{"A", "C"}));
    }

    // Unlike toggle, remove signals a change and saves even when nothing matched. The bytes come
    // out the same as before, so the same list is written the same way.
    void removeOfAnUnknownIdRewritesTheFile()
    {
        TodoStore store(path());
        store.add(QStringLiteral("A"));
        const QByteArray before = readAll(path());
        QVERIFY(QFile::remove(path()));
        QSignalSpy changed(&store, &TodoStore::todosChanged);

        store.remove(Todo{QUuid::createUuid(), QStringLiteral("A"), false});
        QCOMPARE(titles(store), QStringList{"A"});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(readAll(path()), before);
    }

    void readsMembersInAnyOrderAndDropsUnknownOnes()
    {
        writeAll(path(), R"([
            {"isDone": true, "extra": [1, 2], "title": "first", "id": "0f8fad5b-d9cb-469f-a165-70867728950e"},
            {"id": "7C9E6679-7425-40DE-944B-E07FC1F90AE7", "title": "second", "isDone": false, "note": null}
        ])");
        TodoStore store(path());
        QCOMPARE(titles(store), (QStringList{"first", "second"}));
        QVERIFY(store.todos().at(0).isDone);
        QCOMPARE(store.todos().at(0).idText(), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
        QVERIFY(setAsideFiles(m_dir.path()).isEmpty());

        // Loading saves at once: the unknown members are gone and the ids are upper case.
        const QByteArray saved = readAll(path());
        QVERIFY(!saved.contains("extra"));
        QVERIFY(!saved.contains("note"));
        QVERIFY(saved.contains("0F8FAD5B-D9CB-469F-A165-70867728950E"));
        const QJsonObject first = QJsonDocument::fromJson(saved).array().at(0).toObject();
        // QJsonObject gives its keys sorted, so this checks which members are there and not their
        // order in the file.
        QCOMPARE(first.keys(), (QStringList{"id", "isDone", "title"}));
    }

    // A start that finds the list as it would write it leaves the file in place; the rewrite
    // is for a file written otherwise (above).
    void startKeepsAFileAlreadyInItsWrittenForm()
    {
        {
            TodoStore store(path());
            store.add(QStringLiteral("A"));
        }
        const QByteArray written = readAll(path());
        const ino_t before = inode(path());
        QVERIFY(before != 0);
        // Loosens the mode, so that the last check shows a start putting 0600 back while the
        // unchanged inode shows that the file was not replaced.
        QVERIFY(::chmod(QFile::encodeName(path()).constData(), 0644) == 0);

        TodoStore store(path());
        QCOMPARE(titles(store), QStringList{"A"});
        QCOMPARE(inode(path()), before);
        QCOMPARE(readAll(path()), written);
        QCOMPARE(mode(path()), 0600u);
    }

    void unreadableFileIsSetAsideAndTheListStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray id = "\"id\": \"0F8FAD5B-D9CB-469F-A165-70867728950E\"";
        QTest::newRow("first object without isDone") << QByteArray("[{" + id + ", \"title\": \"a\"}, {"
                                                                   + id + ", \"title\": \"b\", \"isDone\": true}]");
        // The first object is complete, yet the list must start empty: one bad element rejects the
        // whole file instead of being skipped.
        QTest::newRow("a later object without title") << QByteArray("[{" + id + ", \"title\": \"a\", \"isDone\": true}, {"
                                                                     + id + ", \"isDone\": true}]");
        QTest::newRow("isDone as a string") << QByteArray("[{" + id + ", \"title\": \"a\", \"isDone\": \"true\"}]");
        QTest::newRow("title null") << QByteArray("[{" + id + ", \"title\": null, \"isDone\": false}]");
        QTest::newRow("id a number") << QByteArray(R"([{"id": 7, "title": "a", "isDone": false}])");
        // The braces and the missing hyphens below are other ways to write the same id; only the
        // hyphenated form without braces is taken.
        QTest::newRow("id in braces")
            << QByteArray(R"([{"id": "{0F8FAD5B-D9CB-469F-A165-70867728950E}", "title": "a", "isDone": false}])");
        QTest::newRow("id without hyphens")
            << QByteArray(R"([{"id": "0F8FAD5BD9CB469FA16570867728950E", "title": "a", "isDone": false}])");
        QTest::newRow("element not an object") << QByteArray("[1]");
    }
    void unreadableFileIsSetAsideAndTheListStartsEmpty()
    {
        QFETCH(QByteArray, bytes);
        writeAll(path(), bytes);
        TodoStore store(path());
        QVERIFY(store.todos().isEmpty());
        QVERIFY(QJsonDocument::fromJson(readAll(path())).array().isEmpty());

        const QStringList aside = setAsideFiles(m_dir.path());
        QCOMPARE(aside.size(), 1);
        // The file set aside keeps the user's bytes exactly, so nothing is lost by starting empty.
        QCOMPARE(readAll(m_dir.filePath(aside.first())), bytes);

        // The next start finds the now readable file and sets nothing more aside.
        store.add(QStringLiteral("new"));
        TodoStore again(path());
        QCOMPARE(titles(again), QStringList{"new"});
        QCOMPARE(setAsideFiles(m_dir.path()).size(), 1);
    }
};

// Runs on a QCoreApplication, since a model and a file need no window system. The .moc is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TodoStoreTest)
#include "tst_todostore.moc"
