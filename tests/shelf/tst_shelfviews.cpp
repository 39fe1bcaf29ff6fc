// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShelfPage.h"
#include "WindowDrag.h"
#include "ui/Palette.h"

#include <QtTest>

namespace {

// The width and height the expected positions below are worked out from: a part 56 high centred in
// 120 starts at 32.
constexpr QSize pageSize(528, 120);

// Gives the colour as packed 8-bit channels, so two colours compare equal even if QColor holds
// them with different precision.
QRgb colorOf(QObject *object, const char *name = "color") { return object->property(name).value<QColor>().rgba(); }
// Turns the 8-bit alpha back into the percentage it was set from: 5 % is stored as 13, and 13 *
// 100 / 255 is 5.1, which rounds to 5.
int alphaPercent(QRgb color) { return qRound(qAlpha(color) * 100 / 255.0); }

// The text of an item's own tooltip.
QString toolTipOf(QObject *item)
{
    // Looks at direct children alone, so a tip deeper inside is not taken for the item's own. The
    // class name is matched by its start because the QML engine adds a suffix to the names of
    // types written in QML.
    for (QObject *child : item->children()) {
        if (QByteArray(child->metaObject()->className()).startsWith("HoverTip"))
            return child->property("text").toString();
    }
    // A text no real tip has, so a missing tooltip fails the comparison with a readable message.
    return QStringLiteral("<no tooltip>");
}

} // namespace

// Shows the shelf page over a real store and a sharing object that records what is sent, then
// looks items up by name and checks their place, colour and text. Later tests add the mouse, the
// wheel and drags and follow the effect through to the store. Positions are in scene coordinates,
// and what may change a moment later or is animated is polled for.
class TestShelfViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQuickView> page(ShelfObjects &o)
    {
        // The view gets pointers to the shelf and the preferences, so the ShelfObjects must
        // outlive it; each test declares them before the view.
        return showView(QStringLiteral("FileShelfView.qml"),
                        {{"shelf", QVariant::fromValue(&o.shelf)}, {"preferences", QVariant::fromValue(&o.preferences)}},
                        pageSize);
    }

