// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/NotchModule.h"
#include "ui/Symbols.h"

#include <QFile>
#include <QFontInfo>
#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRawFont>
#include <QtTest>

// Checks that symbol names lead to drawable glyphs in the font file at Symbols::fontPath(), and
// that the pixmap, icon and QML routes use them. The table-driven test follows one name from code
// point to glyph index to outline, reading the font file directly. The later tests go through the
// Symbols functions and a live SymbolIcon, so they also cover size, colour and font matching. Test
// slots share no state and can run in any order.
class SymbolsTest : public QObject
{
    Q_OBJECT

private:
    // Loads the file itself at 24 pixels, with no font matching, so no fallback font can supply a
    // glyph. If the file can't be opened the result is an invalid font, which callers must test
    // with isValid().
    static QRawFont embeddedFont()
    {
        QFile file(Symbols::fontPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QRawFont(file.readAll(), 24);
    }

    // Counts partly transparent pixels too, so antialiased edges add to the total. A null image
    // gives 0.
    static int inkedPixels(const QImage &image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qAlpha(image.pixel(x, y)) > 0;
        return n;
    }

private slots:
    // Qt Test calls this first, then runs the test of the same name once per row.
    void everySymbolTheViewsUseIsAGlyphOfTheEmbeddedFont_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name :
             {"checklist", "tray.full", "music.note", "doc.on.clipboard", "chevron.down.circle", "gearshape", "xmark",
              "chevron.left", "chevron.right", "doc.on.doc", "dot.radiowaves.up.forward", "xmark.circle.fill",
              "shuffle", "backward.end.fill", "pause.fill", "play.fill", "forward.end.fill", "plus",
              "checkmark.circle.fill", "circle", "arrow.counterclockwise", "power"})
            QTest::newRow(name) << QString::fromLatin1(name);
        // The modes' symbols come from the enumeration, not from this list.
        for (NotchModule m : Notch::allModules())
            QTest::newRow(qPrintable(QLatin1String("mode ") + Notch::rawValue(m))) << Notch::symbol(m);
    }
    void everySymbolTheViewsUseIsAGlyphOfTheEmbeddedFont()
    {
        QFETCH(QString, name);
        const QRawFont font = embeddedFont();
        QVERIFY(font.isValid());
        const char32_t c = Symbols::codepoint(name);
        QVERIFY2(c != 0, qPrintable(name + QLatin1String(" is not in the table")));
        QVERIFY(font.supportsCharacter(c));
        const QList<quint32> glyphs = font.glyphIndexesForString(Symbols::glyph(name));
        QCOMPARE(glyphs.size(), 1);
        // Index 0 is a font's missing-glyph entry, so a count of one alone would not prove the
        // symbol is there.
        QVERIFY(glyphs.first() != 0);
        // A glyph can exist and still have no outline, as a space does.
        QVERIFY(!font.pathForGlyph(glyphs.first()).isEmpty());
    }

    void unknownNameDrawsNothing()
    {
        // Lookup is exact: neither the beginning of "gearshape" nor a different case of it may
        // match.
        QCOMPARE(Symbols::codepoint(QStringLiteral("gear")), char32_t(0));
        QVERIFY(Symbols::glyph(QStringLiteral("Gearshape")).isEmpty());
        const QImage image = Symbols::pixmap(QStringLiteral("no.such.symbol"), 24, Qt::white).toImage();
        // Checked before the ink, because a null image would also count 0 inked pixels.
        QCOMPARE(image.size(), QSize(24, 24));
        QCOMPARE(inkedPixels(image), 0);
    }

    // Drawn from the embedded font, different symbols give different pictures; a missing font
    // would give the same replacement box for all of them.
    void pixmapDrawsTheSymbolsOwnGlyphInItsColour()
    {
        const QColor colour(10, 200, 30);
        const QImage play = Symbols::pixmap(QStringLiteral("play.fill"), 32, colour).toImage();
        const QImage pause = Symbols::pixmap(QStringLiteral("pause.fill"), 32, colour).toImage();
        // The last argument scales the picture: 32 * 2 gives 64 pixels a side.
        const QImage tray = Symbols::pixmap(QStringLiteral("chevron.down.circle"), 32, colour, 2).toImage();
        QCOMPARE(play.size(), QSize(32, 32));
        QCOMPARE(tray.size(), QSize(64, 64));
        // Integer division makes the floor 102 of 1024 pixels here and 409 of 4096 below.
        QVERIFY(inkedPixels(play) > 32 * 32 / 10);
        QVERIFY(inkedPixels(tray) > 64 * 64 / 10);
        QVERIFY(play != pause);
        // A fully covered pixel carries the colour unchanged.
        bool sawSolid = false;
        // The break leaves only the inner loop, so the flag has to end the outer one.
        for (int y = 0; y < play.height() && !sawSolid; ++y)
            for (int x = 0; x < play.width(); ++x)
                if (qAlpha(play.pixel(x, y)) == 255) {
                    QCOMPARE(QColor(play.pixel(x, y)), colour);
                    sawSolid = true;
                    break;
                }
        // Without a solid pixel the colour comparison would never have run.
        QVERIFY(sawSolid);

        const QIcon icon = Symbols::icon(QStringLiteral("chevron.down.circle"));
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(22, 22)));
    }

    void symbolIconResolvesToTheEmbeddedFont()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/")); // where Qt 6.4 puts the module's qmldir
        QQmlComponent component(&engine);
        component.setData("import Pellori\nimport QtQuick\n"
                          "SymbolIcon { symbol: \"gearshape\"; pixelSize: 10; weight: Font.Medium }",
                          QUrl(QStringLiteral("qrc:/test.qml")));
        // Declared after the engine and component, so the object is destroyed before them.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("text").toString(), Symbols::glyph(QStringLiteral("gearshape")));
        const auto font = object->property("font").value<QFont>();
        // QFontInfo reports the font actually matched, while QFont::family() would only repeat the
        // request.
        QCOMPARE(QFontInfo(font).family(), Symbols::family());
        // The item's pixelSize of 10 becomes a 12 pixel font.
        QCOMPARE(font.pixelSize(), 12);
        QCOMPARE(font.weight(), QFont::Medium);
    }
};

// Supplies the GUI application that pixmaps and fonts need before the slots run.
QTEST_MAIN(SymbolsTest)
#include "tst_symbols.moc"
