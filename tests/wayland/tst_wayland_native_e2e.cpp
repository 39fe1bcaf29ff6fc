// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaylandSession.h"

#include <QJsonArray>

namespace {

QStringList storedTitles(const QString &file, const char *key)
{
    QFile f(PelloriProcess::dataPath(file));
    QStringList titles;
    if (f.open(QIODevice::ReadOnly)) {
        for (const QJsonValue &value : QJsonDocument::fromJson(f.readAll()).array())
            titles << value.toObject().value(QLatin1String(key)).toString();
    }
    return titles;
}

QStringList storedTasks() { return storedTitles(QStringLiteral("todos.json"), "title"); }
QStringList history() { return storedTitles(QStringLiteral("clipboard.json"), "text"); }

bool finished(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The composer's line on the open card, left of the timer column.
const QPoint kComposer(Desktop::openPanel.left() + 224, 60);
// Over the maximised terminal, well below the card.
const QPoint kTerminal(756, 700);

} // namespace

// Pellori started as a session starts it in a Wayland session whose compositor has the layer
// shell: natively on Qt's Wayland plugin, its panel a layer surface. Run under sway (layer shell
// version 4) and KWin (version 3).
class TestWaylandNative : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"), "runs in the isolated Wayland session");
        QVERIFY(m_pointer.start());
        QVERIFY(m_pointer.moveTo(kTerminal.x(), kTerminal.y()));
        if (!underKWin()) {
            // A keyboard on the seat for the whole run: the headless compositor has none of its own.
            m_keyboard.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("600000"),
                                                        QStringLiteral("-k"), QStringLiteral("F24")});
            QVERIFY(m_keyboard.waitForStarted(10000));
        }
        // A native window under the card, where clicks elsewhere land.
        m_terminal.setProcessChannelMode(QProcess::MergedChannels);
        if (underKWin())
            m_terminal.start(QStringLiteral(NATIVE_WINDOW), {});
        else
            m_terminal.start(QStringLiteral("foot"), {QStringLiteral("--maximized"), QStringLiteral("sleep"),
                                                      QStringLiteral("600")});
        QVERIFY(m_terminal.waitForStarted(10000));
        if (underKWin()) {
            QByteArray said;
            QTRY_VERIFY2_WITH_TIMEOUT((said += m_terminal.readAll()).contains("shown"), said.constData(), 20000);
        }
        QVERIFY(m_pellori.launch({"QT_QPA_PLATFORM", "PELLORI_WAYLAND", "PELLORI_DEBUG="}));
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.errorOutput().contains("started notch="), 20000);
    }

    // No window the compositor places: the strip under the pointer at the top centre is the
    // layer surface, and resting there opens the card.
    void stripIsALayerSurfaceAtTheTopCentre()
    {
        QVERIFY(hoverStrip(m_pointer, m_pellori));
        QVERIFY(m_pellori.errorOutput().contains("open module=tasks"));
        QCOMPARE(m_pellori.process().state(), QProcess::Running);
        if (!underKWin()) {
            const qint64 pid = m_pellori.process().processId();
            for (const auto &[viewPid, shell] : swayViews())
                QVERIFY2(viewPid != pid, qPrintable("Pellori has a managed " + shell + " window"));
        }
    }

    // The card stays open while the pointer is within 6 points of it and closes beyond that: the
    // surface reaches a little past the card, so the slack is measured by motion, not taken to
    // end where the card does.
    void slackAroundTheCard_data()
    {
        QTest::addColumn<QPoint>("rest");
        QTest::addColumn<QPoint>("wiggle");
        QTest::addColumn<bool>("closes");
        const QRect card = Desktop::openPanel;
        const QPoint alongBottom(1, 0);
        const QPoint alongSide(0, 1);
        QTest::newRow("4 below") << QPoint(card.center().x(), card.bottom() + 1 + 4) << alongBottom << false;
        QTest::newRow("4 right") << QPoint(card.right() + 1 + 4, 100) << alongSide << false;
        QTest::newRow("4 left") << QPoint(card.left() - 1 - 4, 100) << alongSide << false;
        QTest::newRow("7 below") << QPoint(card.center().x(), card.bottom() + 1 + 7) << alongBottom << true;
        QTest::newRow("7 right") << QPoint(card.right() + 1 + 7, 100) << alongSide << true;
        QTest::newRow("30 below") << QPoint(card.center().x(), card.bottom() + 1 + 30) << alongBottom << true;
    }
    void slackAroundTheCard()
    {
        QFETCH(QPoint, rest);
        QFETCH(QPoint, wiggle);
        QFETCH(bool, closes);
        QVERIFY(closed());
        QVERIFY(hoverStrip(m_pointer, m_pellori));
        const int before = closings(m_pellori);
        QVERIFY(restOn(m_pointer, m_pellori, QPoint(Desktop::openPanel.center().x(), 150)));
        QVERIFY(restOn(m_pointer, m_pellori, rest, wiggle));
        if (closes) {
            QTRY_COMPARE_WITH_TIMEOUT(closings(m_pellori), before + 1, 20000);
            return;
        }
        // A close scheduled by the first point would have come while the hand rested there.
        QVERIFY(restOn(m_pointer, m_pellori, rest, wiggle));
        QCOMPARE(closings(m_pellori), before);
        QVERIFY(m_pointer.moveTo(Desktop::openPanel.center().x(), Desktop::openPanel.bottom() + 60));
        QTRY_COMPARE_WITH_TIMEOUT(closings(m_pellori), before + 1, 20000);
    }

    // A click into the composer gives it the keyboard; what is typed there is a to-do.
    void clickedComposerTakesTyping()
    {
        QVERIFY(hoverStrip(m_pointer, m_pellori));
        QVERIFY(restOn(m_pointer, m_pellori, kComposer));
        QVERIFY(m_pointer.click());
        // Keys typed before the compositor has moved the keyboard are lost: type until one lands.
        QTRY_VERIFY_WITH_TIMEOUT(m_pointer.type(QStringLiteral("Buy milk")) && m_pointer.key(QStringLiteral("Return")) &&
                                     storedTasks().contains(QStringLiteral("Buy milk")),
                                 20000);
    }

    // Escape, with the keyboard on the open card, closes it.
    void escapeCloses()
    {
        const int before = closings(m_pellori);
        QTRY_VERIFY_WITH_TIMEOUT(m_pointer.key(QStringLiteral("Escape")) && closings(m_pellori) == before + 1, 20000);
    }

    // A click in another program's window closes the open card.
    void clickElsewhereClosesTheOpenCard()
    {
        QVERIFY(hoverStrip(m_pointer, m_pellori));
        const int before = closings(m_pellori);
        // Straight down onto the window below and a click there, before the leaving closes it.
        QVERIFY(m_pointer.moveTo(Desktop::openPanel.center().x(), Desktop::openPanel.bottom() + 40));
        QVERIFY(m_pointer.click());
        QTRY_COMPARE_WITH_TIMEOUT(closings(m_pellori), before + 1, 20000);
    }

    // And so does the card a click into the composer pinned.
    void clickElsewhereClosesThePinnedCard()
    {
        if (!underKWin())
            QSKIP("sway 1.7 keeps the keyboard on a layer surface across clicks in other windows and tells it nothing");
        QVERIFY(hoverStrip(m_pointer, m_pellori));
        QVERIFY(restOn(m_pointer, m_pellori, kComposer));
        const qsizetype pins = m_pellori.errorOutput().count("\npinned\n");
        QVERIFY(m_pointer.click());
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.errorOutput().count("\npinned\n") > pins, 20000);
        // The field takes the focus at the press, the keyboard comes with the next frame drawn:
        // a click elsewhere before that would meet a card that never had it.
        QTRY_VERIFY_WITH_TIMEOUT(m_pointer.type(QStringLiteral("Pin")) && m_pointer.key(QStringLiteral("Return")) &&
                                     storedTasks().contains(QStringLiteral("Pin")),
                                 20000);
        const int before = closings(m_pellori);
        QVERIFY(m_pointer.moveTo(kTerminal.x(), kTerminal.y()));
        QVERIFY(m_pointer.click());
        QTRY_COMPARE_WITH_TIMEOUT(closings(m_pellori), before + 1, 20000);
    }

    // Copies in native programs reach the history whichever window has the keyboard; a password
    // manager's copy does not.
    void nativeCopiesAreRecorded()
    {
        QVERIFY(m_pointer.moveTo(kTerminal.x(), kTerminal.y()));
        QProcess copy;
        QVERIFY(finished(copy, QStringLiteral("wl-copy"), {QStringLiteral("copied natively")}));
        QTRY_COMPARE_WITH_TIMEOUT(history().value(0), QStringLiteral("copied natively"), 20000);

        QProcess secret;
        secret.start(QStringLiteral(CLIPBOARD_OFFER),
                     {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("hunter2"),
                      QStringLiteral("x-kde-passwordManagerHint"), QStringLiteral("secret")});
        QVERIFY(secret.waitForReadyRead(10000) && secret.readLine().trimmed() == "ready");
        QProcess paste;
        QVERIFY(finished(paste, QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}));
        QCOMPARE(paste.readAllStandardOutput(), QByteArray("hunter2"));

        QVERIFY(finished(copy, QStringLiteral("wl-copy"), {QStringLiteral("after the secret")}));
        QTRY_COMPARE_WITH_TIMEOUT(history().value(0), QStringLiteral("after the secret"), 20000);
        QCOMPARE(history(), (QStringList{"after the secret", "copied natively"}));
        secret.kill();
        secret.waitForFinished(5000);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo("Pellori said:\n%s", m_pellori.errorOutput().constData());
    }

    // Ctrl+← from the tasks page is the clipboard page; a click on a row there copies its text
    // again, which native programs then paste.
    void clickedRowIsCopiedAgain()
    {
        QVERIFY(hoverStrip(m_pointer, m_pellori));
        QVERIFY(restOn(m_pointer, m_pellori, kComposer));
        QVERIFY(m_pointer.click());
        // The keyboard is on the card once a typed to-do lands.
        QTRY_VERIFY_WITH_TIMEOUT(m_pointer.type(QStringLiteral("Call home")) && m_pointer.key(QStringLiteral("Return")) &&
                                     storedTasks().contains(QStringLiteral("Call home")),
                                 20000);
        QVERIFY(m_pointer.key(QStringLiteral("ctrl+Left")));
        QTRY_COMPARE_WITH_TIMEOUT(PelloriProcess::lastModule(), QStringLiteral("clipboard"), 20000);
        QCOMPARE(history().value(1), QStringLiteral("copied natively"));
        QVERIFY(restOn(m_pointer, m_pellori, QPoint(Desktop::page.x() + 120, Desktop::page.y() + 26 + 13)));
        QVERIFY(m_pointer.click());
        QProcess paste;
        QTRY_VERIFY_WITH_TIMEOUT(finished(paste, QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}) &&
                                     paste.readAllStandardOutput() == "copied natively",
                                 20000);
    }

    // A terminate request, as at a log-out, ends it cleanly.
    void terminateEndsCleanly()
    {
        m_pellori.process().terminate();
        QVERIFY(m_pellori.process().waitForFinished(20000));
        QCOMPARE(m_pellori.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_pellori.process().exitCode(), 0);
    }

    void cleanupTestCase()
    {
        for (QProcess *process : {&m_keyboard, &m_terminal}) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

private:
    // Takes the hand away from an open card until it has closed.
    bool closed()
    {
        if (isOpen(m_pellori) && !m_pointer.moveTo(kTerminal.x(), kTerminal.y()))
            return false;
        return untilClosed(m_pellori);
    }

    QProcess m_keyboard;
    QProcess m_terminal;
    CompositorPointer m_pointer;
    PelloriProcess m_pellori;
};

QTEST_GUILESS_MAIN(TestWaylandNative)
#include "tst_wayland_native_e2e.moc"
