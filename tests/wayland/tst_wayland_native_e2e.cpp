#include "PelloriProcess.h"
#include "WaylandSession.h"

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
        QVERIFY(m_pellori.start({"QT_QPA_PLATFORM", "PELLORI_WAYLAND=1", "PELLORI_DEBUG="}));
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

private:
    CompositorPointer m_pointer;
    PelloriProcess m_pellori;
};

QTEST_GUILESS_MAIN(TestWaylandNative)
#include "tst_wayland_native_e2e.moc"
