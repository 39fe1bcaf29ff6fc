// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/PelloriProcess.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <csignal>
#include <memory>
#include <vector>

namespace {

struct Entry
{
    QString id;
    QString text;
};

QList<Entry> history()
{
    QFile f(PelloriProcess::dataPath(QStringLiteral("clipboard.json")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<Entry> entries;
    for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).array())
        entries.append({v[QLatin1String("id")].toString(), v[QLatin1String("text")].toString()});
    return entries;
}

QStringList historyTexts()
{
    QStringList texts;
    for (const Entry &e : history())
        texts << e.text;
    return texts;
}

// The centre of the n-th (0-based) 26 high row of the clipboard page.
QPoint clipboardRow(int n) { return {Desktop::page.x() + 120, Desktop::page.y() + 26 * n + 13}; }

// The switch circle of the n-th 30 high row of the in-panel settings, whose four rows fill the page.
QPoint settingsSwitch(int n) { return {Desktop::page.x() + 8 + 6, Desktop::page.y() + 30 * n + 15}; }

} // namespace

class TestClipboardEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QDir(QFileInfo(PelloriProcess::configPath()).path()).removeRecursively();
        QDir(QFileInfo(PelloriProcess::dataPath(QStringLiteral("x"))).path()).removeRecursively();
    }

    void cleanup()
    {
        m_pellori.reset();
        m_owners.clear();
    }

    // Texts copied in another program reach the history, newest first, exactly as copied;
    // what was on the clipboard before the program started is not.
    void copiesAreRecorded()
    {
        copy("copied before the start");
        QTRY_COMPARE_WITH_TIMEOUT(Desktop::paste(), QByteArray("copied before the start"), 20000);
        start();
        const QStringList texts{"plain words", "  padded both sides ", "two\nlines", "Grüße ✓ 日本"};
        for (const QString &text : texts) {
            copy(text.toUtf8());
            QTRY_COMPARE_WITH_TIMEOUT(historyTexts().value(0), text, 20000);
        }
        QStringList newestFirst = texts;
        std::reverse(newestFirst.begin(), newestFirst.end());
        QCOMPARE(historyTexts(), newestFirst);
    }

    // A password manager's copy is neither read nor recorded; the next ordinary copy is.
    void secretCopyIsNeverRecorded()
    {
        start();
        copy("before the secret");
        QTRY_COMPARE_WITH_TIMEOUT(historyTexts(), QStringList{"before the secret"}, 20000);

        QProcess owner;
        owner.start(QStringLiteral(CLIPBOARD_OWNER), {"--secret", "hunter2"});
        QVERIFY(owner.waitForStarted(5000));
        QByteArray said;
        // The owner says when someone asks for its formats: the poll has looked at the secret.
        QTRY_VERIFY_WITH_TIMEOUT((said += owner.readAllStandardOutput(), said.contains("ready\ntargets")), 20000);

        copy("after the secret");
        QTRY_COMPARE_WITH_TIMEOUT(historyTexts().value(0), QStringLiteral("after the secret"), 20000);
        QCOMPARE(historyTexts(), (QStringList{"after the secret", "before the secret"}));
        said += owner.readAllStandardOutput();
        QVERIFY2(!said.contains("data text/plain"), said.constData());
        QFile file(PelloriProcess::dataPath(QStringLiteral("clipboard.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("hunter2"));
    }

    // Clicking the second row of the open page puts its text back and moves it, same id, to the top.
    void clickingARowCopiesItBack()
    {
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "clipboard"})");
        start();
        for (const QByteArray text : {"alpha", "beta with a longer line of text", "gamma"}) {
            copy(text);
            QTRY_COMPARE_WITH_TIMEOUT(historyTexts().value(0), QString::fromUtf8(text), 20000);
        }
        const QList<Entry> before = history();
        QCOMPARE(before.size(), 3);

        STEP(m_pellori->hoverOpenReported());
        QCOMPARE(m_pellori->lastOpenedModule(), QByteArray("clipboard"));
        QVERIFY(Desktop::glide(clipboardRow(1)));
        Desktop::keepShot(QStringLiteral("clipboard-page"), Desktop::openPanel);
        Desktop::click();

        QTRY_COMPARE_WITH_TIMEOUT(Desktop::paste(), QByteArray("beta with a longer line of text"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(historyTexts(),
                                  (QStringList{"beta with a longer line of text", "gamma", "alpha"}), 20000);
        QCOMPARE(history().at(0).id, before.at(1).id);
        QCOMPARE(history().at(1).id, before.at(0).id);
        // A click inside the panel is not a click elsewhere: the panel stays open.
        QCOMPARE(m_pellori->panelFrame(), Desktop::openPanel);
        Desktop::keepShot(QStringLiteral("clipboard-page-after-click"), Desktop::openPanel);
    }

    // The clipboard switch in the panel's own settings stops the polling and starts it again.
    void switchingTheModeOffStopsRecording()
    {
        start();
        copy("while on");
        QTRY_COMPARE_WITH_TIMEOUT(historyTexts(), QStringList{"while on"}, 20000);

        STEP(m_pellori->hoverOpenReported());
        QVERIFY(Desktop::glide(Desktop::settingsButton));
        Desktop::click();
        QVERIFY(Desktop::glide(settingsSwitch(3)));
        Desktop::keepShot(QStringLiteral("settings-page"), Desktop::openPanel);
        Desktop::click();
        QTRY_VERIFY_WITH_TIMEOUT(!enabledModules().isEmpty() && !enabledModules().contains("clipboard"), 20000);
        QStringList left = enabledModules();
        left.sort();
        QCOMPARE(left, (QStringList{"files", "music", "tasks"}));

        copy("while off");
        QTRY_COMPARE_WITH_TIMEOUT(Desktop::paste(), QByteArray("while off"), 20000);
        // Several one-second polls would have recorded it by now.
        STEP(Desktop::holdsFor(3500, [] { return historyTexts() == QStringList{"while on"}; },
                               "a copy was recorded with the mode off"));

        // Back on, the polling resumes and finds what is on the clipboard now.
        Desktop::click();
        QTRY_VERIFY_WITH_TIMEOUT(enabledModules().contains("clipboard"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(historyTexts(), (QStringList{"while off", "while on"}), 20000);
    }

    // A terminate request ends the program as its Quit does, with the history on disk.
    void terminateRequestQuitsCleanly()
    {
        start();
        copy("the last copy");
        QTRY_COMPARE_WITH_TIMEOUT(historyTexts().value(0), QStringLiteral("the last copy"), 20000);
        QProcess &process = m_pellori->process();
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(historyTexts(), QStringList({"the last copy"}));
    }

    // A clipboard owner that never answers holds up nothing on the main loop, with the card open
    // on the tasks page (the composer has the keyboard) or closed: every ping a window manager
    // sends while owner after owner hangs is answered long before Qt's 5 s clipboard wait could end.
    void silentOwnersNeverHoldUpTheMainLoop_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("card open on the tasks page") << true;
        QTest::newRow("card closed") << false;
    }
    void silentOwnersNeverHoldUpTheMainLoop()
    {
        QFETCH(bool, open);
        start();
        // The tasks page with its two text fields exists from the first opening on.
        STEP(m_pellori->hoverOpenReported());
        QCOMPARE(m_pellori->lastOpenedModule(), QByteArray("tasks"));
        // The composer has the keyboard and keeps the card open; Escape closes it.
        if (!open) {
            QVERIFY(Desktop::key(QStringLiteral("Escape")));
            STEP(m_pellori->waitClosed());
        }
        const Desktop::WindowId panel = m_pellori->panel().id;
        QVERIFY(panel);

        double slowest = 0;
        for (int i = 0; i < 3; ++i) {
            QProcess *owner = hungOwner(QByteArray("never given ") + QByteArray::number(i));
            QVERIFY(owner);
            // Someone asked it and now waits: the program's poll, or a read on its main loop.
            QVERIFY(says(owner, "targets"));
            QElapsedTimer pinging;
            pinging.start();
            while (pinging.elapsed() < 1500) {
                const double ms = Desktop::ping(panel, 20000);
                QVERIFY2(ms >= 0, "a ping went unanswered");
                QVERIFY2(ms < 4000, qPrintable(QStringLiteral("a ping took %1 ms").arg(ms)));
                slowest = std::max(slowest, ms);
                QTest::qWait(20);
            }
        }
        QCOMPARE(m_pellori->panelFrame(), open ? Desktop::openPanel : Desktop::closedPanel);
        qInfo("slowest answer to a ping while owners hung: %.2f ms", slowest);
    }

    // Quitting abandons the reads that wait for silent owners: the program ends at once, with
    // its last save written whole.
    void terminateWithSilentOwnersQuitsAtOnce_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminateWithSilentOwnersQuitsAtOnce()
    {
        QFETCH(int, signal);
        start();
        copy("the last copy");
        QTRY_COMPARE_WITH_TIMEOUT(historyTexts().value(0), QStringLiteral("the last copy"), 20000);
        for (int i = 0; i < 6; ++i) {
            QProcess *owner = hungOwner(QByteArray("silent ") + QByteArray::number(i));
            QVERIFY(owner);
            // The reads wait four at a time; the others queue behind them.
            if (i < 4)
                QVERIFY(says(owner, "targets"));
        }
        QProcess &process = m_pellori->process();
        QElapsedTimer quitting;
        quitting.start();
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        QVERIFY(process.waitForFinished(20000));
        qInfo("exit %lld ms after %s with six silent owners", quitting.elapsed(), QTest::currentDataTag());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(historyTexts(), QStringList({"the last copy"}));
        QVERIFY(QJsonDocument::fromJson(readAll(PelloriProcess::dataPath(QStringLiteral("clipboard.json")))).isArray());
        if (QFile::exists(PelloriProcess::configPath()))
            QVERIFY(QJsonDocument::fromJson(readAll(PelloriProcess::configPath())).isObject());
    }

    // Ctrl+V in the composer still pastes what another program copied.
    void pasteIntoTheComposer()
    {
        start();
        copy("pasted from elsewhere");
        QTRY_COMPARE_WITH_TIMEOUT(historyTexts().value(0), QStringLiteral("pasted from elsewhere"), 20000);
        STEP(m_pellori->hoverOpenReported());
        QCOMPARE(m_pellori->lastOpenedModule(), QByteArray("tasks"));
        QVERIFY(Desktop::key(QStringLiteral("ctrl+v")));
        QVERIFY(Desktop::key(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(todoTitles(), QStringList({"pasted from elsewhere"}), 20000);
    }

private:
    static QStringList todoTitles()
    {
        QStringList titles;
        for (const QJsonValue &todo : QJsonDocument::fromJson(readAll(PelloriProcess::dataPath("todos.json"))).array())
            titles << todo.toObject().value("title").toString();
        return titles;
    }
    // An owner that takes the clipboard and stops answering when first asked.
    QProcess *hungOwner(const QByteArray &text)
    {
        auto owner = std::make_unique<QProcess>();
        owner->start(QStringLiteral(CLIPBOARD_OWNER), {"--hang", QString::fromUtf8(text)});
        if (!owner->waitForStarted(10000) || !says(owner.get(), "ready"))
            return nullptr;
        m_owners.push_back(std::move(owner));
        return m_owners.back().get();
    }
    // Waits for a line on the owner's output; reads nothing past it.
    static bool says(QProcess *owner, const QByteArray &line)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000) {
            if (owner->canReadLine()) {
                if (owner->readLine().trimmed() == line)
                    return true;
                continue;
            }
            owner->waitForReadyRead(100);
        }
        return false;
    }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void start()
    {
        m_pellori = std::make_unique<PelloriProcess>();
        // A test before may have left the hand on the strip.
        Desktop::warp(Desktop::farAway);
        QVERIFY(m_pellori->launch({"PELLORI_DEBUG=1"}));
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori->errorOutput().contains("started notch="), 20000);
    }

    void copy(const QByteArray &text)
    {
        auto owner = Desktop::copy(text);
        QVERIFY(owner);
        m_owners.push_back(std::move(owner));
    }

    static QStringList enabledModules()
    {
        QStringList modules;
        for (const QJsonValue &v : PelloriProcess::readObject(PelloriProcess::configPath())[QLatin1String("enabledModules")].toArray())
            modules << v.toString();
        return modules;
    }

    std::unique_ptr<PelloriProcess> m_pellori;
    std::vector<std::unique_ptr<QProcess>> m_owners;
};

QTEST_GUILESS_MAIN(TestClipboardEndToEnd)
#include "tst_clipboard_e2e.moc"
