#include "WaylandSession.h"

#include <QJsonArray>

namespace {

// Types through the compositor's virtual keyboard, as a hand on a keyboard would.
bool type(const QStringList &arguments)
{
    QProcess wtype;
    wtype.start(QStringLiteral("wtype"), arguments);
    return wtype.waitForFinished(10000) && wtype.exitStatus() == QProcess::NormalExit && wtype.exitCode() == 0;
}

QStringList storedTasks()
{
    QFile file(PelloriProcess::dataPath(QStringLiteral("todos.json")));
    QStringList titles;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QJsonValue &todo : QJsonDocument::fromJson(file.readAll()).array())
            titles << todo.toObject().value("title").toString();
    }
    return titles;
}

// The composer's line on the open card, left of the timer column.
const QPoint kComposer(Desktop::openPanel.left() + 224, 60);

} // namespace

// Pellori on Qt's Wayland plugin (PELLORI_WAYLAND=1), its panel a layer surface of the compositor.
class TestWaylandNative : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"), "runs in the isolated Wayland session");
        QVERIFY(m_pointer.start());
        QVERIFY(m_pointer.moveTo(756, 500));
        // A keyboard on the seat for the whole run: the headless compositor has none of its own.
        m_keyboard.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("600000"), QStringLiteral("-k"),
                                                    QStringLiteral("F24")});
        QVERIFY(m_keyboard.waitForStarted(10000));
        QVERIFY(m_pellori.launch({"QT_QPA_PLATFORM", "PELLORI_WAYLAND=1", "PELLORI_DEBUG="}));
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.errorOutput().contains("started notch="), 20000);
    }

    // No window the compositor places: the strip under the pointer at the top centre is the
    // layer surface, and resting there opens the card.
    void stripIsALayerSurfaceAtTheTopCentre()
    {
        QVERIFY(hoverStrip(m_pointer, m_pellori));
        QVERIFY(m_pellori.errorOutput().contains("open module=tasks"));
        QCOMPARE(m_pellori.process().state(), QProcess::Running);
        const qint64 pid = m_pellori.process().processId();
        for (const auto &[viewPid, shell] : swayViews())
            QVERIFY2(viewPid != pid, qPrintable("Pellori has a managed " + shell + " window"));
    }

    // The open card takes the keyboard as on X11: the composer has it once the card is open, and
    // a click into the card keeps it there.
    void openCardTakesTyping()
    {
        QVERIFY(m_pointer.moveTo(kComposer.x(), kComposer.y()));
        // Keys typed before the compositor has moved the keyboard are lost: type until one lands.
        QTRY_VERIFY_WITH_TIMEOUT(type({QStringLiteral("Buy milk"), QStringLiteral("-k"), QStringLiteral("Return")}) &&
                                     storedTasks().contains(QStringLiteral("Buy milk")),
                                 20000);
        QVERIFY(m_pointer.click());
        QTRY_VERIFY_WITH_TIMEOUT(type({QStringLiteral("Call home"), QStringLiteral("-k"), QStringLiteral("Return")}) &&
                                     storedTasks().contains(QStringLiteral("Call home")),
                                 20000);
    }

    // Escape, with the keyboard on the open card, closes it: resting on the strip opens it anew,
    // which an open card would not do.
    void escapeCloses()
    {
        const qsizetype opened = m_pellori.errorOutput().count("open module=");
        QVERIFY(type({QStringLiteral("-k"), QStringLiteral("Escape")}));
        QVERIFY(hoverStrip(m_pointer, m_pellori));
        QCOMPARE(m_pellori.errorOutput().count("open module="), opened + 1);
    }

    void cleanupTestCase()
    {
        m_keyboard.kill();
        m_keyboard.waitForFinished(5000);
    }

private:
    QProcess m_keyboard;
    CompositorPointer m_pointer;
    PelloriProcess m_pellori;
};

QTEST_GUILESS_MAIN(TestWaylandNative)
#include "tst_wayland_native_e2e.moc"
