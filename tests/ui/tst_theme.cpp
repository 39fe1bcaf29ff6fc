// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ViewItems.h"

#include "ui/BottomRoundedRectangle.h"
#include "ui/DashedRoundedRectangle.h"
#include "ui/Palette.h"
#include "ui/ShapeShadow.h"

#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>
#include <QtTest>
#include <cmath>
#include <functional>

namespace {

// The outline as a list of segments: a line or a cubic from the previous point.
struct Segment {
    // False for a straight line; c1 and c2 are then left at zero and carry no meaning.
    bool curve;
    QPointF from, c1, c2, to;
    // The point at half the parameter. For a cubic the weights there are 1, 3, 3 and 1 eighths.
    QPointF midpoint() const { return curve ? (from + 3 * c1 + 3 * c2 + to) / 8 : (from + to) / 2; }
};

// Turns the path's flat element list into segments that each know their start point, which the
// path itself stores only as the end of the element before.
QList<Segment> segments(const QPainterPath &p)
{
    QList<Segment> list;
    QPointF at;
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        // A move draws nothing; it only sets where the next segment starts.
        if (e.isMoveTo()) {
            at = e;
        } else if (e.isLineTo()) {
            list.append({false, at, {}, {}, e});
            at = e;
        } else if (e.isCurveTo()) {
            // A cubic takes up three elements: the first control point, marked as the curve, then
            // the second one and the end point. The index is moved past the two extra ones below.
            const QPointF c2 = p.elementAt(i + 1), to = p.elementAt(i + 2);
            list.append({true, at, e, c2, to});
            at = to;
            i += 2;
        }
    }
    return list;
}

// Uses an absolute tolerance, since many of the compared coordinates are 0, where a relative one
// would allow no rounding error.
bool near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9; }

QRectF rectIn(QQuickItem *item, QQuickItem *ancestor)
{
    return item->mapRectToItem(ancestor, QRectF(0, 0, item->width(), item->height()));
}

} // namespace

class ThemeTest : public QObject
{
    Q_OBJECT

private:
    // Shows the mascot at 18 by 18 and hands the view to the caller, who keeps it alive while
    // using its items. Null means that loading, exposure or layout failed.
    std::unique_ptr<QQuickView> showMascot(const QUrl &image = {})
    {
        auto view = std::make_unique<QQuickView>();
        view->setColor(QColor(128, 128, 128));
        QVariantMap props{{QStringLiteral("size"), 18.0}};
        // The property is left alone when no picture is given, so the item falls back to its own
        // default.
        if (!image.isEmpty())
            props.insert(QStringLiteral("imageSource"), image);
        view->setInitialProperties(props);
        view->setSource(QUrl(QStringLiteral("qrc:/Pellori/Mascot.qml")));
        if (!view->rootObject())
            return nullptr;
        view->resize(18, 18);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        if (!QQuickTest::qWaitForPolish(view.get()))
            return nullptr;
        return view;
    }

