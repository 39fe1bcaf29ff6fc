// The X11 pasteboard against a real X server, with other processes owning the clipboard.
#include "support/ManualClock.h"
#include "clipboard/ClipboardStore.h"
#include "platform/linux/LinuxPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestLinuxPasteboard : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock;
    std::unique_ptr<LinuxPasteboard> m_pasteboard;
    std::unique_ptr<ClipboardStore> m_store;
    std::vector<std::unique_ptr<QProcess>> m_owners;

    // Starts another client that owns a selection and waits until this process has seen it.
    QProcess *own(const QString &program, const QStringList &args, const QByteArray &input = {})
    {
        auto process = std::make_unique<QProcess>();
        process->start(program, args);
        if (!process->waitForStarted(5000))
            return nullptr;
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
    void tick() { m_clock.advance(1.0); }

private slots:
    void init()
    {
        m_pasteboard = std::make_unique<LinuxPasteboard>();
        m_store = std::make_unique<ClipboardStore>(*m_pasteboard, m_clock,
                                                   m_dir.filePath(QStringLiteral("clipboard.json")));
        m_store->start(1.0);
    }
    void cleanup()
    {
        // Each owner still running owns its selection; wait for the news of its exit so that it
        // cannot reach the next test.
        for (auto &p : m_owners) {
            if (p->state() == QProcess::NotRunning)
                continue;
            QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
            p->kill();
            p->waitForFinished(5000);
            QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 10000);
        }
        m_owners.clear();
        m_store.reset();
        m_pasteboard.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("clipboard.json")));
    }

    void copyInAnotherClientIsRecorded()
    {
        const QString text = QStringLiteral("h\u00E9llo w\u00F6rld\nsecond line \u2713");
        const qint64 before = m_pasteboard->changeCount();
        QVERIFY(xclipOwns(text.toUtf8()));
        QTRY_VERIFY_WITH_TIMEOUT(m_pasteboard->changeCount() != before, 10000);

        QVERIFY(m_pasteboard->types().contains(QStringLiteral("text/plain")));
        QCOMPARE(m_pasteboard->string(), std::optional<QString>(text));
        tick();
        QCOMPARE(texts(), QStringList({text}));
    }

    void privateContent_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("reportedType");  // empty: ordinary text
        QTest::newRow("ordinary text") << QStringList() << QString();
        QTest::newRow("password-manager hint")
            << QStringList{"--secret"} << QStringLiteral("org.nspasteboard.ConcealedType");
        QTest::newRow("hint in capitals") << QStringList{"--hint", "Secret"} << QStringLiteral("org.nspasteboard.ConcealedType");
        QTest::newRow("hint with a line feed and blanks")
            << QStringList{"--hint", " secret\n"} << QStringLiteral("org.nspasteboard.ConcealedType");
        QTest::newRow("hint that is not the mark") << QStringList{"--hint", "secretive"} << QString();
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

        const QStringList types = m_pasteboard->types();
        QVERIFY2(types.contains(QStringLiteral("text/plain")), qPrintable(types.join(' ')));
        if (reportedType.isEmpty()) {
            for (const QString &type : ClipboardStore::privateTypes)
                QVERIFY(!types.contains(type));
        } else {
            QVERIFY2(types.contains(reportedType), qPrintable(types.join(' ')));
        }
        tick();
        QCOMPARE(m_store->count(), reportedType.isEmpty() ? 1 : 0);
    }

    void primarySelectionIsNotThePasteboard()
    {
        QSignalSpy selection(QGuiApplication::clipboard(), &QClipboard::changed);
        const qint64 before = m_pasteboard->changeCount();
        QVERIFY(xclipOwns("selected with the mouse", QStringLiteral("primary")));
        QTRY_VERIFY_WITH_TIMEOUT(selection.contains(QVariantList{QVariant::fromValue(QClipboard::Selection)}), 10000);
        QCOMPARE(m_pasteboard->changeCount(), before);
        tick();
        QVERIFY(m_store->entries().isEmpty());
    }

    void copyBackIsReadableByAnotherClient()
    {
        const QString text = QStringLiteral("  line one\nline two \u00E9\n");
        const ClipboardStore::Entry entry{QUuid::createUuid(), text};
        m_store->copy(entry);

        QProcess reader;
        QSignalSpy finished(&reader, &QProcess::finished);
        reader.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
        // This process serves the request, so wait with its event loop running.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(reader.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()), text);

        // Our own write is not recorded a second time.
        tick();
        QCOMPARE(m_store->entries(), QList<ClipboardStore::Entry>({entry}));
    }

    void ownerThatExitsAddsNothing()
    {
        const qint64 before = m_pasteboard->changeCount();
        QProcess *owner = xclipOwns("kept");
        QVERIFY(owner);
        QTRY_VERIFY_WITH_TIMEOUT(m_pasteboard->changeCount() != before, 10000);
        tick();
        QCOMPARE(texts(), QStringList({"kept"}));

        const qint64 owned = m_pasteboard->changeCount();
        owner->kill();
        QTRY_VERIFY_WITH_TIMEOUT(m_pasteboard->changeCount() != owned, 10000);
        QVERIFY(m_pasteboard->types().isEmpty());
        QVERIFY(!m_pasteboard->string());
        tick();
        QCOMPARE(texts(), QStringList({"kept"}));
    }
};

QTEST_MAIN(TestLinuxPasteboard)
#include "tst_linuxpasteboard.moc"
