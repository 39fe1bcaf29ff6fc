// SPDX-License-Identifier: GPL-3.0-or-later
// What the panel shows of the desktop behind it, with no compositor and with one: over a root
// window of a known colour, only the strip and the card's own outline are drawn.
#include "desktop/PelloriProcess.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTemporaryDir>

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

// The program's tooltip windows on screen: its mapped override-redirect windows other than the panel.
QList<Desktop::Window> tipsOf(PelloriProcess &pellori)
{
    QList<Desktop::Window> tips;
    const Desktop::WindowId panel = pellori.panel().id;
    for (const Desktop::Window &w : Desktop::windowsOf(pellori.process().processId())) {
        if (w.isViewable && w.isOverrideRedirect && w.id != panel)
            tips << w;
    }
    return tips;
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

    // The dashed outline of the empty shelf on the software scene graph, which machines without
    // a GPU get: along its top edge lit dashes alternate with the card's black.
    void emptyShelfOutlineIsDrawnBySoftware()
    {
        PelloriProcess::forgetEverything();
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");
        PelloriProcess pellori;
        Desktop::moveTo(QPoint(756, 600));
        QVERIFY(pellori.launch({QStringLiteral("PELLORI_DEBUG="), QStringLiteral("QT_QUICK_BACKEND=software")}));
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);
        open(pellori);
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("open module=files"), 20000);
        // The placeholder: after the AirDrop box, its 12 apart divider and 12 more; 22 below the page's top.
        const QRect box(Desktop::page.x() + 87, Desktop::page.y() + 22, Desktop::page.width() - 87, 76);
        const auto litAlongTop = [&] {
            const QImage shot = Desktop::grab();
            int lit = 0, changes = 0;
            bool previous = false;
            for (int x = box.left() + 12; x < box.right() - 12; ++x) {
                const bool on = QColor(shot.pixel(x, box.top())).lightness() > 12;
                lit += on;
                changes += x > box.left() + 12 && on != previous;
                previous = on;
            }
            return std::pair(lit, changes);
        };
        QTRY_VERIFY_WITH_TIMEOUT(litAlongTop().first > 0, 20000);
        Desktop::keepShot(QStringLiteral("empty-shelf-software"), Desktop::openPanel);
        const auto [lit, changes] = litAlongTop();
        const int length = box.width() - 24;
        QVERIFY2(lit > length / 3 && lit < 2 * length / 3, qPrintable(QString::number(lit)));
        QVERIFY2(changes > length / 5, qPrintable(QString::number(changes))); // a change every 4 points
        const QImage shot = Desktop::grab();
        QCOMPARE(QColor(shot.pixel(box.center().x(), box.top() + 2)), QColor(Qt::black));
    }

    // A tooltip shows whole, in a window of its own over the card's outline, inside the screen:
    // the full path of a chip with a long path, and the settings button's at the card's right edge.
    void tooltipsShowWholeOnScreen_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("chip with a long path") << QStringLiteral("chip");
        QTest::newRow("Settings") << QStringLiteral("settings");
        QTest::newRow("Close settings") << QStringLiteral("close settings");
    }
    void tooltipsShowWholeOnScreen()
    {
        QFETCH(QString, which);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A path of 98 characters.
        QString folder = dir.path() + QStringLiteral("/quarterly reports");
        const QString name = QStringLiteral("summary.txt");
        folder += QStringLiteral("/") + QString(96 - folder.size() - name.size(), QLatin1Char('x'));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/") + name;
        QCOMPARE(path.size(), 98);
        PelloriProcess::writeFile(path, "report");

        PelloriProcess::forgetEverything();
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");
        PelloriProcess::writeFile(PelloriProcess::dataPath(QStringLiteral("shelf.json")),
                                  QJsonDocument(QJsonArray{path}).toJson());
        PelloriProcess pellori;
        startPellori(pellori);
        if (QTest::currentTestFailed())
            return;
        open(pellori);

        QString text;
        if (which == QLatin1String("chip")) {
            text = path;
            Desktop::glide(QPoint(Desktop::page.x() + 87 + 31, Desktop::page.y() + 32 + 28));
        } else {
            text = which == QLatin1String("settings") ? QStringLiteral("Settings") : QStringLiteral("Close settings");
            Desktop::glide(Desktop::settingsButton);
            if (which == QLatin1String("close settings")) {
                QTRY_VERIFY_WITH_TIMEOUT(tipsOf(pellori).size() == 1, 20000);
                Desktop::click();
            }
        }
        // Room for the whole text on one line (the test's default font is the program's), with
        // the padding and the shadow. (After the click the same tip grows to its new text.)
        const int advance = QFontMetrics(QGuiApplication::font()).horizontalAdvance(text);
        const auto tipNow = [&] {
            const QList<Desktop::Window> tips = tipsOf(pellori);
            return tips.size() == 1 ? tips.first().geometry : QRect();
        };
        QRect tip;
        QTRY_VERIFY_WITH_TIMEOUT((tip = tipNow()).width() >= advance + 12, 20000);
        QVERIFY(tip.width() <= advance + 12 + 4);
        // Drawn at that size: wait for the light fill at its far end, above the text.
        QTRY_VERIFY_WITH_TIMEOUT(QColor(Desktop::grab().pixel(tip.right() - 3, tip.top() + 2)).lightness() > 200, 20000);
        Desktop::keepShot(QStringLiteral("tip-") + which, tip.adjusted(-20, -20, 20, 20));

        const QRect screen(0, 0, Desktop::kScreenWidth, 982);
        QVERIFY2(screen.contains(tip), qPrintable(QDebug::toString(tip)));

        // Every edge of the box is drawn: its border, and its light inside along the middle row.
        const QImage shot = Desktop::grab(tip);
        const int w = tip.width() - 1, h = tip.height() - 1; // the shadow is the last row and column
        const int mid = h / 2;
        QVERIFY(QColor(shot.pixel(0, mid)).lightness() < 60);
        QVERIFY(QColor(shot.pixel(w - 1, mid)).lightness() < 60);
        QVERIFY(QColor(shot.pixel(w / 2, 0)).lightness() < 60);
        QVERIFY(QColor(shot.pixel(w / 2, h - 1)).lightness() < 60);
        for (const int x : {2, w / 2, w - 3})
            QVERIFY2(QColor(shot.pixel(x, 2)).lightness() > 200, qPrintable(QString::number(x)));
        // The text's first and last letters are on screen: ink near both ends of the box.
        const auto inkIn = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                for (int y = 3; y < h - 3; ++y)
                    if (QColor(shot.pixel(x, y)).lightness() < 120)
                        return true;
            return false;
        };
        QVERIFY(inkIn(5, 12));
        QVERIFY(inkIn(w - 14, w - 5));
        if (which != QLatin1String("chip"))
            QVERIFY2(tip.right() > Desktop::openPanel.right(), "the tip ends inside the card");

        // Gone as the pointer leaves.
        Desktop::glide(QPoint(756, 140));
        QTRY_VERIFY_WITH_TIMEOUT(tipsOf(pellori).isEmpty(), 20000);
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