    // Accessible is an attached object, which property() cannot reach by a dotted name, so the
    // name is evaluated as a QML expression in the item's own context.
    static QVariant accessibleName(QQuickItem *item)
    {
        QQmlExpression expression(qmlContext(item), item, QStringLiteral("Accessible.name"));
        return expression.evaluate();
    }

private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void outlineHasSquareTopAndQuadraticBottomCorners_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("drawn");
        // The radius is limited to half of the shorter side: 40 is cut to 60 / 2 = 30. The next
        // row reaches the same limit through the width.
        QTest::newRow("cut to half the height") << QRectF(0, 0, 300, 60) << 40.0 << 30.0;
        QTest::newRow("cut to half the width") << QRectF(10, 20, 60, 300) << 40.0 << 30.0;
        // The limits are 280 and 87 here, so 26 is used as it is.
        QTest::newRow("open card") << QRectF(0, 0, 560, 174) << 26.0 << 26.0;
        QTest::newRow("zero") << QRectF(0, 0, 300, 60) << 0.0 << 0.0;
        QTest::newRow("negative is none") << QRectF(0, 0, 300, 60) << -8.0 << 0.0;
    }
    void outlineHasSquareTopAndQuadraticBottomCorners()
    {
        QFETCH(QRectF, rect);
        QFETCH(qreal, radius);
        QFETCH(qreal, drawn);
        QCOMPARE(BottomRoundedRectangle::effectiveRadius(rect, radius), drawn);

        const QPainterPath p = BottomRoundedRectangle::path(rect, radius);
        const qreal r = drawn;
        // The corners only cut away from the rectangle, so the bounds stay exactly the same for
        // every radius.
        QCOMPARE(p.boundingRect(), rect);
        const QList<Segment> outline = segments(p);
        // Starts at the top-left corner and runs straight along the top edge.
        QVERIFY(near(p.elementAt(0), rect.topLeft()));
        QVERIFY(!outline.first().curve);
        QVERIFY(near(outline.first().to, rect.topRight()));
        // Each bottom corner is one quadratic curve (stored as a cubic) with the corner as control
        // point: it joins the edges r from the corner and passes r/4 in from it on both axes.
        QList<Segment> curves;
        for (const Segment &s : outline)
            if (s.curve)
                curves.append(s);
        // Without a radius there must be no curves at all, not even ones of zero size.
        if (r == 0) {
            QVERIFY(curves.isEmpty());
        } else {
            // The outline runs clockwise from the top left, so the bottom right corner comes
            // first.
            QCOMPARE(curves.size(), 2);
            QVERIFY(near(curves[0].from, QPointF(rect.right(), rect.bottom() - r)));
            QVERIFY(near(curves[0].to, QPointF(rect.right() - r, rect.bottom())));
            // For the open card, with r = 26 and its corner at (560, 174), this is (553.5, 167.5).
            QVERIFY(near(curves[0].midpoint(), QPointF(rect.right() - r / 4, rect.bottom() - r / 4)));
            QVERIFY(near(curves[1].from, QPointF(rect.left() + r, rect.bottom())));
            QVERIFY(near(curves[1].to, QPointF(rect.left(), rect.bottom() - r)));
            QVERIFY(near(curves[1].midpoint(), QPointF(rect.left() + r / 4, rect.bottom() - r / 4)));
        }

        QVERIFY(p.contains(rect.topLeft() + QPointF(0.5, 0.5)));
        QVERIFY(p.contains(rect.topRight() + QPointF(-0.5, 0.5)));
        // A point half a pixel in from the corner is inside only when the corner is square. The
        // curve passes r / 4 from it on both axes, which is well beyond 0.5 for the radii of 26
        // and 30 used here.
        QCOMPARE(p.contains(rect.bottomRight() + QPointF(-0.5, -0.5)), r == 0);
        QCOMPARE(p.contains(rect.bottomLeft() + QPointF(0.5, -0.5)), r == 0);
    }

    // The stroke lies inside the shape, so the top edge, which is the window's, shows in full.
    void shapeFillsAndStrokesItsOutline()
    {
        const QColor grey(128, 128, 128);
        QQuickWindow window;
        window.setColor(grey);
        window.resize(300, 60);
        // The items are declared after the window, so they are destroyed before it. Siblings are
        // painted in the order they were added, which puts the outline on top of the fill.
        BottomRoundedRectangle fill(window.contentItem());
        fill.setSize(QSizeF(300, 60));
        fill.setRadius(26);
        fill.setColor(Qt::black);
        BottomRoundedRectangle outline(window.contentItem());
        outline.setSize(QSizeF(300, 60));
        outline.setRadius(26);
        outline.setColor(Qt::transparent);
        outline.setStrokeColor(Qt::white);
        outline.setStrokeWidth(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grabWindow();
        QCOMPARE(image.size(), QSize(300, 60));

        const auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };
        QCOMPARE(at(150, 30), QColor(Qt::black));
        QVERIFY(at(150, 0).lightness() > 200);   // top edge
        QVERIFY(at(0, 30).lightness() > 200);    // left edge
        QVERIFY(at(299, 20).lightness() > 200);  // right edge
        QVERIFY(at(150, 59).lightness() > 200);  // bottom edge
        QVERIFY(at(0, 0).lightness() > 200);     // square top corners
        QVERIFY(at(299, 0).lightness() > 200);
        // 1.5 from the corner on both axes, while the curve for a radius of 26 passes at 6.5. The
        // pixel is fully outside and must be untouched grey.
        QCOMPARE(at(1, 58), grey);               // rounded bottom corners
        QCOMPARE(at(298, 58), grey);
    }

    // The window shows what a painter filling and stroking the outline draws, frame by frame
    // as the card grows centred in its window, the way the panel opens (each frame draws only
    // what changed, so a piece left where it was is a fault), through the sizes an animation
    // passes: shorter than two radii (the radius follows the height), odd widths, too small for
    // corner pieces, the open card. The hairline is translucent, so pieces drawn over each
    // other would show darker. The corners are drawn once at the origin and the reference at
    // the card's place: their antialiasing may round 2 levels apart.
    void shownShapeMatchesAPaintedOne()
    {
        const QColor backdrop(90, 120, 150);
        const QColor hairline(255, 255, 255, 26);
        QQuickWindow window;
        window.setColor(backdrop);
        window.resize(600, 200);
        QQuickItem face(window.contentItem());
        QQuickItem card(&face); // as in the panel: the fill inside the card's clip, the outline over it
        card.setClip(true);
        BottomRoundedRectangle fill(&card);
        fill.setRadius(26);
        fill.setColor(Qt::black);
        BottomRoundedRectangle outline(&face);
        outline.setRadius(26);
        outline.setColor(Qt::transparent);
        outline.setStrokeColor(hairline);
        outline.setStrokeWidth(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const QSizeF size : {QSizeF(560, 174), QSizeF(190, 8), QSizeF(301, 37), QSizeF(400, 110), QSizeF(470, 140),
                                  QSizeF(520, 160), QSizeF(560, 174), QSizeF(560, 52), QSizeF(561, 53), QSizeF(7, 3),
                                  QSizeF(40, 120), QSizeF(352, 84), QSizeF(560, 174)}) {
            QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
            const QPointF at(std::round((window.width() - size.width()) / 2), 0);
            face.setPosition(at);
            face.setSize(size);
            card.setSize(size);
            fill.setSize(size);
            outline.setSize(size);
            QVERIFY(swapped.wait(5000));
            const QImage grabbed = window.screen()->grabWindow(window.winId()).toImage();
            QCOMPARE(grabbed.size(), window.size());
            QImage painted(window.size(), QImage::Format_ARGB32_Premultiplied);
            painted.fill(backdrop);
            {
                QPainter p(&painted);
                const QRectF bounds(at, size);
                BottomRoundedRectangle::draw(&p, bounds, 26, Qt::black, Qt::transparent, 0);
                BottomRoundedRectangle::draw(&p, bounds, 26, Qt::transparent, hairline, 1);
            }
            int worst = 0;
            QPoint where;
            for (int y = 0; y < window.height(); ++y)
                for (int x = 0; x < window.width(); ++x) {
                    const QRgb a = grabbed.pixel(x, y), b = painted.pixel(x, y);
                    const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b))});
                    if (d > worst) {
                        worst = d;
                        where = QPoint(x, y);
                    }
                }
            QVERIFY2(worst <= 2, qPrintable(QStringLiteral("%1 at (%2, %3) in %4x%5")
                                                .arg(worst)
                                                .arg(where.x())
                                                .arg(where.y())
                                                .arg(size.width())
                                                .arg(size.height())));
        }
    }

    // Growing with its radius whole, the shape keeps its picture: a frame moves rectangles.
    void growingKeepsTheCornersPicture()
    {
        BottomRoundedRectangle shape;
        shape.setRadius(26);
        shape.setColor(Qt::black);
        shape.setSize(QSizeF(190, 60));
        shape.pieces(1.0);
        const qint64 corners = shape.picture().cacheKey();
        QCOMPARE(shape.picture().size(), QSize(52, 26));
        for (const QSizeF size : {QSizeF(300, 97), QSizeF(561, 174), QSizeF(560, 52)}) {
            shape.setSize(size);
            shape.pieces(1.0);
            QCOMPARE(shape.picture().cacheKey(), corners);
        }
        // Shorter than two radii, the radius and so the corners change.
        shape.setSize(QSizeF(560, 40));
        shape.pieces(1.0);
        QVERIFY(shape.picture().cacheKey() != corners);
        QCOMPARE(shape.picture().size(), QSize(40, 20));
    }

    // The software scene graph, as most machines without a GPU get it: dashes of 4 and gaps of 4
    // along every straight edge, inside the box, nothing inside or in the rounded corners' cut.
    void dashedOutlineDrawsOnTheSoftwareSceneGraph()
    {
        const QColor grey(128, 128, 128);
        QQuickWindow window;
        window.setColor(grey);
        window.resize(200, 76);
        DashedRoundedRectangle outline(window.contentItem());
        outline.setSize(QSizeF(200, 76));
        outline.setRadius(10);
        outline.setStrokeColor(Qt::white);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        const QImage image = window.grabWindow();
        QCOMPARE(image.size(), QSize(200, 76));
        const auto lit = [&](int x, int y) { return QColor(image.pixel(x, y)).lightness() > 200; };

        // The straight part of each edge, one pixel wide: runs of 4 lit and 4 unlit pixels.
        const auto runsAlong = [&](int count, const std::function<bool(int)> &at) {
            QList<int> runs;
            bool current = at(0);
            int length = 0;
            for (int i = 0; i < count; ++i) {
                if (at(i) == current) {
                    ++length;
                } else {
                    runs << length;
                    current = !current;
                    length = 1;
                }
            }
            runs.removeFirst(); // the ends are cut anywhere in a run
            return runs;
        };
        const QList<std::pair<const char *, QList<int>>> edges{
            {"top", runsAlong(170, [&](int i) { return lit(15 + i, 0); })},
            {"bottom", runsAlong(170, [&](int i) { return lit(15 + i, 75); })},
            {"left", runsAlong(46, [&](int i) { return lit(0, 15 + i); })},
            {"right", runsAlong(46, [&](int i) { return lit(199, 15 + i); })},
        };
        for (const auto &[name, runs] : edges) {
            QVERIFY2(runs.size() >= 8, name);
            for (int r = 0; r + 1 < runs.size(); ++r)
                QVERIFY2(runs[r] >= 3 && runs[r] <= 5, name);
        }
        QCOMPARE(QColor(image.pixel(100, 1)), grey); // the line is one pixel, inside the edge
        QCOMPARE(QColor(image.pixel(100, 38)), grey); // no fill
        QCOMPARE(QColor(image.pixel(0, 0)), grey);   // rounded corners
        QCOMPARE(QColor(image.pixel(199, 75)), grey);
    }

    void blurSpreadsTheMaskLikeAGaussian()
    {
        // A 40 pixel square with 40 pixels of margin. With a deviation of 5 that is eight
        // deviations, so no coverage is lost at the image's border and the sums can be compared.
        QImage mask(120, 120, QImage::Format_Alpha8);
        mask.fill(0);
        qint64 before = 0;
        for (int y = 40; y < 80; ++y)
            for (int x = 40; x < 80; ++x) {
                mask.scanLine(y)[x] = 255;
                before += 255;
            }
        ShapeShadow::blurAlpha(mask, 5);
        qint64 after = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                after += mask.constScanLine(y)[x];
        // Blurring moves coverage but keeps its total. The square sums to 1600 * 255 = 408000, and
        // 2 percent, or 8160, is allowed for rounding.
        QVERIFY(std::abs(after - before) < before / 50);

        // Along the middle row, the edge of the square lies between x = 39 and 40.
        const auto alpha = [&](int x) { return int(mask.constScanLine(60)[x]); };
        // 20 pixels, or four deviations, from the nearest edge, so the blur has practically no
        // effect here.
        QVERIFY(std::abs(alpha(60) - 255) <= 2);
        QVERIFY(std::abs(alpha(40) - 140) <= 15); // half a pixel inside the edge
        // The pixel's centre is 4.5 from the edge, or 0.9 deviations, where a Gaussian leaves
        // about 18 percent, or 47.
        QVERIFY(std::abs(alpha(35) - 45) <= 12);  // one standard deviation out
        QVERIFY(alpha(24) <= 3);                  // three out
        // Exactly 0 at seven deviations: the blur's reach is finite.
        QCOMPARE(alpha(5), 0);

        // A deviation of 0 must leave the mask as it is. The mask is already blurred, so any
        // further smoothing would show in the comparison.
        QImage untouched = mask.copy();
        ShapeShadow::blurAlpha(untouched, 0);
        QCOMPARE(untouched, mask);
    }

    // While the height animates the shadow is drawn from slices of one blurred shape; it must
    // look the same as blurring the whole shape at that height.
    void slicedShadowMatchesAWholeBlur_data()
    {
        QTest::addColumn<QSizeF>("card");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("open card") << QSizeF(560, 174) << 1.0;
        QTest::newRow("opening") << QSizeF(560, 97) << 1.0;
        QTest::newRow("too short to slice") << QSizeF(560, 30) << 1.0;
        QTest::newRow("opening, narrow") << QSizeF(301, 97) << 1.0;
        QTest::newRow("too narrow to slice across") << QSizeF(40, 120) << 1.0;
        QTest::newRow("double density") << QSizeF(560, 174) << 2.0;
    }
    void slicedShadowMatchesAWholeBlur()
    {
        QFETCH(QSizeF, card);
        QFETCH(qreal, dpr);
        ShapeShadow shadow;
        shadow.setRadius(26);
        shadow.setColor(QColor(0, 0, 0, 128));
        shadow.setBlur(10);
        shadow.setOffsetY(4);
        // The overhang is the room the shadow needs on every side, so the item is the card plus
        // twice that in both directions.
        const qreal o = shadow.overhang();
        shadow.setSize(card + QSizeF(2 * o, 2 * o));
        const QSize pixels = (shadow.size() * dpr).toSize();

        QImage painted(pixels, QImage::Format_ARGB32_Premultiplied);
        painted.setDevicePixelRatio(dpr);
        for (int frame = 0; frame < 2; ++frame) { // the second frame draws from the kept slices
            // Cleared for each frame, or the second one would be laid over the first and come out
            // too dark.
            painted.fill(Qt::transparent);
            QPainter p(&painted);
            shadow.paint(&p);
        }
        // The reference: the whole shape blurred at this size, in device pixels like the painted
        // image.
        const QImage whole = shadow.render(pixels, dpr);
        // Keeps the largest difference over all pixels, so a failure reports how far off the
        // slices are. A difference of 1 is accepted as rounding.
        int worst = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                worst = std::max(worst, std::abs(qAlpha(painted.pixel(x, y)) - qAlpha(whole.pixel(x, y))));
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        // Half-transparent black, strongest under the card's middle.
        QVERIFY(qAlpha(whole.pixel(pixels.width() / 2, pixels.height() / 2)) >= 126);
    }

    // The scene graph draws the same slices; the card grows, shrinks below the sliced size (a
    // picture of its own) and grows again in one window, as an animation does.
    void shownShadowMatchesAWholeBlur()
    {
        QQuickWindow window;
        window.setColor(Qt::white); // a grab may carry no alpha: the shadow over white instead
        // The shadow has to fit, since the comparison reads the grab over the item's full size.
        // For the largest card this leaves 40 on each side for the overhang.
        window.resize(640, 260);
        ShapeShadow shadow(window.contentItem());
        shadow.setRadius(26);
        shadow.setColor(QColor(0, 0, 0, 128));
        shadow.setBlur(10);
        shadow.setOffsetY(4);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const qreal o = shadow.overhang();
        for (const QSizeF card : {QSizeF(560, 174), QSizeF(560, 30), QSizeF(301, 97), QSizeF(560, 174)}) {
            shadow.setSize(card + QSizeF(2 * o, 2 * o));
            // Grabbing renders a frame with the new size, so no separate wait is needed between
            // the steps.
            const QImage grabbed = window.grabWindow();
            const QSize pixels = shadow.size().toSize();
            const QImage whole = shadow.render(pixels, 1.0);
            // Black with alpha a over white gives a red value of 255 - a, so alpha 128 should read
            // as 127. That is how the grab is compared with the reference.
            int worst = 0;
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x)
                    worst = std::max(worst, std::abs(qRed(grabbed.pixel(x, y)) - (255 - qAlpha(whole.pixel(x, y)))));
            QVERIFY2(worst <= 1, qPrintable(QStringLiteral("%1 at %2x%3").arg(worst).arg(card.width()).arg(card.height())));
        }
    }

    void drawnMascotScalesWithItsSize()
    {
        auto view = showMascot();
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QCOMPARE(root->width(), 18.0);
        QCOMPARE(root->height(), 18.0);
        // Here find() must also return hidden items, because both variants exist and only their
        // visibility tells which one is used.
        QVERIFY(!ViewItems::find(root, QStringLiteral("mascotImage"))->isVisible());
        QVERIFY(ViewItems::find(root, QStringLiteral("mascotDrawn"))->isVisible());

        const auto eyes = ViewItems::all(root, QStringLiteral("mascotEye"));
        QCOMPARE(eyes.size(), 2);
        const QRectF left = rectIn(eyes[0], root);
        const QRectF right = rectIn(eyes[1], root);
        // Everything scales with the size of 18: the eye is 0.22 by 0.34 of it, giving 3.96 by
        // 6.12, and the gap is 0.16, or 2.88.
        QCOMPARE(left.width(), 3.96);
        QCOMPARE(left.height(), 6.12);
        QCOMPARE(right.size(), left.size());
        QCOMPARE(right.left() - left.right(), 0.16 * 18);
        // The pair sits in the middle of the square.
        QCOMPARE(left.left() + right.right(), 18.0);
        // Being centred means that both margins are equal, so the two edges add up to 18: here
        // 5.94 and 12.06.
        QCOMPARE(left.top() + left.bottom(), 18.0);
        QCOMPARE(eyes[0]->property("color").value<QColor>(), Palette::accent());

        for (QQuickItem *eye : eyes) {
            auto *pupil = ViewItems::find(eye, QStringLiteral("mascotPupil"));
            const QRectF dot = rectIn(pupil, eye);
            // The pupil scales in the same way: 0.08 * 18 = 1.44 across and 0.06 * 18 = 1.08 below
            // the eye's top.
            QCOMPARE(dot.width(), 1.44);
            QCOMPARE(dot.height(), 1.44);
            QCOMPARE(dot.top(), 1.08);
            QCOMPARE(dot.center().x(), eye->width() / 2);
            QCOMPARE(pupil->property("color").value<QColor>(), Palette::primaryText());
        }

        auto *border = ViewItems::find(root, QStringLiteral("mascotBorder"));
        // 0.3 * 18, so the corner radius grows with the emblem, too.
        QCOMPARE(border->property("radius").toReal(), 5.4);
        QCOMPARE(rectIn(border, root), QRectF(0, 0, 18, 18));
        QObject *line = border->property("border").value<QObject *>();
        QCOMPARE(line->property("width").toReal(), 0.5);
        const auto lineColour = line->property("color").value<QColor>();
        QCOMPARE(lineColour.rgb(), Palette::primaryText().rgb());
        // The alpha is compared with a tolerance, because QColor stores it in 16 bits and 0.12
        // does not come back exactly.
        QVERIFY(std::abs(lineColour.alphaF() - 0.12) < 0.001);
        QCOMPARE(accessibleName(root).toString(), QStringLiteral("Pellori"));
    }

    void shippedImageReplacesTheDrawnEmblem()
    {
        // Deletes the picture when the test ends; the view is declared later and so is gone by
        // then.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mascot.png"));
        QImage picture(36, 36, QImage::Format_ARGB32);
        // One flat colour, which stays the same when 36 pixels are scaled down to 18, so the grab
        // can be compared exactly.
        picture.fill(QColor(200, 40, 40));
        QVERIFY(picture.save(path));

        auto view = showMascot(QUrl::fromLocalFile(path));
        QVERIFY(view);
        QQuickItem *root = view->rootObject();
        QVERIFY(ViewItems::find(root, QStringLiteral("mascotImage"))->isVisible());
        QVERIFY(!ViewItems::find(root, QStringLiteral("mascotDrawn"))->isVisible());
        // The border is not part of the drawn emblem: it stays visible with a picture as well.
        QVERIFY(ViewItems::find(root, QStringLiteral("mascotBorder"))->isVisible());
        QCOMPARE(accessibleName(root).toString(), QStringLiteral("Pellori"));

        const QImage shot = view->grabWindow();
        QCOMPARE(QColor(shot.pixel(9, 9)), QColor(200, 40, 40));
        QCOMPARE(QColor(shot.pixel(0, 0)), QColor(128, 128, 128)); // clipped to the rounded outline
    }
};

QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
