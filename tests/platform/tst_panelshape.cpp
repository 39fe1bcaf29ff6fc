// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PanelShape.h"

#include <QPainterPath>
#include <QTest>

namespace {

// The card's outline as drawn: square top, quadratic bottom corners with the corner as control point.
QPainterPath outline(const QRectF &r, qreal radius)
{
    // The radius never exceeds half the shorter side, so the corner curves cannot overlap: 190x8
    // gives 4 and 300x40 gives 20, while 560x174 keeps the full 26.
    const qreal k = std::min(radius, std::min(r.width(), r.height()) / 2);
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.right(), r.bottom() - k);
    path.quadTo(r.bottomRight(), QPointF(r.right() - k, r.bottom()));
    path.lineTo(r.left() + k, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - k));
    path.closeSubpath();
    return path;
}

} // namespace

class TestPanelShape : public QObject
{
    Q_OBJECT

private slots:
    // Pixel by pixel against the outline itself: a pixel is in when its centre is, give or take
    // the pixels the curve passes right through.
    void roundedCardFollowsTheOutline_data()
    {
        QTest::addColumn<QRect>("card");
        QTest::addColumn<int>("radius");
        QTest::newRow("open card") << QRect(16, 0, 560, 174) << 26;
        QTest::newRow("growing card") << QRect(100, 0, 300, 40) << 26;
        QTest::newRow("short card cuts the radius") << QRect(0, 0, 190, 8) << 26;
    }
    void roundedCardFollowsTheOutline()
    {
        QFETCH(QRect, card);
        QFETCH(int, radius);
        const QRegion region = PanelShape::bottomRounded(card, radius);
        const QPainterPath path = outline(QRectF(card), radius);
        // The loop below visits only pixels of the card, so anything outside it has to be ruled
        // out here.
        QVERIFY(region.subtracted(QRegion(card)).isEmpty());
        int unsure = 0;
        // QRect::bottom() and right() name the last pixel inside, hence <=: a card of height 174
        // at y = 0 ends at row 173.
        for (int y = card.top(); y <= card.bottom(); ++y) {
            for (int x = card.left(); x <= card.right(); ++x) {
                const bool in = region.contains(QPoint(x, y));
                if (in == path.contains(QPointF(x + 0.5, y + 0.5)))
                    continue;
                // Disagreement only where the curve crosses the pixel.
                const bool crossed = path.contains(QPointF(x, y)) != path.contains(QPointF(x + 1, y + 1))
                    || path.contains(QPointF(x + 1, y)) != path.contains(QPointF(x, y + 1));
                // The curve counts as crossing a pixel when two diagonally opposite corners lie on
                // different sides of it.
                QVERIFY2(crossed, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                ++unsure;
            }
        }
        // Caps the tolerated pixels, 52 for radius 26, so that a region that is off along the
        // whole curve cannot pass as rounding.
        QVERIFY(unsure <= 2 * radius);
        // The corner pixels are out, the bottom row's middle and the top corners in.
        QVERIFY(!region.contains(card.bottomLeft()));
        QVERIFY(!region.contains(card.bottomRight()));
        QVERIFY(region.contains(QPoint(card.center().x(), card.bottom())));
        QVERIFY(region.contains(card.topLeft()));
        QVERIFY(region.contains(card.topRight()));
    }

    void radiusZeroIsThePlainCard()
    {
        QCOMPARE(PanelShape::bottomRounded(QRect(3, 4, 50, 20), 0), QRegion(3, 4, 50, 20));
        // A null rectangle gives an empty region whatever the radius.
        QCOMPARE(PanelShape::bottomRounded(QRect(), 26), QRegion());
    }

    void facesShowAndTakeInput_data()
    {
        using PanelShape::Shows;
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<int>("shows");
        QTest::addColumn<bool>("composited");
        QTest::addColumn<QRect>("shown"); // extent of the bounding shape

        const QRect window(0, 0, 592, 190);
        // The strip is centred in the window: (592 - 190) / 2 = 201.
        QTest::newRow("closed strip") << QRect(201, 0, 190, 24) << int(Shows::strip) << false << QRect(201, 0, 190, 24);
        // The frame is still 560 wide, yet the strip alone shows, at 16 + (560 - 190) / 2 = 201,
        // and a compositor makes no difference to it.
        QTest::newRow("strip in a shrinking frame") << QRect(16, 0, 560, 40) << int(Shows::strip) << true
                                                    << QRect(201, 0, 190, 24);
        // The frame's lowest 16 rows are the shadow band; without a compositor they are left out:
        // 190 - 16 = 174.
        QTest::newRow("card, no compositor") << QRect(16, 0, 560, 190) << int(Shows::card) << false
                                             << QRect(16, 0, 560, 174);
        QTest::newRow("card, composited") << QRect(16, 0, 560, 190) << int(Shows::card) << true << window;
        // Under a compositor the band adds 16 on either side, 120 - 16 = 104 and 352 + 2 * 16 =
        // 384. The height stays 100, since the frame already includes the band below.
        QTest::newRow("growing card, composited") << QRect(120, 0, 352, 100) << int(Shows::card) << true
                                                  << QRect(104, 0, 384, 100);
        QTest::newRow("a view's own frame") << QRect(50, 0, 100, 60) << int(Shows::frame) << false
                                            << QRect(50, 0, 100, 60);
    }
    void facesShowAndTakeInput()
    {
        QFETCH(QRect, frame);
        QFETCH(int, shows);
        QFETCH(bool, composited);
        QFETCH(QRect, shown);
        const QRect window(0, 0, 592, 190);
        const PanelShape::Face face{frame, QSize(190, 24), PanelShape::Shows(shows), composited};
        const QRegion bounding = PanelShape::bounding(face, window);
        // Only the extent is compared, because the card's region lacks its rounded corners.
        QCOMPARE(bounding.boundingRect(), shown);
        // Input is the whole frame even where less shows; the X server itself limits input to the
        // bounding shape.
        QCOMPARE(PanelShape::input(face, window), QRegion(frame));
        // What takes input and shows is never more than the frame.
        QVERIFY(PanelShape::input(face, window).intersected(bounding).subtracted(QRegion(frame)).isEmpty());
    }

    // Where no global pointer events come, the window takes the pointer a margin beyond the card
    // (never beyond the strip, whose surroundings belong to other windows), up to its own edges.
    void hoverMarginGrowsInputAroundTheCardOnly_data()
    {
        using PanelShape::Shows;
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<int>("shows");
        QTest::addColumn<QRect>("input");
        QTest::newRow("open card") << QRect(16, 0, 560, 190) << int(Shows::card) << QRect(8, 0, 576, 198);
        QTest::newRow("growing card") << QRect(120, 0, 352, 100) << int(Shows::card) << QRect(112, 0, 368, 108);
        QTest::newRow("closed strip") << QRect(201, 0, 190, 24) << int(Shows::strip) << QRect(201, 0, 190, 24);
        QTest::newRow("a view's own frame") << QRect(50, 0, 100, 60) << int(Shows::frame) << QRect(42, 0, 116, 68);
    }
    void hoverMarginGrowsInputAroundTheCardOnly()
    {
        QFETCH(QRect, frame);
        QFETCH(int, shows);
        QFETCH(QRect, input);
        const QRect window(0, 0, 592, 198);
        const PanelShape::Face face{frame, QSize(190, 24), PanelShape::Shows(shows), true, 8};
        QCOMPARE(PanelShape::input(face, window), QRegion(input));
    }
};

QTEST_GUILESS_MAIN(TestPanelShape)
#include "tst_panelshape.moc"
