// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 pasteboard against a real X server, with other processes owning the clipboard.
#include "support/CountingPasteboard.h"
#include "support/ManualClock.h"
#include "clipboard/ClipboardStore.h"
#include "platform/linux/LinuxPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Tests the X11 pasteboard, and the store on top of it, with other processes owning the clipboard:
// xclip and the program named by CLIPBOARD_OWNER. A typical test starts an owner, waits for
// changeCount() to move, steps the clock and waits for the store's read to come back through the
// event loop. The store reads through a counting wrapper, which shows when started reads have
// finished, while readNow() asks the pasteboard directly. Pasteboard, wrapper and store are built
// in that order and released in reverse, after the owners have gone.
class TestLinuxPasteboard : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock;
    std::unique_ptr<LinuxPasteboard> m_pasteboard;
    std::unique_ptr<CountingPasteboard> m_counting;
    std::unique_ptr<ClipboardStore> m_store;
    // Keeps the processes running after own() returns. Because the vector holds pointers, the raw
    // ones handed to tests stay valid as it grows, until cleanup() clears it.
    std::vector<std::unique_ptr<QProcess>> m_owners;

    // Starts another client that owns a selection and waits until this process has seen it.
    QProcess *own(const QString &program, const QStringList &args, const QByteArray &input = {})
    {
        auto process = std::make_unique<QProcess>();
        process->start(program, args);
        // This shows that the program runs, not that it owns the selection yet. Tests learn of
        // that from a change of changeCount().
        if (!process->waitForStarted(5000))
            return nullptr;
        // Null means no input, and standard input then stays open so that a test can write to it
        // later. Given text is followed by closing the channel, as xclip reads up to the end of
        // its input.
        if (!input.isNull()) {
            process->write(input);
            process->closeWriteChannel();
        }
        m_owners.push_back(std::move(process));
        return m_owners.back().get();
    }
    // xclip in the foreground, so that it stays ours to kill.
    QProcess *xclipOwns(const QByteArray &text, const QString &selection = QStringLiteral("clipboard"))
    {
        return own(QStringLiteral("xclip"), {"-quiet", "-selection", selection}, text);
    }
    QStringList texts() const
    {
        QStringList list;
        for (const auto &e : m_store->entries())
            list.append(e.text);
        return list;
    }
    // The same step as the value given to start(), enough for a scheduled look to come due.
    void tick() { m_clock.advance(1.0); }
    // A tick, and the read it started (if any) back on this thread.
    bool tickAndSettle()
    {
        tick();
        // Holds at once when the tick started no read, so it also serves tests that expect none.
        return QTest::qWaitFor([this] { return m_counting->finished == m_counting->started; }, 10000);
    }
    Pasteboard::Content readNow()
    {
        // The answer comes through a callback, so the event loop has to run until it is there. The
        // filter accepts any list of types, which lets tests see private content too.
        std::optional<Pasteboard::Content> content;
        m_pasteboard->read(
            ClipboardStore::maximumTextBytes, [](const QStringList &) { return true; },
            [&](Pasteboard::Content c) { content = std::move(c); });
        (void)QTest::qWaitFor([&] { return content.has_value(); }, 10000);
        // After a timeout the result has no types and no text.
        return content.value_or(Pasteboard::Content{});
    }
    // Waits until the process has written `line` on its standard output.
    static bool saysLine(QProcess *process, const QByteArray &line)
    {
        QByteArray said;
        return QTest::qWaitFor(
            [&] {
                // Output can arrive in pieces, so it is gathered before splitting: "tar" and then
                // "gets\n" still make the line "targets".
                said += process->readAllStandardOutput();
                return said.split('\n').contains(line);
            },
            10000);
    }
    bool changes(const std::function<void()> &action)
    {
        // Taken before the action, so a change that arrives while the action runs still counts.
        const qint64 before = m_pasteboard->changeCount();
        action();
        return QTest::qWaitFor([&] { return m_pasteboard->changeCount() != before; }, 10000);
    }

