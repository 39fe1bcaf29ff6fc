// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaylandSession.h"

#include <QImage>
#include <QTemporaryDir>

namespace {

constexpr int kWidth = Desktop::kScreenWidth;
constexpr int kHeight = 982;

// The screen's pixels as the compositor shows them.
QImage screenshot(const QString &output)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shot.png"));
    QProcess grim;
    grim.start(QStringLiteral("grim"), {QStringLiteral("-o"), output, file});
    if (!grim.waitForFinished(10000) || grim.exitCode() != 0)
        return {};
    return QImage(file);
}

// What differs from the bare background in the top centre of a screenshot: on the closed strip
// only its handle (36 × 5 points with its rim, 2 points above the strip's foot) is drawn.
QRect drawnAtTheTop(const QImage &image)
{
    if (image.isNull())
        return {};
    const QRgb background = image.pixel(0, image.height() / 2);
    QRect drawn;
    for (int y = 0; y < std::min(image.height(), 200); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                drawn |= QRect(x, y, 1, 1);
        }
    }
    return drawn;
}

bool near(const QRect &a, const QRect &b)
{
    return std::abs(a.left() - b.left()) <= 2 && std::abs(a.right() - b.right()) <= 2 &&
           std::abs(a.top() - b.top()) <= 2 && std::abs(a.bottom() - b.bottom()) <= 2;
}

} // namespace

// The native panel on a screen of scale 2 and across screens coming and going, under headless
// sway (HEADLESS-1 set to 3024 × 1964 pixels at scale 2, so 1512 × 982 points, before the program
// starts) and KWin (two such virtual outputs side by side).
class TestWaylandScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"), "runs in the isolated Wayland session");
        // KWin starts with two outputs at scale 2 already.
        if (!underKWin())
            QVERIFY(swayCommand(QStringLiteral("output HEADLESS-1 resolution 3024x1964 scale 2")));
        QVERIFY(m_pointer.start());
        QVERIFY(m_pointer.moveTo(kWidth / 2, 700));
        QVERIFY(m_pellori.launch({"QT_QPA_PLATFORM", "PELLORI_WAYLAND", "PELLORI_DEBUG="}));
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori.errorOutput().contains("started notch="), 20000);
    }

    // Points, not pixels: the strip is 190 × 24 points at the top centre of the 1512 points, and
    // its handle (36 × 5 points, its foot 2 points above the strip's) covers 72 × 10 pixels
    // centred on the 3024.
    void stripInPointsAtScaleTwo()
    {
        QVERIFY2(m_pellori.errorOutput().contains("started notch=(661.0, 958.0, 190.0, 24.0)"),
                 m_pellori.errorOutput().constData());
        if (underKWin())
            QSKIP("KWin lends its screenshots to no test client: the notch line alone says where the strip is");
        const QRect handle(1512 - 36, 2 * (24 - 2 - 5), 72, 10);
        QRect drawn;
        // Drawn some frames after the program says it started.
        QTRY_VERIFY2_WITH_TIMEOUT(near(drawn = drawnAtTheTop(screenshot(QStringLiteral("HEADLESS-1"))), handle),
                                  qPrintable(QStringLiteral("drawn at %1,%2 %3x%4")
                                                 .arg(drawn.x())
                                                 .arg(drawn.y())
                                                 .arg(drawn.width())
                                                 .arg(drawn.height())),
                                  20000);
    }

    // Hover and leave in points at scale 2: in the slack the card stays, beyond it it goes.
    void hoverAndLeaveAtScaleTwo()
    {
        QVERIFY(hoverAt(kWidth / 2));
        const int before = closings(m_pellori);
        const QRect card = Desktop::openPanel;
        QVERIFY(restOn(m_pointer, m_pellori, QPoint(card.center().x(), 150)));
        QVERIFY(restOn(m_pointer, m_pellori, QPoint(card.right() + 1 + 4, 100), QPoint(0, 1)));
        QVERIFY(restOn(m_pointer, m_pellori, QPoint(card.center().x(), card.bottom() + 1 + 4)));
        QCOMPARE(closings(m_pellori), before);
        QVERIFY(m_pointer.moveTo(card.center().x(), card.bottom() + 1 + 30));
        QTRY_COMPARE_WITH_TIMEOUT(closings(m_pellori), before + 1, 20000);
    }

    // Screens added and removed, one after the other: the panel stays on the main screen (the
    // oldest one left), follows it when its screen goes, open or closed, and hovering the top
    // centre of that screen opens it. sway 1.7 adds headless outputs but cannot disable them (the
    // output's commit fails); KWin's virtual outputs come and go through kscreen-doctor.
    void followsTheMainScreen_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("whileOpen");
        QTest::addColumn<QString>("layer"); // the output the panel's layer is on afterwards
        QTest::addColumn<int>("count");     // outputs then
        if (!underKWin()) {
            QTest::newRow("a screen added beside")
                << QStringList{QStringLiteral("create_output"),
                               QStringLiteral("output HEADLESS-2 resolution 1512x982 position 1512 0")}
                << false << "HEADLESS-1" << 2;
            return;
        }
        QTest::newRow("its screen disabled") << QStringList{QStringLiteral("output.Virtual-0.disable")} << false
                                             << "Virtual-1" << 1;
        QTest::newRow("the first one back") << QStringList{QStringLiteral("output.Virtual-0.enable")} << false
                                            << "Virtual-1" << 2;
        QTest::newRow("its screen disabled while open") << QStringList{QStringLiteral("output.Virtual-1.disable")}
                                                        << true << "Virtual-0" << 1;
    }
    void followsTheMainScreen()
    {
        QFETCH(QStringList, commands);
        QFETCH(bool, whileOpen);
        QFETCH(QString, layer);
        QFETCH(int, count);
        QVERIFY(closed());
        if (whileOpen)
            QVERIFY(hoverAt(m_stripX));
        for (const QString &command : commands)
            QVERIFY2(screenCommand(command), qPrintable(command));
        const QByteArray line = "panel: layer on " + layer.toUtf8() + '\n';
        QTRY_VERIFY2_WITH_TIMEOUT(lastLayer() == line, m_pellori.errorOutput().constData(), 20000);
        // Moves under sway are in the layout's box, from its leftmost output; under KWin global.
        QMap<QString, QRect> screens;
        QTRY_VERIFY_WITH_TIMEOUT((screens = outputs()).size() == count && screens.contains(layer), 20000);
        QRect layout;
        for (const QRect &rect : screens)
            layout |= rect;
        QVERIFY(m_pointer.setExtent(layout.width(), layout.height()));
        m_stripX = screens.value(layer).center().x() + 1 - (underKWin() ? 0 : layout.left());
        QVERIFY(closed());
        QVERIFY2(hoverAt(m_stripX), m_pellori.errorOutput().constData());
        QCOMPARE(m_pellori.process().state(), QProcess::Running);
        QCOMPARE(lastLayer(), line);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qInfo("Pellori said:\n%s", m_pellori.errorOutput().constData());
    }

    void terminateEndsCleanly()
    {
        m_pellori.process().terminate();
        QVERIFY(m_pellori.process().waitForFinished(20000));
        QCOMPARE(m_pellori.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_pellori.process().exitCode(), 0);
    }

