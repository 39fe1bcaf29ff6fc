// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakePasteboard.h"
#include "support/ManualClock.h"
#include "support/ViewItems.h"
#include "clipboard/ClipboardStore.h"
#include "ui/Palette.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

// Loads the clipboard page from QML into a real window and checks its geometry, colours, hovering,
// clicks and scrolling. Behind the page stands a store fed by a fake pasteboard and a clock that
// moves when told to. A test usually records its copies first and then calls show(), which hands
// the store to the page; emptyHistory() copies after loading to see the page follow. Helpers find
// items by name and turn rows into window positions for the mouse. The page holds a bare pointer
// to the store, so cleanup() drops the view first.
class TestClipboardView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FakePasteboard m_pasteboard;
    ManualClock m_clock;
    std::unique_ptr<ClipboardStore> m_store;
    std::unique_ptr<QQuickView> m_view;

    // The clock step equals the value given to start() in init(). Stepping after each copy lets
    // the store take up one text before the next replaces it on the pasteboard.
    void record(const QString &text)
    {
        m_pasteboard.copyFromElsewhere(text);
        m_clock.advance(1.0);
    }
    void show()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->setColor(Qt::black);
        // Initial properties are used when the root object is created, so they must be set before
        // setSource(). The store stays owned by m_store.
        m_view->setInitialProperties({{"clipboard", QVariant::fromValue(m_store.get())}});
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setSource(QUrl(QStringLiteral("qrc:/Pellori/ClipboardView.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(QDebug::toString(m_view->errors())));
        // The root item takes this size. At 26 pixels a row, 120 pixels hold four whole rows and
        // part of a fifth.
        m_view->resize(528, 120);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *find(const char *name) const { return ViewItems::find(root(), QLatin1String(name)); }
    static QRgb colourOf(QQuickItem *item) { return item->property("color").value<QColor>().rgba(); }
    // The rows on screen, top to bottom.
    QList<QQuickItem *> rows() const
    {
        QList<QQuickItem *> list;
        for (QQuickItem *text : ViewItems::all(root(), "rowText")) {
            // isVisible() is also false when an ancestor is hidden, so the result is empty while
            // the list itself is hidden.
            if (text->parentItem()->isVisible())
                list.append(text->parentItem());
        }
        // Item order in the scene need not follow position. Sorting by y makes rows().at(2) the
        // third row from the top.
        std::sort(list.begin(), list.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        return list;
    }
    static QQuickItem *part(QQuickItem *row, const char *name)
    {
        // Null when the row has no part of that name.
        const auto found = ViewItems::all(row, name);
        return found.isEmpty() ? nullptr : found.first();
    }
    QPoint centreOf(QQuickItem *item) const
    {
        // Scene coordinates are window coordinates here, which is what the QTest mouse calls
        // expect. A third row from y 52 to 78 gives y 65.
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

private slots:
    void init()
    {
        // The pasteboard starts afresh for each test, but the clock does not: its time runs on
        // from one test to the next.
        m_pasteboard = FakePasteboard();
        m_store = std::make_unique<ClipboardStore>(m_pasteboard, m_clock,
                                                   m_dir.filePath(QStringLiteral("clipboard.json")));
        m_store->start(1.0);
    }
    void cleanup()
    {
        m_view.reset();
        m_store.reset();
        // The next test uses the same path, so a history left here would be waiting for its store.
        QFile::remove(m_dir.filePath(QStringLiteral("clipboard.json")));
    }

    void emptyHistory()
    {
        show();
        QCOMPARE(root()->height(), 120.0);
        auto *empty = find("emptyText");
        QVERIFY(empty->isVisible());
        QVERIFY(!find("list")->isVisible());
        QCOMPARE(empty->property("text").toString(), QStringLiteral("Nothing copied yet"));
        QCOMPARE(empty->property("font").value<QFont>().pixelSize(), 11);
        QCOMPARE(colourOf(empty), Palette::mutedText().rgba());
        // Leading edge, centred vertically in the whole page.
        QCOMPARE(empty->x(), 0.0);
        QCOMPARE(empty->height(), 120.0);
        QCOMPARE(empty->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));
        QCOMPARE(empty->property("verticalAlignment").toInt(), int(Qt::AlignVCenter));

        // The page follows the store: the first copy replaces the text by the list.
        record(QStringLiteral("first"));
        QTRY_VERIFY_WITH_TIMEOUT(find("list")->isVisible(), 20000);
        QVERIFY(!empty->isVisible());
        // Waited for separately, because the list can become visible before its rows have been
        // created.
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), 1, 20000);
    }

    void multiLineEntryShowsOnOneLineAndCopiesWhole()
    {
        // Line feeds at both ends, one between the lines and trailing blanks: the label must drop
        // the outer ones and turn the inner one into a single space.
        const QString text = QStringLiteral("\n\nfirst line\nsecond line  \n");
        record(text);
        record(QStringLiteral("other"));
        show();
        // The newest copy is on top, so "other" is row 0 and the multi-line text row 1.
        const auto shown = rows();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.first()->height(), 26.0);
        QCOMPARE(shown.at(1)->y() - shown.first()->y(), 26.0);
        QQuickItem *label = part(shown.at(1), "rowText");
        QCOMPARE(label->property("text").toString(), QStringLiteral("first line second line"));
        QCOMPARE(label->property("lineCount").toInt(), 1);
        QCOMPARE(label->property("font").value<QFont>().pixelSize(), 11);

        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centreOf(shown.at(1)));
        // The click hands out the stored text with its line feeds, not the shortened label, and
        // moves the entry to the front.
        QCOMPARE(m_pasteboard.text, std::optional<QString>(text));
        QCOMPARE(m_store->entries().first().text, text);
    }

    void longTextEndsWithAnEllipsis()
    {
        // Far wider than the 528-pixel window at this font size, so the label has to cut it.
        record(QString(300, QLatin1Char('w')));
        show();
        QQuickItem *row = rows().first();
        QQuickItem *label = part(row, "rowText");
        QVERIFY(label->property("truncated").toBool());
        // Stack spacing, the spacer's 8 and spacing again keep it clear of the symbol.
        QQuickItem *symbol = part(row, "copySymbol");
        // 8 + 8 + 8 = 24 pixels between the end of the label and the symbol.
        QCOMPARE(symbol->x() - (label->x() + label->width()), 24.0);
        QCOMPARE(symbol->x() + symbol->width(), row->width());
    }

    void copySymbolShowsOnHoverInPlace()
    {
        record(QStringLiteral("hover me"));
        show();
        // Earlier tests leave the pointer over where the first row now is.
        QTest::mouseMove(m_view.get(), QPoint(10, 110));
        QQuickItem *row = rows().first();
        QQuickItem *label = part(row, "rowText");
        QQuickItem *symbol = part(row, "copySymbol");
        QCOMPARE(symbol->property("symbol").toString(), QStringLiteral("doc.on.doc"));
        QCOMPARE(symbol->property("pixelSize").toReal(), 9.0);
        QCOMPARE(colourOf(symbol), Palette::mutedText().rgba());
        // Polled, since the effect of the pointer's move may take a while to show.
        QTRY_COMPARE_WITH_TIMEOUT(symbol->opacity(), 0.0, 20000);
        QCOMPARE(colourOf(label), Palette::secondaryText().rgba());
        // Taken while the row is not hovered and compared again during the hover: showing the
        // symbol must not shift or resize anything.
        const QRectF labelBefore(label->position(), label->size());
        const QRectF symbolBefore(symbol->position(), symbol->size());

        // Over the empty space between text and symbol still counts as the row.
        const QPoint gap = row->mapToScene(QPointF((label->width() + symbol->x()) / 2, 13)).toPoint();
        // Halfway between the label's width and the symbol's left edge, for example x 492 for 480
        // and 504; 13 is the middle of the 26-pixel row.
        QTest::mouseMove(m_view.get(), gap);
        QTRY_COMPARE_WITH_TIMEOUT(symbol->opacity(), 1.0, 20000);
        QCOMPARE(colourOf(label), Palette::primaryText().rgba());
        QCOMPARE(QRectF(label->position(), label->size()), labelBefore);
        QCOMPARE(QRectF(symbol->position(), symbol->size()), symbolBefore);

        // The only row ends at y 26, so y 110 is off the row but still inside the page.
        QTest::mouseMove(m_view.get(), QPoint(10, 110));
        QTRY_COMPARE_WITH_TIMEOUT(symbol->opacity(), 0.0, 20000);
        QCOMPARE(colourOf(label), Palette::secondaryText().rgba());
    }

    void clickingTheThirdRowMovesItToTheTop()
    {
        // Recorded in this order, the list reads A, B, C from the top, which puts C in the third
        // row.
        for (const char *t : {"C", "B", "A"})
            record(QString::fromLatin1(t));
        show();
        const QPoint third = centreOf(rows().at(2));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, third);

        QCOMPARE(m_pasteboard.text, std::optional<QString>(QStringLiteral("C")));
        // The macro evaluates rows() again on each try, so it sees the list after the move: C, A,
        // B.
        QTRY_COMPARE_WITH_TIMEOUT(part(rows().first(), "rowText")->property("text").toString(),
                                  QStringLiteral("C"), 20000);
        // The row under the pointer now shows the entry that was second.
        QCOMPARE(part(rows().at(2), "rowText")->property("text").toString(), QStringLiteral("B"));
        QVERIFY(rows().at(2)->contains(rows().at(2)->mapFromScene(third)));
    }

    void twentyEntriesScrollInsideThePage()
    {
        for (int i = 0; i < 20; ++i)
            record(QStringLiteral("entry %1").arg(i));
        show();
        auto *list = find("list");
        QCOMPARE(list->height(), 120.0);
        QVERIFY(list->clip());
        // 20 rows of 26 pixels make 520, of which 120 fit. Polled because a list view may estimate
        // its content height until it settles.
        QTRY_COMPARE_WITH_TIMEOUT(list->property("contentHeight").toReal(), 20 * 26.0, 20000);
        QCOMPARE(list->property("contentY").toReal(), 0.0);

        // An angle of -120 is one wheel notch downwards. The pixel delta is empty, so the list has
        // to scroll by the angle.
        QWheelEvent wheel(QPointF(100, 60), m_view->mapToGlobal(QPointF(100, 60)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_view.get(), &wheel);
        // Any movement will do, as the distance of one notch is left open.
        QTRY_VERIFY_WITH_TIMEOUT(list->property("contentY").toReal() > 0, 20000);
    }
};

QTEST_MAIN(TestClipboardView)
#include "tst_clipboardview.moc"
