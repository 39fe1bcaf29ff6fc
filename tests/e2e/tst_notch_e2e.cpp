// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on the 3024 × 1964 panel of a 14" MacBook Pro whose notch rows are shown, as
// a fixture device tree and module parameter tell it: at scale 1 and at QT_SCALE_FACTOR=2.
#include "desktop/PelloriProcess.h"
#include "shelf/ShelfPeers.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The notch of that machine in root pixels: 400 × 74 at the top centre, whatever the scale.
const QRect kNotch((3024 - 400) / 2, 0, 400, 74);

struct Scale {
    int factor = 1;
    QRect open;           // the open card in root pixels
    QByteArray started;   // the start-up line, in points
};

Scale scaleOf(int factor)
{
    if (factor == 2) // a notch of 200 × 37 points: the card is 560 wide and 37 + 166 tall
        return {2, QRect(1512 - 560, 0, 1120, 406), "started notch=(656.0, 945.0, 200.0, 37.0) real=true"};
    return {1, QRect(1512 - 300, 0, 600, 240), "started notch=(1312.0, 1890.0, 400.0, 74.0) real=true"};
}

bool put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    return TestFiles::write(path, bytes);
}

} // namespace

class TestNotchE2e : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QTemporaryDir m_files;

    PelloriProcess::Frames framesFor(const Scale &scale) const
    {
        return {kNotch, scale.open, kNotch.center(), QPoint(kNotch.center().x(), 1500)};
    }
    QStringList environment(const Scale &scale) const
    {
        QStringList env{QStringLiteral("PELLORI_DEBUG="), "PELLORI_TEST_SYSFS_ROOT=" + m_root.path()};
        env << (scale.factor == 2 ? QStringLiteral("QT_SCALE_FACTOR=2") : QStringLiteral("QT_SCALE_FACTOR"));
        return env;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Desktop::isUsable());
        QVERIFY(m_root.isValid() && m_files.isValid());
        const QString base = m_root.path() + "/sys/firmware/devicetree/base";
        QVERIFY(put(base + "/compatible", "apple,j314s\0apple,t6000\0apple,arm-platform\0"_qba));
        QVERIFY(put(base + "/aliases/dcp", "/soc/dcp@38bc00000\0"_qba));
        QVERIFY(put(base + "/soc/dcp@38bc00000/apple,notch-height", "\0\0\0\x4a"_qba)); // 74
        QVERIFY(put(m_root.path() + "/sys/module/appledrm/parameters/show_notch", "Y\n"));
    }
    void init() { PelloriProcess::forgetEverything(); }
    void cleanup()
    {
        if (QTest::currentTestFailed())
            Desktop::release(1);
    }

    void scales_data()
    {
        QTest::addColumn<int>("factor");
        QTest::newRow("scale 1") << 1;
        QTest::newRow("QT_SCALE_FACTOR=2") << 2;
    }

    // The closed panel is the notch's rectangle; resting on it opens the card hanging from it,
    // the 6-point slack below the card keeps it open, and leaving closes it back onto the notch.
    void coversTheNotchAndOpensFromIt_data() { scales_data(); }
    void coversTheNotchAndOpensFromIt()
    {
        QFETCH(int, factor);
        const Scale scale = scaleOf(factor);
        // The files page takes no keyboard focus, so nothing pins the panel.
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");
        PelloriProcess s;
        s.frames = framesFor(scale);
        STEP(s.start(environment(scale)));
        QTRY_COMPARE_WITH_TIMEOUT(s.errorLines().value(0), scale.started, 20000);
        QCOMPARE(Desktop::shapeOf(s.panel().id, Desktop::Shape::Bounding), QRegion(kNotch));
        Desktop::keepShot(QStringLiteral("notch-closed-scale%1").arg(factor), QRect(0, 0, 3024, 480));

        STEP(s.hoverOpenReported());
        QVERIFY(s.errorLines().contains("open module=files"));
        Desktop::keepShot(QStringLiteral("notch-open-scale%1").arg(factor), QRect(0, 0, 3024, 480));

        const int x = kNotch.center().x();
        QVERIFY(Desktop::glide({x, scale.open.bottom() + 1 + 5 * factor}));
        STEP(s.staysOpenFor(500));
        QVERIFY(Desktop::glide({x, scale.open.bottom() + 1 + 8 * factor}));
        STEP(s.waitClosed());
        QCOMPARE(s.linesStartingWith("open module="), 1);

        // Beside the notch, on the strip of top bar next to it, nothing opens.
        Desktop::warp(s.frames.farAway);
        QVERIFY(Desktop::glide({kNotch.left() - 60, 30}));
        Desktop::holdsFor(500, [&] { return s.panelFrame() == kNotch; }, "the panel opened beside the notch");
        QCOMPARE(s.linesStartingWith("open module="), 1);
    }

    // Files dragged from another application onto the notch open the card on the shelf and land there.
    void filesDroppedOnTheNotchLandOnTheShelf_data() { scales_data(); }
    void filesDroppedOnTheNotchLandOnTheShelf()
    {
        QFETCH(int, factor);
        const Scale scale = scaleOf(factor);
        const QString a = TestFiles::make(m_files, QStringLiteral("notch %1.txt").arg(factor));
        PelloriProcess pellori;
        pellori.frames = framesFor(scale);
        STEP(pellori.start(environment(scale)));
        DragPeer peer;
        QVERIFY(peer.start(QPoint(1300, 1000)));
        QTRY_VERIFY_WITH_TIMEOUT(peer.saw("at"), 20000);
        peer.send("offer " + QUrl::fromLocalFile(a).toEncoded());
        QTRY_VERIFY(peer.saw("offered"));
        Desktop::moveTo(peer.centre());
        Desktop::glide(peer.centre() + QPoint(2, 2));
        Desktop::press();
        QTRY_VERIFY(peer.saw("drag-started"));

        Desktop::glide(kNotch.center());
        QTRY_VERIFY2_WITH_TIMEOUT(pellori.errorOutput().contains("open module=files"),
                                  qPrintable(pellori.errorOutput() + "\npeer: " + peer.lines.join(" | ")), 20000);
        QTRY_COMPARE(pellori.panelFrame(), scale.open);
        QTRY_COMPARE(peer.number("action"), int(Qt::CopyAction));
        Desktop::release();
        QTRY_COMPARE(PelloriProcess::storedShelf(), QStringList{a});
        QTRY_VERIFY(peer.saw("drag-done"));

        Desktop::glide(QPoint(kNotch.center().x(), 1200));
        STEP(pellori.waitClosed());
    }
};

QTEST_MAIN(TestNotchE2e)
#include "tst_notch_e2e.moc"
