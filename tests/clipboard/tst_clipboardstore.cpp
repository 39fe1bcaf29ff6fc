// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakePasteboard.h"
#include "support/ManualClock.h"
#include "clipboard/ClipboardStore.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <mutex>

using Entry = ClipboardStore::Entry;

// Drives a ClipboardStore with a fake pasteboard and a clock moved by hand, and checks what it
// records, when it looks, what it saves and what it loads. A typical test makes a store, lets
// another application copy, moves the clock by one interval, and then inspects the entries, the
// fake's read counters or the JSON file. Saving is separate from recording, so a test flushes or
// destroys the store before it relies on the file. Each test starts with an empty directory and a
// new pasteboard, but the clock runs on from test to test, so steps of time count and not absolute
// times.
class TestClipboardStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set by init() before each test. Files set aside as unreadable are looked for in the same
    // directory.
    QString m_path;
    FakePasteboard m_pasteboard;
    // Not reset by init(): a timer left behind by one test's store would be counted by
    // pendingTimers() in the next.
    ManualClock m_clock;

    // The interval of one second matches the step in copyAndTick(); with a longer one a single
    // step would not reach the next look. Whatever the pasteboard holds before this call counts as
    // already seen.
    std::unique_ptr<ClipboardStore> makeStore()
    {
        auto store = std::make_unique<ClipboardStore>(m_pasteboard, m_clock, m_path);
        store->start(1.0);
        return store;
    }
    // Another application copies, and the next tick sees it.
    void copyAndTick(const std::optional<QString> &text, const QStringList &types = {})
    {
        m_pasteboard.copyFromElsewhere(text, types);
        m_clock.advance(1.0);
    }
    // Keeps the store's order, newest first: copying "second" and then "third" gives {"third",
    // "second"}.
    static QStringList texts(const ClipboardStore &store)
    {
        QStringList list;
        for (const Entry &e : store.entries())
            list.append(e.text);
        return list;
    }
    // Has to be called before the store is made, because the constructor loads the file.
    void writeFile(const QByteArray &bytes)
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A missing file and an empty one both give empty bytes, so tests that must tell them apart
    // ask QFile::exists().
    QByteArray readFile() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Builds n entries with ids in the form the store writes, upper case without braces. The first
    // element is the front of the list, so "old 0" counts as the newest.
    static QByteArray historyOf(int n)
    {
        QJsonArray array;
        for (int i = 0; i < n; ++i) {
            array.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                     {"text", QStringLiteral("old %1").arg(i)}});
        }
        return QJsonDocument(array).toJson();
    }
    // Just the nine permission bits are kept, so the result can be compared with 0600. A file that
    // cannot be examined gives -1, which is no valid mode.
    static int modeOf(const QString &path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
    // Finds the files by pattern, as the tests leave the end of the name open.
    QStringList setAsideFiles() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral("clipboard.json.unreadable-*")},
                                            QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see one another's files.
    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("clipboard.json"));
        // The directory belongs to the whole class, so it is deleted with what the last test left
        // and created again under the same name.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        // Also puts back the counters and the switches, such as reportsChanges and holdReads, that
        // an earlier test may have set.
        m_pasteboard = FakePasteboard();
    }

    // The first start() takes the present content as seen, so three intervals go by without a read
    // of it.
    void contentAtLaunchIsNotRecorded()
    {
        m_pasteboard.copyFromElsewhere(QStringLiteral("there before us"));
        auto store = makeStore();
        m_clock.advance(3.0);
        QVERIFY(store->entries().isEmpty());
        QCOMPARE(m_pasteboard.contentReads(), 0);
        // The first start creates the file with an empty history.
        store->flush();
        QCOMPARE(readFile(), QByteArray("[]"));
    }

    // Nothing changes, nothing wakes: a pasteboard that reports its changes is never polled;
    // one that cannot is, and the idle tick reads its counter alone (the owner may be slow).
    void idleCostsNothing_data()
    {
        QTest::addColumn<bool>("reportsChanges");
        QTest::addColumn<int>("timers");
        QTest::addColumn<int>("countReads");
        QTest::newRow("reported changes") << true << 0 << 0;
        // The test lets five intervals pass, so a polling store reads the counter five times and
        // keeps one timer pending.
        QTest::newRow("polled counter") << false << 1 << 5;
    }
    void idleCostsNothing()
    {
        QFETCH(bool, reportsChanges);
        QFETCH(int, timers);
        QFETCH(int, countReads);
        m_pasteboard.reportsChanges = reportsChanges;
        auto store = makeStore();
        copyAndTick(QStringLiteral("one"));
        QCOMPARE(store->count(), 1);
        m_clock.advance(1.0);
        store->flush();
        // With the file removed, a save during the idle time would show by bringing it back. The
        // flush before this matters: a save still waiting from the copy would do the same.
        QFile::remove(m_path);
        QSignalSpy changed(store.get(), &ClipboardStore::entriesChanged);
        const int reads = m_pasteboard.changeCountReads;
        const int contentReads = m_pasteboard.contentReads();

        QCOMPARE(m_clock.pendingTimers(), timers);
        m_clock.advance(5.0);

        QCOMPARE(m_pasteboard.changeCountReads, reads + countReads);
        QCOMPARE(m_pasteboard.contentReads(), contentReads);
        QCOMPARE(changed.count(), 0);
        // Forces out a save that might be waiting, so the missing file shows that none was asked
        // for.
        store->flush();
        QVERIFY(!QFile::exists(m_path));
    }

    // A reported change is looked at one interval later, once for all the changes made by then.
    void aChangeIsLookedAtAfterOneInterval()
    {
        auto store = makeStore();
        m_clock.advance(10.0);
        m_pasteboard.copyFromElsewhere(QStringLiteral("first"));
        QVERIFY(store->isPollScheduled());
        m_clock.advance(0.5);
        m_pasteboard.copyFromElsewhere(QStringLiteral("second"));
        // The second copy joins the look already scheduled and does not put it off. That look is
        // due one second after the first copy: nothing has been read at 0.99, and it is done at
        // 1.01.
        QCOMPARE(m_clock.pendingTimers(), 1);
        m_clock.advance(0.49);
        QVERIFY(store->entries().isEmpty());
        QCOMPARE(m_pasteboard.contentReads(), 0);

        m_clock.advance(0.02);
        QCOMPARE(texts(*store), QStringList({"second"}));
        // One look serves both copies. "first" had been replaced by then, so it does not enter the
        // history.
        QCOMPARE(m_pasteboard.typesReads, 1);
        QVERIFY(!store->isPollScheduled());
        QCOMPARE(m_clock.pendingTimers(), 0);

        // The next change is seen as the first was.
        m_pasteboard.copyFromElsewhere(QStringLiteral("third"));
        m_clock.advance(1.0);
        QCOMPARE(texts(*store), QStringList({"third", "second"}));
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    void privateTypesRecordNothing_data()
    {
        QTest::addColumn<QString>("type");
        // The rows come from the store's own list, so a type added there is tested without a
        // change here.
        for (const QString &type : ClipboardStore::privateTypes)
            QTest::newRow(qPrintable(type)) << type;
    }
    void privateTypesRecordNothing()
    {
        QFETCH(QString, type);
        auto store = makeStore();
        // An ordinary text type is offered beside the private one, so the presence of text must
        // not be enough for recording.
        copyAndTick(QStringLiteral("hunter2"), {QStringLiteral("text/plain"), type});
        QVERIFY(store->entries().isEmpty());
        // The types alone settle it: the private text is not even fetched.
        QCOMPARE(m_pasteboard.stringReads, 0);

        // The change is done with: the next tick reads nothing.
        const int typesReads = m_pasteboard.typesReads;
        m_clock.advance(1.0);
        QCOMPARE(m_pasteboard.typesReads, typesReads);
        QVERIFY(store->entries().isEmpty());
    }

    // The poll's white-space test trims category Z and U+000A..U+000D, U+0085, nothing else.
    void whiteSpace_data()
    {
        // A missing value stands for content that is not text, which whiteSpace() offers as an
        // image. An empty string is text of length zero; neither is recorded.
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("not text") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        QTest::newRow("spaces") << std::optional<QString>(QStringLiteral("   ")) << false;
        QTest::newRow("line breaks") << std::optional<QString>(QStringLiteral("\n\r\n\v\f")) << false;
        // The first four are separators of category Z. U+0085 is a control character and is
        // trimmed because the rule names it.
        QTest::newRow("other separators")
            << std::optional<QString>(QStringLiteral("\u00A0\u2028\u2029\u3000\u0085")) << false;
        // Tab is U+0009, one below the trimmed range, and a control character rather than a
        // separator, so it counts as content.
        QTest::newRow("tab is kept") << std::optional<QString>(QStringLiteral("\t")) << true;
        // Despite its name, U+200B is a format character and not in category Z.
        QTest::newRow("zero-width space is kept") << std::optional<QString>(QStringLiteral("\u200B")) << true;
        QTest::newRow("one letter") << std::optional<QString>(QStringLiteral(" \nx\n ")) << true;
    }
    void whiteSpace()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(bool, recorded);
        auto store = makeStore();
        copyAndTick(text, text ? QStringList() : QStringList{QStringLiteral("image/png")});
        QCOMPARE(store->count(), recorded ? 1 : 0);
        // The entry equals the whole input: in " \nx\n " the white space is ignored for the
        // decision but stays in the text.
        if (recorded)
            QCOMPARE(store->entries().first().text, *text);

        // Refused or recorded, a change is looked at once; the next interval must not read the
        // content again.
        const int contentReads = m_pasteboard.contentReads();
        m_clock.advance(1.0);
        QCOMPARE(m_pasteboard.contentReads(), contentReads);
    }

    // White space at the ends makes a different text, so these two copies become two entries with
    // ids of their own.
    void textIsKeptUntrimmed()
    {
        auto store = makeStore();
        copyAndTick(QStringLiteral(" hello "));
        copyAndTick(QStringLiteral("hello"));
        QCOMPARE(texts(*store), QStringList({"hello", " hello "}));
        QVERIFY(store->entries().at(0).id != store->entries().at(1).id);
    }

    void sameTextAgainWritesNothing_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("identical") << QStringLiteral("A") << QStringLiteral("A");
        // The same word with the accent as part of the letter and as a combining mark, 4 QChars
        // against 5. A plain QString comparison calls them different, so the store has to compare
        // by canonical equivalence.
        QTest::newRow("canonically equivalent") << QStringLiteral("caf\u00E9") << QStringLiteral("cafe\u0301");
    }
    void sameTextAgainWritesNothing()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        auto store = makeStore();
        copyAndTick(first);
        const QUuid id = store->entries().first().id;
        store->flush();
        QFile::remove(m_path);
        QSignalSpy changed(store.get(), &ClipboardStore::entriesChanged);

        copyAndTick(second);

        QCOMPARE(store->count(), 1);
        QCOMPARE(store->entries().first().id, id);
        // The spelling recorded first stays, although the pasteboard now holds the second. A text
        // found further down the list takes the new spelling instead, as
        // textCopiedAgainMovesToTheFrontWithANewId() shows.
        QCOMPARE(store->entries().first().text, first);
        QCOMPARE(changed.count(), 0);
        store->flush();
        QVERIFY(!QFile::exists(m_path));
    }

    void textCopiedAgainMovesToTheFrontWithANewId_data()
    {
        QTest::addColumn<QString>("again");
        QTest::newRow("identical") << QStringLiteral("\u00C5ngstr\u00F6m");
        QTest::newRow("canonically equivalent") << QStringLiteral("A\u030Angstro\u0308m");
    }
    void textCopiedAgainMovesToTheFrontWithANewId()
    {
        QFETCH(QString, again);
        auto store = makeStore();
        // Watches the model's signals through each insertion, move and removal, and fails the test
        // when they do not agree with the rows.
        QAbstractItemModelTester tester(store.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        copyAndTick(QStringLiteral("\u00C5ngstr\u00F6m"));
        const QUuid firstId = store->entries().first().id;
        copyAndTick(QStringLiteral("B"));
        copyAndTick(again);

        // Two entries and not three: the old one is gone. QString compares exactly here, so the
        // second row also shows that the new spelling took its place.
        QCOMPARE(texts(*store), QStringList({again, "B"}));
        QVERIFY(store->entries().first().id != firstId);
    }

    void recordingBeyondTheLimitDropsTheOldest()
    {
        auto store = makeStore();
        QAbstractItemModelTester tester(store.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 1; i <= 21; ++i)
            copyAndTick(QStringLiteral("text %1").arg(i));
        QCOMPARE(store->count(), 20);
        QCOMPARE(store->entries().first().text, QStringLiteral("text 21"));
        // Of 21 texts the limit of 20 drops "text 1", which leaves "text 21" down to "text 2".
        QCOMPARE(store->entries().last().text, QStringLiteral("text 2"));
        store->flush();
        QCOMPARE(QJsonDocument::fromJson(readFile()).array().size(), 20);
    }

    // The limit is applied when a text is recorded, not when the file is loaded, so 25 entries
    // survive both the start and a flush.
    void longLoadedHistoryIsKeptUntilTheNextRecord()
    {
        writeFile(historyOf(25));
        auto store = makeStore();
        QCOMPARE(store->count(), 25);
        store->flush();
        QCOMPARE(QJsonDocument::fromJson(readFile()).array().size(), 25);

        copyAndTick(QStringLiteral("new"));
        QCOMPARE(store->count(), 20);
        QCOMPARE(store->entries().first().text, QStringLiteral("new"));
        QCOMPARE(store->entries().at(1).text, QStringLiteral("old 0"));
        // With "new" in front there are 26 entries. Cutting to 20 keeps "new" and 19 old ones,
        // "old 0" to "old 18".
        QCOMPARE(store->entries().last().text, QStringLiteral("old 18"));
    }

    void copyBackMovesTheEntryAndIsNotRecorded()
    {
        auto store = makeStore();
        // Copied in the order C, B, A, so that the list reads A, B, C and C stands at index 2.
        for (const char *t : {"C", "B", "A"})
            copyAndTick(QString::fromLatin1(t));
        const Entry third = store->entries().at(2);
        QCOMPARE(third.text, QStringLiteral("C"));

        store->copy(third);

        QCOMPARE(m_pasteboard.text, std::optional<QString>(QStringLiteral("C")));
        QCOMPARE(texts(*store), QStringList({"C", "A", "B"}));
        // An entry copied back keeps its id, whereas a text copied again by another application
        // gets a new one.
        QCOMPARE(store->entries().first().id, third.id);
        store->flush();
        const QJsonArray saved = QJsonDocument::fromJson(readFile()).array();
        QCOMPARE(saved.first().toObject().value("text").toString(), QStringLiteral("C"));

        // The store's own write to the pasteboard counts as seen, so the next interval does not
        // read it back.
        const int contentReads = m_pasteboard.contentReads();
        m_clock.advance(1.0);
        QCOMPARE(m_pasteboard.contentReads(), contentReads);
        QCOMPARE(store->count(), 3);
    }

    void copyBackOfAnEntryNotInTheListAddsIt()
    {
        auto store = makeStore();
        for (int i = 1; i <= 20; ++i)
            copyAndTick(QStringLiteral("text %1").arg(i));
        const Entry stranger{QUuid::createUuid(), QStringLiteral("  from elsewhere  ")};

        store->copy(stranger);
        // Copying back does not cut the list, so 20 entries become 21. The next recording does:
        // "next", the stranger and "text 20" to "text 3" make 20 again.
        QCOMPARE(store->count(), 21);
        QCOMPARE(store->entries().first(), stranger);
        QCOMPARE(store->entries().first().text, stranger.text);

        copyAndTick(QStringLiteral("next"));
        QCOMPARE(store->count(), 20);
        QCOMPARE(store->entries().at(1), stranger);
    }

    void copyBackFromTheView()
    {
        auto store = makeStore();
        copyAndTick(QStringLiteral("B"));
        copyAndTick(QStringLiteral("A"));
        const Entry b = store->entries().at(1);

        // The id arrives as text in the form that IdRole hands out. It has to lead to the entry
        // already in the list, or the count would grow to 3.
        store->copy(b.id.toString(QUuid::WithoutBraces).toUpper(), b.text);
        QCOMPARE(store->entries().first(), b);
        QCOMPARE(store->count(), 2);

        // An id that is no id changes nothing.
        store->copy(QStringLiteral("not-an-id"), QStringLiteral("X"));
        QCOMPARE(texts(*store), QStringList({"B", "A"}));
        QCOMPARE(m_pasteboard.text, std::optional<QString>(QStringLiteral("B")));
    }

    void fileFormat()
    {
        auto store = makeStore();
        // Escapes, every UTF-8 length, a control character, and a lone surrogate that must read back.
        const QString tricky = QStringLiteral("\"quoted\"\r\n\ttab \\ / \u00E9 \u20AC \U0001F600 \x01\x7F\u2028")
            + QChar(0xD800) + QStringLiteral("end");
        copyAndTick(QStringLiteral("first"));
        copyAndTick(tricky);

        store->flush();
        const QByteArray bytes = readFile();
        // The breaks inside the text are escaped in JSON, so a raw one could come only from
        // indented output.
        QVERIFY(!bytes.contains('\n'));
        QVERIFY(bytes.startsWith("[{\"id\":\""));
        const QJsonArray array = QJsonDocument::fromJson(bytes).array();
        QCOMPARE(array.size(), 2);
        const QRegularExpression upperUuid(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        for (int i = 0; i < 2; ++i) {
            const QJsonObject object = array.at(i).toObject();
            // QJsonObject returns its keys sorted, so this proves which members there are but not
            // their order. That id is written first is shown by the start of the bytes above.
            QCOMPARE(object.keys(), QStringList({"id", "text"}));
            QVERIFY2(upperUuid.match(object.value("id").toString()).hasMatch(),
                     qPrintable(object.value("id").toString()));
            QCOMPARE(object.value("text").toString(), store->entries().at(i).text);
        }
        // The history holds whatever was copied, so its owner alone may read and write the file.
        QCOMPARE(modeOf(m_path), 0600);

        const QList<Entry> before = store->entries();
        store.reset();
        // Not started on purpose: loading is done by the constructor, and the entries are there
        // without start().
        ClipboardStore reloaded(m_pasteboard, m_clock, m_path);
        QCOMPARE(reloaded.entries(), before);
    }

    // A file is accepted whole or not at all. Unknown members, another order and lower-case ids
    // are accepted, but one bad element makes the whole file unreadable.
    void loading_data()
    {
        const QByteArray id = "5C0E2B74-1D1B-4F39-9E53-0F6C3B1D2A10";
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("loaded");  // -1: unreadable
        QTest::newRow("empty array") << QByteArray("[]") << 0;
        QTest::newRow("lower-case id, members reversed, extra member")
            << QByteArray("[{\"text\":\"t\",\"pinned\":true,\"id\":\"" + id.toLower() + "\"}]") << 1;
        // The second object is valid, yet nothing is loaded: the store does not pick the good
        // entries out of a damaged file.
        QTest::newRow("object without text") << QByteArray("[{\"id\":\"" + id + "\"},{\"id\":\"" + id + "\",\"text\":\"t\"}]") << -1;
        QTest::newRow("object without id") << QByteArray("[{\"text\":\"t\"}]") << -1;
        QTest::newRow("id not a uuid") << QByteArray("[{\"id\":\"42\",\"text\":\"t\"}]") << -1;
        // QUuid itself would accept the braces, so the store needs a check of its own for the form
        // of an id.
        QTest::newRow("id in braces") << QByteArray("[{\"id\":\"{" + id + "}\",\"text\":\"t\"}]") << -1;
        QTest::newRow("text not a string") << QByteArray("[{\"id\":\"" + id + "\",\"text\":7}]") << -1;
        QTest::newRow("element not an object") << QByteArray("[\"t\"]") << -1;
    }
    void loading()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, loaded);
        writeFile(content);
        auto store = makeStore();
        // Turns the -1 of an unreadable file into the 0 entries that the store then shows.
        QCOMPARE(store->count(), std::max(loaded, 0));
        store->flush();
        if (loaded < 0) {
            const QStringList aside = setAsideFiles();
            QCOMPARE(aside.size(), 1);
            QFile kept(m_dir.filePath(aside.first()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            // The old bytes must survive unchanged under the new name, since an empty history
            // takes over the original path.
            QCOMPARE(kept.readAll(), content);
            QCOMPARE(readFile(), QByteArray("[]"));
        } else {
            QVERIFY(setAsideFiles().isEmpty());
        }
    }

    void startTwiceKeepsOneTimer_data()
    {
        QTest::addColumn<bool>("reportsChanges");
        QTest::newRow("reported changes") << true;
        QTest::newRow("polled counter") << false;
    }
    void startTwiceKeepsOneTimer()
    {
        QFETCH(bool, reportsChanges);
        m_pasteboard.reportsChanges = reportsChanges;
        ClipboardStore store(m_pasteboard, m_clock, m_path);
        QVERIFY(!store.isPolling());
        store.start(1.0);
        // The second call is ignored, its interval included. With 0.25 the copy below would have
        // been recorded after half a second, but it appears after the full second.
        store.start(0.25);
        QVERIFY(store.isPolling());
        m_pasteboard.copyFromElsewhere(QStringLiteral("once"));
        // One timer in both modes: either the one that polls, or the look that the reported change
        // has just asked for.
        QCOMPARE(m_clock.pendingTimers(), 1);
        m_clock.advance(0.5);
        QVERIFY(store.entries().isEmpty());
        m_clock.advance(0.5);
        QCOMPARE(texts(store), QStringList({"once"}));

        store.stop();
        QVERIFY(!store.isPolling());
        QCOMPARE(m_clock.pendingTimers(), 0);
        m_pasteboard.copyFromElsewhere(QStringLiteral("while stopped"));
        QCOMPARE(m_clock.pendingTimers(), 0);
        m_clock.advance(3.0);
        QCOMPARE(texts(store), QStringList({"once"}));

        // A later start sees the change made while stopped.
        store.start(1.0);
        // The first start() takes the present content as seen, but a later one goes on from the
        // last change looked at. That is why this copy is recorded and the content at launch is
        // not.
        m_clock.advance(1.0);
        QCOMPARE(texts(store), QStringList({"while stopped", "once"}));
    }

    // Destroying the store has to cancel the look that is due and end its interest in the
    // pasteboard's changes. A callback left behind in either would reach a store that no longer
    // exists.
    void noTickAfterTheStoreIsGone()
    {
        auto store = makeStore();
        m_pasteboard.copyFromElsewhere(QStringLiteral("due"));
        QVERIFY(store->isPollScheduled());
        store.reset();
        QCOMPARE(m_clock.pendingTimers(), 0);
        m_pasteboard.copyFromElsewhere(QStringLiteral("late"));
        QCOMPARE(m_clock.pendingTimers(), 0);
        const int reads = m_pasteboard.changeCountReads;
        m_clock.advance(2.0);
        QCOMPARE(m_pasteboard.changeCountReads, reads);
    }

    // Each change of the history is one save of the whole of it, whatever it took to get there.
    void oneSavePerChange_data()
    {
        QTest::addColumn<int>("before");       // distinct texts recorded first
        QTest::addColumn<QString>("action");   // "copy TEXT" from elsewhere, or "back" (third row)
        QTest::addColumn<int>("saves");
        QTest::newRow("first text") << 0 << "copy new" << 1;
        // After three copies "text 1" is the last entry, so it moves past two others, and still
        // that is one save.
        QTest::newRow("text moved to the front") << 3 << "copy text 1" << 1;
        // The insertion and the removal of the oldest entry belong to one change, so they share a
        // save.
        QTest::newRow("twenty-first text") << 20 << "copy new" << 1;
        // "text 2" is already in front after two copies, so there is nothing to save.
        QTest::newRow("same text again") << 2 << "copy text 2" << 0;
        QTest::newRow("private text") << 2 << "private" << 0;
        QTest::newRow("copy back") << 3 << "back" << 1;
    }
    void oneSavePerChange()
    {
        QFETCH(int, before);
        QFETCH(QString, action);
        QFETCH(int, saves);
        // The list and the mutex are declared before the store because its writer uses them.
        // Locals are destroyed in reverse order, so both outlive the last save.
        QList<QByteArray> writes;
        std::mutex mutex;
        // Collects the bytes of each save in memory. It takes the lock because a save may run on
        // another thread than the test.
        ClipboardStore store(m_pasteboard, m_clock, m_path, [&](const QString &, const QByteArray &bytes) {
            std::lock_guard lock(mutex);
            writes.append(bytes);
            return true;
        });
        store.start(1.0);
        for (int i = 1; i <= before; ++i)
            copyAndTick(QStringLiteral("text %1").arg(i));
        store.flush();
        // The saves of the preparation are flushed and counted first, so that the comparison below
        // is about the action alone.
        const qsizetype written = writes.size();

        // In the last branch mid(5) cuts off "copy ", so "copy text 1" puts "text 1" on the
        // pasteboard.
        if (action == QLatin1String("back"))
            store.copy(store.entries().at(2));
        else if (action == QLatin1String("private"))
            copyAndTick(QStringLiteral("hunter2"), {QStringLiteral("org.nspasteboard.ConcealedType")});
        else
            copyAndTick(action.mid(5));
        store.flush();

        std::lock_guard lock(mutex);
        QCOMPARE(writes.size() - written, saves);
        // A save holds the whole list and not just what changed: for the twenty-first text that is
        // 20 elements.
        if (saves)
            QCOMPARE(QJsonDocument::fromJson(writes.last()).array().size(), store.count());
    }

    // Longer texts are skipped, measured in UTF-8 as the file holds them.
    void textsAboveTheLimitAreNotRecorded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("recorded");
        const qsizetype max = ClipboardStore::maximumTextBytes;
        QTest::newRow("ASCII at the limit") << QString(max, QLatin1Char('a')) << true;
        QTest::newRow("ASCII one byte over") << QString(max + 1, QLatin1Char('a')) << false;
        // U+00E9 is one QChar but two bytes in UTF-8. Counting QChars would see half the limit
        // here, and would also let the next row through.
        QTest::newRow("two-byte letters at the limit") << QString(max / 2, QChar(0xE9)) << true;
        QTest::newRow("two-byte letters over") << QString(max / 2, QChar(0xE9)) + QLatin1Char('a') << false;
        // The division rounds down, and the added letter has to fit in what is left. The row
        // therefore holds as long as the limit is not a multiple of three.
        QTest::newRow("three-byte letters at the limit")
            << QString(max / 3, QChar(0x20AC)) + QStringLiteral("a") << true;
        QTest::newRow("three-byte letters over") << QString(max / 3 + 1, QChar(0x20AC)) << false;
        // An emoji is two QChars and four bytes. The next row goes over by its one letter only if
        // the limit is a multiple of four, so a new limit has to keep to that.
        QTest::newRow("emoji at the limit") << QStringLiteral("\U0001F600").repeated(max / 4) << true;
        QTest::newRow("emoji over") << QStringLiteral("\U0001F600").repeated(max / 4) + QLatin1Char('a') << false;
    }
    void textsAboveTheLimitAreNotRecorded()
    {
        QFETCH(QString, text);
        QFETCH(bool, recorded);
        auto store = makeStore();
        copyAndTick(text);
        QCOMPARE(store->count(), recorded ? 1 : 0);
        // The copy itself is not ours to touch.
        QCOMPARE(m_pasteboard.text, std::optional<QString>(text));
        // A later small copy is recorded as usual.
        copyAndTick(QStringLiteral("small"));
        QCOMPARE(store->entries().first().text, QStringLiteral("small"));
    }

    // A read answered after a newer one, or after a copy back, would put older content in front.
    void lateAnswersAreDropped_data()
    {
        QTest::addColumn<bool>("copyBack");
        QTest::newRow("newer copy answered first") << false;
        QTest::newRow("copy back in between") << true;
    }
    void lateAnswersAreDropped()
    {
        QFETCH(bool, copyBack);
        auto store = makeStore();
        // From here on a read waits in heldReads until the test answers it by its index, the
        // oldest at 0.
        m_pasteboard.holdReads = true;
        copyAndTick(QStringLiteral("older"));
        QCOMPARE(m_pasteboard.heldReads.size(), size_t(1));
        // The tick does not wait: nothing is recorded until the owner answers.
        QVERIFY(store->entries().isEmpty());

        const Entry mine{QUuid::createUuid(), QStringLiteral("mine")};
        if (copyBack) {
            store->copy(mine);
        } else {
            copyAndTick(QStringLiteral("newer"));
            // The newer read is answered first, while the older one keeps waiting at index 0.
            m_pasteboard.answer(1);
            QCOMPARE(texts(*store), QStringList({"newer"}));
        }
        // This answer has been overtaken, so its text must not enter the list at all, neither in
        // front nor further down.
        m_pasteboard.answer(0);
        QCOMPARE(texts(*store), QStringList({copyBack ? "mine" : "newer"}));
    }

    // There is no flush() here: destroying the store must by itself see that the last state
    // reaches the file.
    void quittingLeavesTheLastState()
    {
        auto store = makeStore();
        // Five different letters, b to f, make five entries and a last save of about a million
        // bytes. Each text has to stay within maximumTextBytes to be recorded at all.
        for (int i = 1; i <= 5; ++i)
            copyAndTick(QString(200000, QChar('a' + i)));
        const QList<Entry> last = store->entries();
        store.reset();
        const QJsonArray saved = QJsonDocument::fromJson(readFile()).array();
        QCOMPARE(saved.size(), last.size());
        QCOMPARE(saved.first().toObject().value("text").toString(), last.first().text);
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("several lines") << QStringLiteral("\n\n  first line\nsecond line  \n")
                                       << QStringLiteral("first line second line");
        // Each line break becomes one space and runs are not merged, so two breaks give two
        // spaces.
        QTest::newRow("inner blank lines") << QStringLiteral("a\n\nb") << QStringLiteral("a  b");
        QTest::newRow("single line") << QStringLiteral("plain") << QStringLiteral("plain");
        // CR LF counts as one break, so the two pairs between d and e give two spaces and not
        // four. The breaks at both ends are dropped.
        QTest::newRow("CR LF, CR and LF each one space")
            << QStringLiteral("\r\na\r\nb\rc\nd\r\n\r\ne\r\n") << QStringLiteral("a b c d  e");
        // The emoji takes the QChars at index 999 and 1000. A cut after 1000 would leave half of
        // the pair, so the text ends after the 999 letters and the ellipsis follows.
        const QString longText = QString(999, QLatin1Char('x')) + QStringLiteral("\U0001F600") + QStringLiteral("tail");
        QTest::newRow("cut before a surrogate pair")
            << longText << QString(999, QLatin1Char('x')) + QChar(0x2026);
    }
    void displayText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ClipboardStore::displayText(text), shown);
    }

    // A view gets both forms: the text as it was copied, to hand back to copy(), and the one-line
    // form to show.
    void modelRoles()
    {
        auto store = makeStore();
        const QString text = QStringLiteral(" two\nlines ");
        copyAndTick(text);
        const QModelIndex index = store->index(0);
        QCOMPARE(store->data(index, ClipboardStore::TextRole).toString(), text);
        QCOMPARE(store->data(index, ClipboardStore::DisplayTextRole).toString(), QStringLiteral("two lines"));
        // The same form of the id that copyBackFromTheView() passes in, so a view can return it
        // unchanged.
        QCOMPARE(store->data(index, ClipboardStore::IdRole).toString(),
                 store->entries().first().id.toString(QUuid::WithoutBraces).toUpper());
    }
};

// A QCoreApplication is enough, since the pasteboard is a fake and no window is shown.
QTEST_GUILESS_MAIN(TestClipboardStore)
#include "tst_clipboardstore.moc"