private slots:
    void componentsDecideTheParts_data()
    {
        QTest::addColumn<bool>("airdrop");
        QTest::addColumn<bool>("shelf");
        QTest::addColumn<bool>("divider");
        QTest::addColumn<qreal>("placeholderX"); // -1: no placeholder
        // The placeholder starts after the zone, a gap, the divider and another gap: 62 + 12 + 1 +
        // 12 = 87. With the shelf alone it starts at 0.
        QTest::newRow("both") << true << true << true << 62.0 + 12 + 1 + 12;
        QTest::newRow("only shelf") << false << true << false << 0.0;
        QTest::newRow("only airdrop") << true << false << false << -1.0;
    }
    void componentsDecideTheParts()
    {
        QFETCH(bool, airdrop);
        QFETCH(bool, shelf);
        QFETCH(bool, divider);
        QFETCH(qreal, placeholderX);
        ShelfObjects o;
        o.preferences.setEnabled(NotchComponent::airdrop, airdrop);
        o.preferences.setEnabled(NotchComponent::shelf, shelf);
        auto view = page(o);
        QVERIFY(view);
        QCOMPARE(view->rootObject()->height(), 120.0);

        QQuickItem *zone = ViewItems::find(view.get(), "airDropZone");
        QVERIFY(zone);
        QCOMPARE(zone->isVisible(), airdrop);
        // Centred in the page: (120 - 56) / 2 = 32.
        if (airdrop)
            QCOMPARE(sceneRect(zone), QRectF(0, 32, 62, 56));

        QQuickItem *line = ViewItems::find(view.get(), "shelfDivider");
        QCOMPARE(line->isVisible(), divider);
        if (divider) {
            // The divider stands 12 after the zone, 62 + 12 = 74, and is centred as well: (120 -
            // 44) / 2 = 38.
            QCOMPARE(sceneRect(line), QRectF(74, 38, 1, 44));
            QCOMPARE(colorOf(line), Palette::hairline().rgba());
        }

        QQuickItem *placeholder = ViewItems::find(view.get(), "shelfPlaceholder");
        // A negative position in the row means that the shelf part is off. Otherwise the
        // placeholder is 441 wide beside the zone, 528 - 87, or the full 528 without it.
        QCOMPARE(placeholder->isVisible(), placeholderX >= 0);
        if (placeholderX >= 0) {
            // It fills the rest of the row, 22 below the top and 22 above the bottom.
            QCOMPARE(sceneRect(placeholder), QRectF(placeholderX, 22, 528 - placeholderX, 76));
        }
        // The shelf is empty in all rows, so the scroller for chips stays hidden even where the
        // shelf part is on.
        QVERIFY(!ViewItems::find(view.get(), "shelfScroller")->isVisible());

        // Switching a component on later redraws the page.
        o.preferences.setEnabled(NotchComponent::airdrop, true);
        o.preferences.setEnabled(NotchComponent::shelf, true);
        // The divider shows just when both parts are on, so waiting for it covers both switches.
        // The placeholder found before them is used again below, so it has to be the same item,
        // shown again and not made anew.
        QTRY_VERIFY_WITH_TIMEOUT(ViewItems::find(view.get(), "shelfDivider")->isVisible(), 20000);
        QVERIFY(placeholder->isVisible());
    }

    void emptyShelfShowsTheDashedPlaceholder()
    {
        ShelfObjects o;
        auto view = page(o);
        QVERIFY(view);
        QQuickItem *text = ViewItems::find(view.get(), "placeholderText");
        QCOMPARE(text->property("text").toString(), QStringLiteral("Drop files here"));
        QCOMPARE(text->property("font").value<QFont>().pixelSize(), 11);
        QCOMPARE(colorOf(text), Palette::mutedText().rgba());
        const QRectF box = sceneRect(ViewItems::find(view.get(), "shelfPlaceholder"));
        QVERIFY((sceneRect(text).center() - box.center()).manhattanLength() <= 1); // centring rounds to pixels

        QQuickItem *outline = ViewItems::find(view.get(), "placeholderOutline");
        QVERIFY(outline);
        QCOMPARE(sceneRect(outline), box);
        QCOMPARE(outline->property("radius").toReal(), 10.0);
        QCOMPARE(outline->property("strokeWidth").toReal(), 1.0);
        // Dashes are measured in stroke widths; with a stroke of 1 this means 4 pixels drawn and 4
        // left out.
        QCOMPARE(outline->property("dashPattern").value<QList<qreal>>(), (QList<qreal>{4, 4}));
        const QRgb stroke = colorOf(outline, "strokeColor");
        // qRgb drops the alpha, so the hue is compared with the palette by itself and the opacity
        // separately below.
        QCOMPARE(qRgb(qRed(stroke), qGreen(stroke), qBlue(stroke)), Palette::primaryText().rgb());
        QCOMPARE(alphaPercent(stroke), 14);
    }

    void chipsFollowTheShelfAndTheLastRemovalBringsThePlaceholderBack()
    {
        ShelfObjects o;
        o.addFiles({"one.txt"});
        // The second batch goes to the front, which gives two, three, one.
        o.addFiles({"two.png", "three.pdf"});
        auto view = page(o);
        QVERIFY(view);
        QVERIFY(!ViewItems::find(view.get(), "shelfPlaceholder")->isVisible());
        QVERIFY(ViewItems::find(view.get(), "shelfScroller")->isVisible());

        QList<QQuickItem *> chips = shelfChips(view.get());
        QCOMPARE(chips.size(), 3);
        const QStringList expected{"two.png", "three.pdf", "one.txt"};
        for (int i = 0; i < 3; ++i) {
            // 10 apart, after the zone and the divider, centred in the row.
            QCOMPARE(sceneRect(chips[i]), QRectF(87 + i * 72, 32, 62, 56));
            QCOMPARE(ViewItems::find(chips[i], "chipName")->property("text").toString(), expected[i]);
            // The chip shows the bare name, the tooltip the full path.
            QCOMPARE(toolTipOf(chips[i]),
                     o.dir.filePath(expected[i]));
        }
        QQuickItem *name = ViewItems::find(chips[0], "chipName");
        QCOMPARE(name->property("font").value<QFont>().pixelSize(), 9);
        QCOMPARE(colorOf(name), Palette::secondaryText().rgba());
        QQuickItem *icon = ViewItems::find(chips[0], "chipIcon");
        QCOMPARE(icon->size(), QSizeF(28, 28));
        QCOMPARE(icon->property("status").toInt(), 1); // Image.Ready: the theme had an icon

        // The shelf changes, the page follows: removing every chip brings the placeholder back.
        while (!o.shelf.items().isEmpty())
            o.shelf.remove(o.shelf.items().first());
        QTRY_VERIFY_WITH_TIMEOUT(ViewItems::find(view.get(), "shelfPlaceholder")->isVisible(), 20000);
        QVERIFY(!ViewItems::find(view.get(), "shelfScroller")->isVisible());
        // The files are still on disk although their chips are gone.
        QVERIFY(QFile::exists(o.dir.filePath("one.txt")));
    }

    // A long shelf makes a screenful of chips and reuses them as the wheel scrolls along.
    void longShelfMakesOnlyTheChipsInView()
    {
        ShelfObjects o;
        QStringList names;
        for (int i = 0; i < 2000; ++i)
            names << QStringLiteral("file%1.txt").arg(i, 4, 10, QLatin1Char('0'));
        o.addFiles(names);
        auto view = page(o);
        QVERIFY(view);
        QQuickItem *scroller = ViewItems::find(view.get(), "shelfScroller");
        const QRectF area = sceneRect(scroller);
        // Names the chips that can be seen. The view may hold others ready outside the area or
        // hidden for reuse, and those must not count.
        const auto shown = [&] {
            QStringList list;
            for (QQuickItem *chip : shelfChips(view.get())) {
                if (chip->isVisible() && sceneRect(chip).intersects(area))
                    list << ViewItems::find(chip, "chipName")->property("text").toString();
            }
            return list;
        };
        QCOMPARE(shown().mid(0, 2), QStringList({"file0000.txt", "file0001.txt"}));
        // At 72 a chip, about six fit into the 441 beside the zone. The limit of 20 leaves room
        // for chips kept ready, yet is far below 2000.
        QVERIFY2(shelfChips(view.get()).size() < 20,
                 qPrintable(QString::number(shelfChips(view.get()).size())));

        // To the far end, a few large turns of the wheel.
        const QPointF at = area.center();
        for (int i = 0; i < 4; ++i) {
            // One notch of a wheel is 120, so each event is 1000 notches. The row is about 2000 *
            // 72 = 144000 long, so four of them overshoot and the view has to stop at its end. The
            // turn is vertical although the row runs sideways.
            QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120000), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view.get(), &wheel);
        }
        QTRY_COMPARE_WITH_TIMEOUT(shown().last(), QStringLiteral("file1999.txt"), 20000);
        QQuickItem *last = nullptr;
        // Takes the last visible chip, which relies on shelfChips giving them in row order, as the
        // check on the last name above does.
        for (QQuickItem *chip : shelfChips(view.get())) {
            if (chip->isVisible())
                last = chip;
        }
        // The last chip keeps room for its remove button at the right edge.
        QCOMPARE(sceneRect(last).right() + 4, area.right());
        // Counted again after the scroll: chips passed on the way must have been reused or
        // dropped, not piled up.
        QVERIFY2(shelfChips(view.get()).size() < 20,
                 qPrintable(QString::number(shelfChips(view.get()).size())));
    }

    void removeButtonShowsOnlyOverItsChip()
    {
        ShelfObjects o;
        o.addFiles({"a.txt", "b.txt"});
        auto view = page(o);
        QVERIFY(view);
        QList<QQuickItem *> chips = shelfChips(view.get());
        QCOMPARE(chips.size(), 2);
        auto button = [](QQuickItem *chip) { return ViewItems::find(chip, "chipRemoveButton"); };
        auto fill = [](QQuickItem *chip) { return colorOf(ViewItems::find(chip, "chipBackground")); };

        // The chips start at y 32, so this corner is over none of them.
        QTest::mouseMove(view.get(), QPoint(5, 5));
        QVERIFY(!button(chips[0])->isVisible() && !button(chips[1])->isVisible());
        QCOMPARE(alphaPercent(fill(chips[0])), 5);

        QTest::mouseMove(view.get(), sceneRect(chips[1]).center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(button(chips[1])->isVisible(), 20000);
        QVERIFY(!button(chips[0])->isVisible());
        QCOMPARE(alphaPercent(fill(chips[1])), 9);
        QCOMPARE(alphaPercent(fill(chips[0])), 5);

        // Its top-right corner sits 4 right of and 4 above the chip's.
        const QRectF chip = sceneRect(chips[1]), cross = sceneRect(button(chips[1]));
        // The button hangs over the chip's corner, so part of it lies outside the chip. The next
        // step depends on that.
        QCOMPARE(cross.topRight(), chip.topRight() + QPointF(4, -4));
        QCOMPARE(button(chips[1])->property("symbol").toString(), QStringLiteral("xmark.circle.fill"));
        QCOMPARE(button(chips[1])->property("pixelSize").toReal(), 11.0);
        QCOMPARE(colorOf(button(chips[1])), Palette::secondaryText().rgba());

        // Resting on the part of the button outside the chip keeps it.
        QTest::mouseMove(view.get(), QPoint(int(chip.right()) + 2, int(chip.top()) - 2));
        // The pointer is 2 beyond the corner, within the 4 of the overhang. If hovering counted
        // for the chip alone, the button would vanish as the pointer reached for it.
        QVERIFY(button(chips[1])->isVisible());

        QTest::mouseMove(view.get(), QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(!button(chips[1])->isVisible(), 20000);

        // Clicking it takes that file off the shelf, never off the disk.
        QTest::mouseMove(view.get(), chip.center().toPoint());
        // The button must be showing before it is clicked, as a hidden item takes no clicks.
        QTRY_VERIFY_WITH_TIMEOUT(button(chips[1])->isVisible(), 20000);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, cross.center().toPoint());
        QCOMPARE(o.shelf.items().size(), 1);
        // The chip clicked was the second, so a.txt must be the one left.
        QCOMPARE(FileShelfStore::storedPath(o.shelf.items().first().localPath()), o.dir.filePath("a.txt"));
        QVERIFY(QFile::exists(o.dir.filePath("b.txt")));
    }

    void longNamesAreShortenedInTheMiddle()
    {
        ShelfObjects o;
        // Both go in as one batch and keep their order, so the long name is the first chip.
        o.addFiles({"quarterly-report-final-version.pdf", "ok.txt"});
        auto view = page(o);
        QVERIFY(view);
        QList<QQuickItem *> chips = shelfChips(view.get());
        QQuickItem *longName = ViewItems::find(chips[0], "chipName");
        QQuickItem *shortName = ViewItems::find(chips[1], "chipName");
        // Text sets this when it had to cut the string, so the short name checks that nothing is
        // cut without need.
        QVERIFY(longName->property("truncated").toBool());
        QVERIFY(!shortName->property("truncated").toBool());
        QCOMPARE(longName->property("elide").toInt(), int(Qt::ElideMiddle));
        // A chip is 62 wide, and the label must not reach beyond it.
        QVERIFY(longName->width() <= 62);
    }

    // The service brings no picture, so the zone always shows its symbol.
    void airDropZoneLookAndItsClick()
    {
        ShelfObjects o;
        o.addFiles({"a.txt"});
        // Two batches, so the shelf reads b, c, a, which differs from the order of adding; the
        // click below has to send the shelf's order.
        o.addFiles({"b.txt", "c.txt"});
        auto view = page(o);
        QVERIFY(view);
        QQuickItem *zone = ViewItems::find(view.get(), "airDropZone");
        QCOMPARE(ViewItems::find(zone, "airDropSymbol")->property("symbol").toString(),
                 QStringLiteral("dot.radiowaves.up.forward"));
        QCOMPARE(ViewItems::find(zone, "airDropSymbol")->property("pixelSize").toReal(), 15.0);
        QQuickItem *title = ViewItems::find(zone, "airDropTitle");
        QCOMPARE(title->property("text").toString(), QStringLiteral("AirDrop"));
        QCOMPARE(title->property("font").value<QFont>().pixelSize(), 9);
        QCOMPARE(colorOf(title), Palette::secondaryText().rgba());
        QCOMPARE(toolTipOf(zone),
                 QStringLiteral("Drop files to AirDrop them, or click to send the whole tray"));
        QRgb fill = colorOf(ViewItems::find(zone, "airDropBackground"));
        QCOMPARE(alphaPercent(fill), 5);

        QTest::mouseMove(view.get(), sceneRect(zone).center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(zone->property("isHovering").toBool(), 20000);
        // Read again, because fill is a copy of the colour from before the pointer came.
        fill = colorOf(ViewItems::find(zone, "airDropBackground"));
        QCOMPARE(alphaPercent(fill), 10); // hover is not animated

        // A click sends the whole shelf, in its order, and leaves it as it was.
        const QStringList before = shelfPaths(o.shelf);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, sceneRect(zone).center().toPoint());
        // No wait here: sending the shelf happens within the click itself, while a dropped file's
        // URL comes in later.
        QCOMPARE(o.sharing.sent.size(), 1);
        QList<QUrl> expected;
        for (const QString &path : before)
            expected << QUrl::fromLocalFile(path);
        QCOMPARE(o.sharing.sent.first(), expected);
        QCOMPARE(shelfPaths(o.shelf), before);

        // An empty shelf: a click sends nothing.
        while (!o.shelf.items().isEmpty())
            o.shelf.remove(o.shelf.items().first());
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, sceneRect(zone).center().toPoint());
        QCoreApplication::processEvents();
        // Events have been processed, so a late send would have shown; the count is still that of
        // the first click.
        QCOMPARE(o.sharing.sent.size(), 1);
    }

    void fileDragTargetsTheZoneAndItsDropStaysOffTheShelf()
    {
        ShelfObjects o;
        auto view = page(o);
        QVERIFY(view);
        QQuickItem *zone = ViewItems::find(view.get(), "airDropZone");
        const QPointF inside = sceneRect(zone).center();

        // The two kinds the zone refuses come first, each leaving before the next enters, so
        // neither can account for the targeted state checked later.
        WindowDrag text{view.get(), {}};
        text.data.setText(QStringLiteral("hello"));
        QVERIFY(!text.moveTo(inside));
        QVERIFY(!zone->property("isTargeted").toBool());
        text.leave();

        WindowDrag web{view.get(), {}};
        WindowDrag::urls(&web.data, {QUrl("https://example.org/a.txt")});
        QVERIFY(!web.moveTo(inside));
        QVERIFY(!zone->property("isTargeted").toBool());
        web.leave();

        const QString a = o.make("a.txt");
        WindowDrag files{view.get(), {}};
        WindowDrag::urls(&files.data, {QUrl::fromLocalFile(a)});
        QVERIFY(files.moveTo(inside));
        QVERIFY(zone->property("isTargeted").toBool());
        // The targeted look eases in.
        QTRY_COMPARE_WITH_TIMEOUT(colorOf(ViewItems::find(zone, "airDropTitle")),
                                  Palette::accent().rgba(), 20000);
        // The border is an object of its own with its own colour, so the colour is read from it
        // and not from the outline.
        QObject *border = ViewItems::find(zone, "airDropOutline")->property("border").value<QObject *>();
        QTRY_COMPARE_WITH_TIMEOUT(alphaPercent(colorOf(border)), 60, 20000);
        // x 300 is far beyond the zone's 62, so the zone has to let go. The result of the move is
        // not used, since just the zone's state matters here.
        files.moveTo(QPointF(300, 60));
        QVERIFY(!zone->property("isTargeted").toBool());
        // The drag comes back over the zone, so it has to be able to target it again after
        // leaving.
        QVERIFY(files.moveTo(inside));
        QVERIFY(files.drop(inside));
        // The targeted state ends with the drop at once, although the file's URL is still on its
        // way.
        QVERIFY(!zone->property("isTargeted").toBool());
        // The URL comes in through the event loop, so the send is waited for: one batch with one
        // file, and nothing added to the shelf.
        QTRY_COMPARE_WITH_TIMEOUT(o.sharing.sent, (QList<QList<QUrl>>{{QUrl::fromLocalFile(a)}}), 20000);
        QVERIFY(o.shelf.items().isEmpty());
    }
};

QTEST_MAIN(TestShelfViews)
#include "tst_shelfviews.moc"