private slots:
    void init()
    {
        m_pasteboard = std::make_unique<LinuxPasteboard>();
        m_counting = std::make_unique<CountingPasteboard>(*m_pasteboard);
        m_store = std::make_unique<ClipboardStore>(*m_counting, m_clock,
                                                   m_dir.filePath(QStringLiteral("clipboard.json")));
        m_store->start(1.0);
    }
    void cleanup()
    {
        // Each owner still running owns its selection; wait for the news of its exit so that it
        // cannot reach the next test.
        for (auto &p : m_owners) {
            // An owner that has already exited sends no further news to wait for.
            if (p->state() == QProcess::NotRunning)
                continue;
            // The spy must exist before the kill, or the signal could be missed.
            QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
            p->kill();
            p->waitForFinished(5000);
            // This relies on the process still owning a selection. One that has lost it would give
            // no signal and the wait would run out, so a test that replaces an owner has to end
            // the old one itself.
            QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 10000);
        }
        m_owners.clear();
        m_store.reset();
        m_counting.reset();
        m_pasteboard.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("clipboard.json")));
    }

    void copyInAnotherClientIsRecorded()
    {
        // Letters of two and three bytes in UTF-8 and a line feed, so both decoding and line ends
        // are checked.
        const QString text = QStringLiteral("h\u00E9llo w\u00F6rld\nsecond line \u2713");
        const qint64 before = m_pasteboard->changeCount();
        // Nothing is looked at before the owner changes, and the change schedules the look.
        QVERIFY(!m_store->isPollScheduled());
        QVERIFY(xclipOwns(text.toUtf8()));
        QTRY_VERIFY_WITH_TIMEOUT(m_pasteboard->changeCount() != before, 10000);
        QVERIFY(m_store->isPollScheduled());

        // This read bypasses the store and leaves the clock alone; the store's own look comes with
        // the tick below.
        const Pasteboard::Content content = readNow();
        QVERIFY(content.types.contains(QStringLiteral("text/plain")));
        QCOMPARE(content.text, std::optional<QString>(text));
        tick();
        QTRY_COMPARE_WITH_TIMEOUT(texts(), QStringList({text}), 20000);
        // Once the look is done, nothing is scheduled until the owner changes again.
        QVERIFY(!m_store->isPollScheduled());
    }

    void privateContent_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("reportedType");  // empty: ordinary text
        QTest::newRow("ordinary text") << QStringList() << QString();
        // The hint is not a type the store knows. The pasteboard has to report it as one of the
        // private types.
        QTest::newRow("password-manager hint")
            << QStringList{"--secret"} << QStringLiteral("org.nspasteboard.ConcealedType");
        // The hint is compared without regard to case and, in the next row, without the blanks
        // around it.
        QTest::newRow("hint in capitals") << QStringList{"--hint", "Secret"} << QStringLiteral("org.nspasteboard.ConcealedType");
        QTest::newRow("hint with a line feed and blanks")
            << QStringList{"--hint", " secret\n"} << QStringLiteral("org.nspasteboard.ConcealedType");
        // The whole value has to match; beginning with "secret" is not enough.
        QTest::newRow("hint that is not the mark") << QStringList{"--hint", "secretive"} << QString();
        // A private type that the owner offers itself is passed on under its own name.
        QTest::newRow("transient type offered")
            << QStringList{"--format", "org.nspasteboard.TransientType"}
            << QStringLiteral("org.nspasteboard.TransientType");
        QTest::newRow("password manager's own type")
            << QStringList{"--format", "com.agilebits.onepassword"} << QStringLiteral("com.agilebits.onepassword");
    }
    void privateContent()
    {
        QFETCH(QStringList, flags);
        QFETCH(QString, reportedType);
        const qint64 before = m_pasteboard->changeCount();
        QProcess *owner = own(QStringLiteral(CLIPBOARD_OWNER), flags + QStringList{"hunter2"});
        QVERIFY(owner);
        QTRY_VERIFY_WITH_TIMEOUT(m_pasteboard->changeCount() != before, 10000);

        // Plain text is offered in every row, so what keeps an entry out is the private type
        // beside it, not a lack of text.
        const QStringList types = readNow().types;
        QVERIFY2(types.contains(QStringLiteral("text/plain")), qPrintable(types.join(' ')));
        if (reportedType.isEmpty()) {
            for (const QString &type : ClipboardStore::privateTypes)
                QVERIFY(!types.contains(type));
        } else {
            QVERIFY2(types.contains(reportedType), qPrintable(types.join(' ')));
        }
        // A count of 0 means something only after the read has come back, hence the wait before
        // it.
        QVERIFY(tickAndSettle());
        QCOMPARE(m_store->count(), reportedType.isEmpty() ? 1 : 0);
    }

    void primarySelectionIsNotThePasteboard()
    {
        QSignalSpy selection(QGuiApplication::clipboard(), &QClipboard::changed);
        const qint64 before = m_pasteboard->changeCount();
        QVERIFY(xclipOwns("selected with the mouse", QStringLiteral("primary")));
        // First make sure that news of the primary selection has arrived. Without that, an
        // unchanged count would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(selection.contains(QVariantList{QVariant::fromValue(QClipboard::Selection)}), 10000);
        QCOMPARE(m_pasteboard->changeCount(), before);
        QVERIFY(!m_store->isPollScheduled());
        tick();
        QVERIFY(m_store->entries().isEmpty());
    }

    void copyBackIsReadableByAnotherClient()
    {
        const QString text = QStringLiteral("  line one\nline two \u00E9\n");
        const ClipboardStore::Entry entry{QUuid::createUuid(), text};
        // The entry is not in the history yet: copy() both puts its text on the clipboard and
        // records it, as the last check shows.
        m_store->copy(entry);

        QProcess reader;
        QSignalSpy finished(&reader, &QProcess::finished);
        reader.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
        // This process serves the request, so wait with its event loop running.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(reader.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()), text);

        // Our own write is not recorded a second time.
        QVERIFY(tickAndSettle());
        // The store knows its own change and does not even start a read for it.
        QCOMPARE(m_counting->started, 0);
        QCOMPARE(m_store->entries(), QList<ClipboardStore::Entry>({entry}));
    }

    void ownerThatExitsAddsNothing()
    {
        const qint64 before = m_pasteboard->changeCount();
        QProcess *owner = xclipOwns("kept");
        QVERIFY(owner);
        QTRY_VERIFY_WITH_TIMEOUT(m_pasteboard->changeCount() != before, 10000);
        tick();
        QTRY_COMPARE_WITH_TIMEOUT(texts(), QStringList({"kept"}), 20000);

        // A new starting point, because losing the owner counts as a change of its own.
        const qint64 owned = m_pasteboard->changeCount();
        owner->kill();
        QTRY_VERIFY_WITH_TIMEOUT(m_pasteboard->changeCount() != owned, 10000);
        const Pasteboard::Content content = readNow();
        QVERIFY(content.types.isEmpty());
        QVERIFY(!content.text);
        // The store looks at the empty clipboard, and the history must neither grow nor lose
        // "kept".
        QVERIFY(tickAndSettle());
        QCOMPARE(texts(), QStringList({"kept"}));
    }

    // The owner is asked while this process's main loop runs on, and the read waits for it.
    void ownerThatAnswersLateIsStillRecorded()
    {
        QProcess *owner = nullptr;
        QVERIFY(changes([&] { owner = own(QStringLiteral(CLIPBOARD_OWNER), {"--hang", "slow to answer"}); }));
        tick();
        // The line shows that the request has reached the owner, so the next check really looks at
        // the history while the read is pending.
        QVERIFY(saysLine(owner, "targets"));
        QVERIFY(m_store->entries().isEmpty());
        // Standard input is still open because own() was given no input. This line lets the
        // held-back answer go.
        owner->write("answer\n");
        QTRY_COMPARE_WITH_TIMEOUT(texts(), QStringList({"slow to answer"}), 10000);
    }

    // An owner that never answers costs its own copy, nothing more: the next one is recorded
    // while the first read still waits.
    void ownerThatNeverAnswersCostsOnlyItsCopy()
    {
        QProcess *owner = nullptr;
        QVERIFY(changes([&] { owner = own(QStringLiteral(CLIPBOARD_OWNER), {"--hang", "never given"}); }));
        tick();
        QVERIFY(saysLine(owner, "targets"));

        QVERIFY(changes([&] { QVERIFY(xclipOwns("given")); }));
        tick();
        QTRY_COMPARE_WITH_TIMEOUT(texts(), QStringList({"given"}), 10000);
        // It owns nothing any more: its end changes nothing for the next test.
        owner->kill();
        // Once it is no longer running, cleanup() skips it instead of waiting for a signal that
        // would not come.
        owner->waitForFinished(5000);
    }

    void textsAboveOneMebibyteAreNotRecorded_data()
    {
        QTest::addColumn<bool>("xclip");  // else a Qt client, which announces the size
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<bool>("recorded");
        // The limit is inclusive: 1 << 20 is 1,048,576 bytes, and exactly that many are still
        // recorded.
        QTest::newRow("1 MiB of ASCII") << false << QStringLiteral("x") << (1 << 20) << true;
        // The + binds tighter than the streaming <<, so this column receives 1,048,577.
        QTest::newRow("1 MiB and a byte") << false << QStringLiteral("x") << (1 << 20) + 1 << false;
        // The limit counts UTF-8 bytes, not characters: 524,288 letters of two bytes make exactly
        // 1 MiB, and one more letter makes 1,048,578 bytes.
        QTest::newRow("1 MiB of two-byte letters") << false << QStringLiteral("\u00E9") << (1 << 19) << true;
        QTest::newRow("one more two-byte letter") << false << QStringLiteral("\u00E9") << (1 << 19) + 1 << false;
        // xclip says nothing of the size up front, and gives up its selection if a transfer is cut.
        QTest::newRow("xclip, 1 MiB") << true << QStringLiteral("y") << (1 << 20) << true;
        QTest::newRow("xclip, 3 MiB") << true << QStringLiteral("y") << (3 << 20) << false;
    }
    void textsAboveOneMebibyteAreNotRecorded()
    {
        QFETCH(bool, xclip);
        QFETCH(QString, unit);
        QFETCH(int, repeat);
        QFETCH(bool, recorded);
        const QString text = unit.repeated(repeat);
        QVERIFY(changes([&] {
            // xclip gets the text through its input. The other client gets the unit and a count
            // and builds the text itself, as a megabyte would be too long for a command-line
            // argument on Linux.
            QVERIFY(xclip ? xclipOwns(text.toUtf8())
                          : own(QStringLiteral(CLIPBOARD_OWNER), {"--repeat", QString::number(repeat), unit}));
        }));
        // Taken after the owner's change and before the store reads, so a selection lost through
        // the read would show as a different count.
        const qint64 owned = m_pasteboard->changeCount();
        QVERIFY(tickAndSettle());
        QCOMPARE(m_store->count(), recorded ? 1 : 0);
        if (recorded)
            QCOMPARE(m_store->entries().first().text, text);

        // The copy itself is left to its owner, which still hands it out whole.
        QCOMPARE(m_pasteboard->changeCount(), owned);
        QProcess reader;
        reader.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
        // A blocking wait is fine here because another process serves the text. In
        // copyBackIsReadableByAnotherClient() this process does, and its event loop has to keep
        // running.
        QVERIFY(reader.waitForFinished(30000));
        // Both sides are sizes in bytes, so two-byte letters count double.
        QCOMPARE(reader.readAllStandardOutput().size(), text.toUtf8().size());
    }
};

// The tests need a GUI application object, since QGuiApplication::clipboard() and its connection
// to the X server depend on it.
QTEST_MAIN(TestLinuxPasteboard)
#include "tst_linuxpasteboard.moc"
