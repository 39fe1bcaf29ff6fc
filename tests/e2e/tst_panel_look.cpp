// What the panel shows of the desktop behind it, with no compositor and with one: over a root
// window of a known colour, only the strip and the card's own outline are drawn.
#include "desktop/PelloriProcess.h"

namespace {

const QColor kDesktop(0x30, 0x70, 0xb0);

bool setDesktopColour() { return QProcess::execute(QStringLiteral("xsetroot"), {"-solid", kDesktop.name()}) == 0; }

// The desktop's colour as the screen shows it far from the panel (a compositor paints the
// root itself, in a grey of its own when the root has no picture).
QColor desktopIn(const QImage &shot) { return QColor(shot.pixel(100, 600)); }

bool same(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

class TestPanelLook : public QObject
{
    Q_OBJECT

    // Started with its closed strip on screen, the pointer far below.
    static void startPellori(PelloriProcess &pellori)
    {
        Desktop::moveTo(QPoint(756, 600));
        QVERIFY(pellori.launch({QStringLiteral("PELLORI_DEBUG=")}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);
    }

    static void open(PelloriProcess &pellori)
    {
        Desktop::glide(QPoint(756, 12));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("open module="), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::openPanel, 20000);
        // Off the card's controls, still over it.
        Desktop::glide(QPoint(756, 140));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Desktop::isUsable());
        QVERIFY(setDesktopColour());
    }

    // Without a compositor the closed strip is a dark bar with its handle and nothing around
    // it; the open card shows the desktop at its rounded corners and where its shadow would fall.
    void withoutACompositorTheDesktopShowsAroundTheOutline()
    {
        PelloriProcess pellori;
        startPellori(pellori);
        if (QTest::currentTestFailed())
            return;
        // Drawn once: wait for the strip's dark pixels, not for a time.
        QTRY_VERIFY_WITH_TIMEOUT(QColor(Desktop::grab().pixel(700, 5)).lightness() < 20, 20000);
        QImage shot = Desktop::grab();
        Desktop::keepShot(QStringLiteral("closed-no-compositor"), QRect(440, 0, 632, 200));
        QCOMPARE(desktopIn(shot), kDesktop);
        const auto isDesktop = [&](QRgb pixel) { return same(pixel, desktopIn(shot)); };
        const QRect strip = Desktop::closedPanel;
        for (const QPoint p : {strip.topLeft() - QPoint(1, 0), strip.topRight() + QPoint(1, 0),
                               strip.bottomLeft() + QPoint(0, 1), QPoint(756, 100), QPoint(470, 5), QPoint(1040, 5)})
            QVERIFY2(isDesktop(shot.pixel(p)), qPrintable(QDebug::toString(p)));
        QVERIFY(QColor(shot.pixel(strip.topLeft())).lightness() < 20);
        QVERIFY(QColor(shot.pixel(strip.bottomRight())).lightness() < 20);
        // The handle, 3 above the bottom edge.
        QVERIFY(QColor(shot.pixel(756, 19)).lightness() > 30);

        open(pellori);
        QTRY_VERIFY_WITH_TIMEOUT(QColor(Desktop::grab().pixel(756, 160)).lightness() < 20, 20000);
        shot = Desktop::grab();
        Desktop::keepShot(QStringLiteral("open-no-compositor"), QRect(440, 0, 632, 200));
        const QRect card(476, 0, 560, 174);
        QCOMPARE(QColor(shot.pixel(756, 100)), QColor(Qt::black));
        // The corners' outside and the whole band below the card: the desktop.
        for (const QPoint p : {card.bottomLeft(), card.bottomRight(), card.bottomLeft() + QPoint(4, -4),
                               QPoint(756, 175), QPoint(756, 189), QPoint(480, 185), QPoint(470, 100)})
            QVERIFY2(isDesktop(shot.pixel(p)), qPrintable(QDebug::toString(p)));
        // The hairline is drawn along the sides, up to the corners.
        QVERIFY(!isDesktop(shot.pixel(card.left(), 100)));
        QVERIFY(!isDesktop(shot.pixel(756, card.bottom())));
    }

    // A compositor blends the shadow into the desktop below the card, and the strip's own
    // transparent parts show the desktop too.
    void withACompositorTheShadowIsBlended()
    {
        QProcess compositor;
        compositor.start(QStringLiteral("xcompmgr"), {});
        QVERIFY(compositor.waitForStarted());
        PelloriProcess pellori;
        startPellori(pellori);
        if (QTest::currentTestFailed())
            return;
        // The strip is transparent but for its handle.
        QTRY_VERIFY_WITH_TIMEOUT(QColor(Desktop::grab().pixel(756, 19)).lightness() > desktopIn(Desktop::grab()).lightness(),
                                 5000);
        QImage shot = Desktop::grab();
        Desktop::keepShot(QStringLiteral("closed-compositor"), QRect(440, 0, 632, 200));
        const auto isDesktop = [&](QRgb pixel) { return same(pixel, desktopIn(shot)); };
        const int desktop = desktopIn(shot).lightness();
        QVERIFY(isDesktop(shot.pixel(700, 5)));

        open(pellori);
        QTRY_VERIFY_WITH_TIMEOUT(QColor(Desktop::grab().pixel(756, 160)).lightness() < 20, 20000);
        shot = Desktop::grab();
        Desktop::keepShot(QStringLiteral("open-compositor"), QRect(440, 0, 632, 200));
        // Just below the card: darker than the desktop, not black; and fading further down.
        const QColor under(shot.pixel(756, 177)), further(shot.pixel(756, 187));
        QVERIFY2(under.lightness() < desktop - 15 && under.lightness() > 20, qPrintable(under.name()));
        QVERIFY(further.lightness() > under.lightness());
        // Beside the card the shadow is faint, never black.
        QVERIFY(QColor(shot.pixel(470, 100)).lightness() > desktop - 30);
        compositor.terminate();
        compositor.waitForFinished(5000);
    }
};

QTEST_MAIN(TestPanelLook)
#include "tst_panel_look.moc"