private:
    // Rests the hand on the top centre of a screen until the panel opens once more.
    bool hoverAt(int x)
    {
        const qsizetype opened = m_pellori.errorOutput().count("open module=");
        QElapsedTimer timer;
        timer.start();
        for (int step = 0; timer.elapsed() < 20000; ++step) {
            if (!m_pointer.moveTo(x + step % 2, 12))
                return false;
            m_pellori.process().waitForReadyRead(50);
            if (m_pellori.errorOutput().count("open module=") > opened)
                return true;
        }
        return false;
    }

    // Takes the hand through an open card and away until it has closed: a card that moved to
    // another screen hears of the pointer only once it comes over it.
    bool closed()
    {
        if (isOpen(m_pellori) && !(m_pointer.moveTo(m_stripX, 100) && m_pointer.moveTo(m_stripX, 700)))
            return false;
        return untilClosed(m_pellori);
    }

    // The enabled outputs and their rectangles in points.
    static QMap<QString, QRect> outputs()
    {
        QMap<QString, QRect> found;
        if (!underKWin()) {
            for (const QJsonValue &value : swayReply({QStringLiteral("-t"), QStringLiteral("get_outputs")}).array()) {
                const QJsonObject output = value.toObject();
                const QJsonObject rect = output.value(QLatin1String("rect")).toObject();
                if (output.value(QLatin1String("active")).toBool())
                    found.insert(output.value(QLatin1String("name")).toString(),
                                 QRect(rect.value("x").toInt(), rect.value("y").toInt(), rect.value("width").toInt(),
                                       rect.value("height").toInt()));
            }
            return found;
        }
        QProcess doctor;
        doctor.setProcessEnvironment(kscreenEnvironment());
        doctor.start(QStringLiteral("kscreen-doctor"), {QStringLiteral("-j")});
        if (!doctor.waitForFinished(10000))
            return found;
        const QJsonArray list = QJsonDocument::fromJson(doctor.readAllStandardOutput()).object().value("outputs").toArray();
        for (const QJsonValue &value : list) {
            const QJsonObject output = value.toObject();
            const QJsonObject pos = output.value(QLatin1String("pos")).toObject();
            const QJsonObject size = output.value(QLatin1String("size")).toObject();
            const double scale = output.value(QLatin1String("scale")).toDouble(1);
            if (output.value(QLatin1String("enabled")).toBool())
                found.insert(output.value(QLatin1String("name")).toString(),
                             QRect(pos.value("x").toInt(), pos.value("y").toInt(), qRound(size.value("width").toInt() / scale),
                                   qRound(size.value("height").toInt() / scale)));
        }
        return found;
    }

    static QProcessEnvironment kscreenEnvironment()
    {
        // It reaches KWin through a backend service the session bus starts.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        return environment;
    }

    static bool screenCommand(const QString &command)
    {
        if (!underKWin())
            return swayCommand(command);
        QProcess doctor;
        doctor.setProcessEnvironment(kscreenEnvironment());
        doctor.setProcessChannelMode(QProcess::MergedChannels);
        doctor.start(QStringLiteral("kscreen-doctor"), {command});
        const bool done = doctor.waitForFinished(20000) && doctor.exitStatus() == QProcess::NormalExit &&
                          doctor.exitCode() == 0;
        if (!done)
            qInfo("kscreen-doctor said: %s", doctor.readAll().constData());
        return done;
    }

    QByteArray lastLayer()
    {
        const QByteArray said = m_pellori.errorOutput();
        const qsizetype at = said.lastIndexOf("panel: layer on ");
        const qsizetype end = said.indexOf('\n', at);
        return at < 0 || end < 0 ? QByteArray() : said.mid(at, end + 1 - at);
    }

    int m_stripX = kWidth / 2;
    CompositorPointer m_pointer;
    PelloriProcess m_pellori;
};

QTEST_GUILESS_MAIN(TestWaylandScreens)
#include "tst_wayland_screens_e2e.moc"
