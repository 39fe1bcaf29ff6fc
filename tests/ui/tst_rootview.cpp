// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ControllerFixture.h"
#include "support/ViewItems.h"

#include "ui/Palette.h"
#include "ui/Symbols.h"

#include <QMutex>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSet>
#include <QSGRendererInterface>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <functional>

namespace {

// Shows the notch's QML view in a real window drawn by the software renderer and checks geometry,
// colours, grabbed pixels, the building of pages and the response to pointer and keys. Most tests
// call show(), which hands the fixture's objects to the root item, and then open(), which moves
// the fixture's pointer and clock until the controller opens the panel. settle() waits for the
// pending layout before positions or pixels are read. The view points into the fixture, so the
// fixture is made first and destroyed last. The mid-grey backdrop lets both lighter and darker
// drawing stand out.
const QColor kBackdrop(128, 128, 128);

// The visible item of that name, or null.
QQuickItem *find(QQuickItem *root, const QString &name)
{
    // A hidden item gives null just as an absent one does. Tests that want a hidden item call
    // ViewItems::find() without the last argument.
    return ViewItems::find(root, name, ViewItems::Shown::Only);
}

// Maps the item's own rectangle through its parents, so the expected values can be given in root
// coordinates however deeply the item is nested.
QRectF rectIn(QQuickItem *item, QQuickItem *ancestor)
{
    return item->mapRectToItem(ancestor, QRectF(0, 0, item->width(), item->height()));
}

// As 8-bit RGBA, which is what is drawn: QML and C++ round fractional colours differently.
QRgb colour(QObject *item, const char *property = "color") { return item->property(property).value<QColor>().rgba(); }

// The engine names a type defined in QML after its file plus a suffix, as in TasksView_QMLTYPE_12,
// which is cut at the first underscore. Without an underscore indexOf() gives -1, and left(-1)
// returns the whole name.
QString typeName(QObject *object)
{
    const QString name = QString::fromLatin1(object->metaObject()->className());
    return name.left(name.indexOf(QLatin1Char('_')));
}

// The loader in the view that loads `file` (a view loaded by its file name), or null.
QQuickItem *loaderOf(QQuickItem *root, const QString &file)
{
    // A loader is known by having an isWarm property, whatever its type. The search goes depth
    // first through the child items, hidden ones included.
    if (root->metaObject()->indexOfProperty("isWarm") >= 0 && root->property("file").toString() == file)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = loaderOf(child, file))
            return found;
    return nullptr;
}

// Whether the engine has read the view's types already: a component of a file it has read is
// ready at once, even when asked for asynchronously.
// The QML files an engine has asked for, by name. Asking the engine itself would start the
// read, and the loader thread could finish it before the answer.
class ReadFiles : public QQmlAbstractUrlInterceptor
{
public:
    QUrl intercept(const QUrl &url, DataType type) override
    {
        // Other kinds of request are not counted. Only the last part of the address is kept, so
        // qrc:/Pellori/OpenSheet.qml is found as OpenSheet.qml.
        if (type == QmlFile) {
            const QMutexLocker lock(&m_mutex); // the loader thread asks too
            m_files.insert(url.fileName());
        }
        // Passed on unchanged: the class listens and does not redirect the load.
        return url;
    }
    bool has(const QString &file) const
    {
        const QMutexLocker lock(&m_mutex);
        return m_files.contains(file);
    }
    void clear()
    {
        const QMutexLocker lock(&m_mutex);
        m_files.clear();
    }

private:
    // Mutable, so that the const has() can lock it.
    mutable QMutex m_mutex;
    QSet<QString> m_files;
};

// Makes asynchronously incubated objects only when told to, so that a test can stop the
// building ahead at any step.
class SteppedIncubation : public QQmlIncubationController
{
public:
    // Steps until `done` holds, within 20 s.
    bool stepUntil(const std::function<bool()> &done)
    {
        QElapsedTimer clock;
        clock.start();
        // The condition is tested before the first step, so nothing is built when it holds
        // already. Each turn makes objects for about 5 ms and then runs events, which bring in
        // what the loader thread has finished.
        while (!done() && clock.elapsed() < 20000) {
            incubateFor(5);
            QCoreApplication::processEvents();
        }
        // Asked once more, so the result is the state at the end and not just that time ran out.
        // The function passed in is therefore called repeatedly and has to bear that.
        return done();
    }
};

// Runs a function once, at the next change of an object's property.
class OnChange : public QObject
{
    Q_OBJECT
public:
    // Connects through the meta-object, because a property declared in QML has no C++ signal to
    // name. The property must exist and have a change signal.
    OnChange(QObject *object, const char *property, std::function<void()> run)
        : m_run(std::move(run))
    {
        const QMetaProperty p = object->metaObject()->property(object->metaObject()->indexOfProperty(property));
        connect(object, p.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("changed()")));
    }

public slots:
    void changed()
    {
        // The function is taken out of m_run before it is called. If it changes the same property
        // again, the nested call finds m_run empty and does nothing.
        if (m_run)
            std::exchange(m_run, nullptr)();
    }

private:
    std::function<void()> m_run;
};

} // namespace

class RootViewTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the view, so that it is also destroyed after it: the view's root item holds
    // pointers to the objects in here.
    std::unique_ptr<ControllerFixture> fixture;
    ReadFiles reads; // outlives every view's engine
    std::unique_ptr<QQuickView> view;

    QQuickItem *root() const { return view->rootObject(); }

    bool show(QSize size, qreal notchHeight = 24, bool isRealNotch = false)
    {
        view = std::make_unique<QQuickView>();
        // The assignment above has destroyed any earlier view and its engine, so no late request
        // of theirs can get in after the clearing.
        reads.clear();
        // Has to be in place before setSource(), or the first files read would not be recorded.
        view->engine()->addUrlInterceptor(&reads);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setColor(kBackdrop);
        // Given before the source is set, so that the root item is created with these values and
        // its bindings do not first run without them.
        view->setInitialProperties({
            {QStringLiteral("notchHeight"), notchHeight},
            {QStringLiteral("isRealNotch"), isRealNotch},
            {QStringLiteral("store"), QVariant::fromValue(&fixture->store)},
            {QStringLiteral("shelf"), QVariant::fromValue(&fixture->shelf)},
            {QStringLiteral("music"), QVariant::fromValue(&fixture->music)},
            {QStringLiteral("clipboard"), QVariant::fromValue(&fixture->clipboard)},
            {QStringLiteral("focusTimer"), QVariant::fromValue(&fixture->focusTimer)},
            {QStringLiteral("preferences"), QVariant::fromValue(&fixture->preferences)},
            {QStringLiteral("controller"), QVariant::fromValue(&fixture->controller)},
        });
        view->setSource(QUrl(QStringLiteral("qrc:/Pellori/NotchRootView.qml")));
        // The root is null when the QML fails to load. The caller's QVERIFY then fails, instead of
        // a later use of the null root.
        if (!root())
            return false;
        view->resize(size);
        view->show();
        return QTest::qWaitForWindowExposed(view.get()) && settle();
    }

    bool settle() { return QQuickTest::qWaitForPolish(view.get()); }

    // Rests the pointer on the closed notch until the controller opens the panel.
    bool open()
    {
        fixture->controller.start();
        // Read after start(), and tested first because geometry() may be null.
        const QRectF notch = fixture->controller.geometry() ? fixture->controller.geometry()->notchRect() : QRectF();
        fixture->monitors.moveTo(notch.center());
        // Being on the notch is not enough by itself: the controller opens once its clock has
        // moved on.
        fixture->clock.advance(0.1);
        return fixture->controller.isOpen() && settle();
    }

    // Visits each module and also switches off those not listed, so the result does not depend on
    // what the preferences held before.
    void configureOnly(const QList<NotchModule> &modules)
    {
        for (NotchModule m : Notch::allModules())
            fixture->preferences.setEnabled(m, modules.contains(m));
    }

    // keyClicks() takes widgets only; the texts typed here are ASCII.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(view.get(), char(c.unicode()));
    }

    void click(QQuickItem *item)
    {
        // The press goes to the window at the item's centre and not to the item itself, so
        // whatever lies on top there, or cuts the item off, has its say.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle();
    }

private slots:
    // Must be chosen before the first window is made. Drawing in software lets the pixel checks
    // run without a GPU.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void init()
    {
        // A binding that fails (an undefined colour, a missing property) must not pass unseen.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        fixture = std::make_unique<ControllerFixture>();
    }

    void cleanup()
    {
        // The view goes first: its bindings would otherwise see the fixture's objects vanish and
        // warn, which counts as a failure here.
        view.reset();
        fixture.reset();
    }

    void closedFaceMarksTheHoverAreaOnlyWithoutARealNotch_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("isRealNotch");
        QTest::newRow("fallback strip") << QSize(190, 24) << false;
        // A window larger than the strip in both directions, though notchHeight stays 24: the
        // handle must follow the window's size and not the notch height.
        QTest::newRow("follows a wider window") << QSize(300, 40) << false;
        QTest::newRow("real notch") << QSize(190, 24) << true;
    }
    void closedFaceMarksTheHoverAreaOnlyWithoutARealNotch()
    {
        QFETCH(QSize, window);
        QFETCH(bool, isRealNotch);
        QVERIFY(show(window, 24, isRealNotch));
        QCOMPARE(root()->size(), QSizeF(window));
        QVERIFY(find(root(), QStringLiteral("closedFace")));
        QVERIFY(!find(root(), QStringLiteral("openSheet")));

        // Centred across, 3 high and 3 above the bottom edge. For 190 x 24 that is x = (190 - 34)
        // / 2 = 78 and y = 24 - 3 - 3 = 18.
        const QRectF handleRect((window.width() - 34) / 2.0, window.height() - 3 - 3, 34, 3);
        QQuickItem *handle = find(root(), QStringLiteral("handle"));
        QCOMPARE(handle != nullptr, !isRealNotch);
        if (handle) {
            QCOMPARE(rectIn(handle, root()), handleRect);
            QCOMPARE(colour(handle), QColor::fromRgbF(1, 1, 1, 0.22f).rgba());
        }

        // Nothing but the handle and its one-point dark rim is drawn.
        const QImage shot = view->grabWindow();
        // One pixel more on each side for the rim: 78, 18, 34 x 3 becomes 77, 17, 36 x 5. Outside
        // it, each pixel must be exactly the backdrop; with a real notch that goes for the whole
        // picture.
        const QRect inked = handleRect.toAlignedRect().adjusted(-1, -1, 1, 1);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (isRealNotch || !inked.contains(x, y))
                    QCOMPARE(QColor(shot.pixel(x, y)), kBackdrop);
        if (!isRealNotch) {
            QVERIFY(QColor(shot.pixel(inked.center())).lightness() > kBackdrop.lightness());
            // The top row of the widened rectangle is the rim, which must be clearly darker than
            // the backdrop, while the handle in the middle is lighter.
            QVERIFY(QColor(shot.pixel(inked.center().x(), inked.top())).lightness() < kBackdrop.lightness() - 30);
        }
    }

    // Composited, the strip is see-through but for the handle: over black, over a light panel
    // and over mid-grey some of its pixels stand out from what is behind.
    void handleShowsOverAnyBackground_data()
    {
        QTest::addColumn<QColor>("behind");
        QTest::addColumn<bool>("isComposited");
        QTest::newRow("black") << QColor(Qt::black) << true;
        QTest::newRow("light panel") << QColor(0xf6, 0xf5, 0xf4) << true;
        QTest::newRow("mid-grey") << QColor(128, 128, 128) << true;
        QTest::newRow("no compositor: no rim") << QColor(Qt::black) << false;
    }
    void handleShowsOverAnyBackground()
    {
        QFETCH(QColor, behind);
        QFETCH(bool, isComposited);
        QVERIFY(show(QSize(190, 24)));
        view->setColor(behind);
        root()->setProperty("isComposited", isComposited);
        QQuickItem *rim = find(root(), QStringLiteral("handleRim"));
        // find() skips hidden items, so without a compositor rim is null and the left side is
        // false.
        QCOMPARE(rim && rim->isVisible(), isComposited);
        const QImage shot = view->grabWindow();
        int visible = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c(shot.pixel(x, y));
                // White at 0.22 adds about 56 over plain black but only about 2 over the light
                // panel, whose lightness is 245. There the rim has to supply the pixels that stand
                // out.
                if (std::abs(c.lightness() - behind.lightness()) >= 24)
                    ++visible;
            }
        QVERIFY2(visible >= 30, qPrintable(QString::number(visible)));
    }

    void dropTargetCoversBothFaces()
    {
        QVERIFY(show(QSize(190, 24)));
        // Looked up anew at each call, so that the comparison after opening can tell whether it is
        // still the same item.
        const auto dropTarget = [&]() -> QQuickItem * { return find(root(), QStringLiteral("shelfDropTarget")); };
        QQuickItem *target = dropTarget();
        QVERIFY(target);
        QCOMPARE(rectIn(target, root()), QRectF(0, 0, 190, 24));
        QCOMPARE(target->property("controller").value<QObject *>(), &fixture->controller);
        QCOMPARE(target->property("shelf").value<QObject *>(), &fixture->shelf);

        QVERIFY(open());
        view->resize(560, 190);
        // The window system may apply the new size later, so the root's size is waited for instead
        // of being read at once.
        QTRY_COMPARE_WITH_TIMEOUT(root()->size(), QSizeF(560, 190), 20000);
        // The same item must serve both faces. One made anew on opening could drop a drag that is
        // already over the strip.
        QCOMPARE(dropTarget(), target);
        QCOMPARE(rectIn(target, root()), QRectF(0, 0, 560, 190));
    }

    void openSheetStacksBarPageAndSwitcherAboveTheShadowRoom_data()
    {
        QTest::addColumn<qreal>("notchHeight");
        QTest::newRow("fallback strip") << 24.0;
        QTest::newRow("camera notch") << 32.0;
    }
    void openSheetStacksBarPageAndSwitcherAboveTheShadowRoom()
    {
        QFETCH(qreal, notchHeight);
        // 166 is the page's 120, the switcher's 22, the 8 below it and the 16 for the shadow. The
        // strip of 24 gives 190, the notch of 32 gives 198.
        const int height = int(notchHeight) + 166;
        QVERIFY(show(QSize(560, height), notchHeight));
        QVERIFY(open());
        QVERIFY(!find(root(), QStringLiteral("closedFace")));
        QQuickItem *r = root();

        QCOMPARE(rectIn(find(r, QStringLiteral("card")), r), QRectF(0, 0, 560, height - 16));
        QCOMPARE(rectIn(find(r, QStringLiteral("topBar")), r), QRectF(0, 0, 560, notchHeight));
        QCOMPARE(rectIn(find(r, QStringLiteral("mascot")), r), QRectF(14, (notchHeight - 18) / 2, 18, 18));
        // Mirrors the mascot's inset of 14 from the other side: x = 560 - 14 - 22 = 524. Both are
        // centred in the bar, so y depends on notchHeight: 1 for a bar of 24 and 5 for one of 32.
        QCOMPARE(rectIn(find(r, QStringLiteral("settingsButton")), r),
                 QRectF(560 - 14 - 22, (notchHeight - 22) / 2, 22, 22));
        QCOMPARE(rectIn(find(r, QStringLiteral("page")), r), QRectF(16, notchHeight, 528, 120));
        // "page" is the holder, and the page shown is its item property. Both rectangles are
        // checked, since a holder of the right size does not prove that the page fills it.
        QCOMPARE(rectIn(find(r, QStringLiteral("page"))->property("item").value<QQuickItem *>(), r),
                 QRectF(16, notchHeight, 528, 120));
        QCOMPARE(rectIn(find(r, QStringLiteral("moduleSwitcher")), r), QRectF(16, notchHeight + 120, 528, 22));
        // 8 under the switcher inside the card, then the 16 left for the shadow.
        QCOMPARE(height - (notchHeight + 120 + 22), 8.0 + 16.0);

        QQuickItem *outline = find(r, QStringLiteral("cardOutline"));
        QCOMPARE(outline->property("radius").toReal(), 26.0);
        QCOMPARE(outline->property("strokeWidth").toReal(), 1.0);
        QCOMPARE(colour(outline, "strokeColor"), Palette::hairline().rgba());
        QCOMPARE(colour(find(r, QStringLiteral("cardBackground"))), Palette::surface().rgba());

        const QImage shot = view->grabWindow();
        const int bottom = height - 16; // first row below the card
        const auto at = [&](int x, int y) { return QColor(shot.pixel(x, y)); };
        QCOMPARE(at(280, height / 2), QColor(Qt::black));
        // The hairline runs along the top edge and the sides too.
        QVERIFY(at(280, 0).lightness() > 10);
        QVERIFY(at(0, height / 2).lightness() > 10);
        QVERIFY(at(559, height / 2).lightness() > 10);
        // The rounded corner lets the backdrop through, darkened by the shadow.
        QVERIFY(at(1, bottom - 2).lightness() > 40);
        // The shadow falls below the card and fades out within the room left for it.
        QVERIFY(at(280, bottom + 2).lightness() < kBackdrop.lightness() - 30);
        QVERIFY(at(280, bottom + 2).lightness() < at(280, bottom + 10).lightness());
        // The last row of the window must be almost the plain backdrop again. A larger difference
        // would mean that the shadow is cut off by the window's edge.
        QVERIFY(std::abs(at(280, height - 1).lightness() - kBackdrop.lightness()) < 6);
    }

    // The host keeps the window at one size and hands the view the frame to draw in: the faces,
    // the drop target and the card sit there, and without a compositor no shadow is drawn.
    void facesAreDrawnAtTheFrame_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRectF>("expected");
        // The sheet is drawn as one picture only while the open card is smaller than it: a
        // picture left on when closed or at full size would be drawn again at every change.
        QTest::addColumn<bool>("sheetLayered");
        // The frames are centred in a window 592 wide: (592 - 190) / 2 = 201 and (592 - 560) / 2 =
        // 16. The handle is 78 further in, at 279. A card is 16 lower than its frame, so 190 gives
        // 174 and 100 gives 84.
        QTest::newRow("closed strip") << false << QRectF(201, 0, 190, 24) << "handle" << QRectF(279, 18, 34, 3) << false;
        QTest::newRow("open card") << true << QRectF(16, 0, 560, 190) << "card" << QRectF(16, 0, 560, 174) << false;
        QTest::newRow("card growing") << true << QRectF(120, 0, 352, 100) << "card" << QRectF(120, 0, 352, 84) << true;
        QTest::newRow("card growing, full height") << true << QRectF(60, 0, 472, 190) << "card" << QRectF(60, 0, 472, 174)
                                                   << true;
    }
    void facesAreDrawnAtTheFrame()
    {
        QFETCH(bool, open);
        QFETCH(QRectF, frame);
        QFETCH(QString, name);
        QFETCH(QRectF, expected);
        QFETCH(bool, sheetLayered);
        QVERIFY(show(QSize(592, 190)));
        root()->setProperty("openSize", QSizeF(560, 190));
        // Builds the card without opening it, so that the closed row too has a sheet picture to
        // look at.
        root()->setProperty("isPrebuilt", true);
        // The fetched flag hides the method of the same name, hence the this-> in the call.
        if (open)
            QVERIFY(this->open());
        root()->setProperty("frame", frame);
        QVERIFY(settle());
        QCOMPARE(root()->property("showsCard").toBool(), open);
        QCOMPARE(rectIn(find(root(), name), root()), expected);
        // The drop target takes the whole frame, with the room for the shadow, and is thus 16
        // taller than the card.
        QCOMPARE(rectIn(find(root(), QStringLiteral("shelfDropTarget")), root()), frame);
        // Built, also when hidden: closed, in slices after the strip is shown.
        QTRY_VERIFY_WITH_TIMEOUT(ViewItems::find(root(), QStringLiteral("sheetPicture")), 20000);
        QQuickItem *picture = ViewItems::find(root(), QStringLiteral("sheetPicture"));
        QCOMPARE(picture->isVisible(), sheetLayered);
        if (!open)
            return;
        QQuickItem *shadow = find(root(), QStringLiteral("cardShadow"));
        QVERIFY(shadow);
        root()->setProperty("isComposited", false);
        QVERIFY(!shadow->isVisible());
    }

    // While the card grows, the sheet stays where the full card shows it and shows through a
    // picture of itself in that same place, taken again each time it starts to show: a picture
    // kept from an earlier opening would miss what changed since.
    // The sheet waits whole where the full card will be; while the card grows, only what it
    // shows takes a press.
    void growingCardTakesPressesOnlyWhereItShows_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<bool>("reaches");
        // The full card starts at 16, so the settings button runs from 16 + 524 = 540 to 562, with
        // its centre at 551. The first frame ends at 392 and misses it; the second ends at 552 and
        // just takes it in.
        QTest::newRow("button beyond the growing card") << QRectF(200, 0, 192, 60) << false;
        QTest::newRow("button inside the growing card") << QRectF(40, 0, 512, 120) << true;
        QTest::newRow("whole card") << QRectF(16, 0, 560, 190) << true;
    }
    void growingCardTakesPressesOnlyWhereItShows()
    {
        QFETCH(QRectF, frame);
        QFETCH(bool, reaches);
        QVERIFY(show(QSize(592, 190)));
        root()->setProperty("openSize", QSizeF(560, 190));
        root()->setProperty("isPrebuilt", true);
        QVERIFY(open());
        root()->setProperty("frame", QRectF(16, 0, 560, 190));
        QVERIFY(settle());
        // Found while the card is whole. The pointer is kept, so that the press can be aimed at
        // the button's place even where the growing card does not show it.
        QQuickItem *button = find(root(), QStringLiteral("settingsButton"));
        QVERIFY(button);
        root()->setProperty("frame", frame);
        QVERIFY(settle());
        click(button);
        QCOMPARE(fixture->controller.isShowingSettings(), reaches);
    }

    void growingCardShowsAFreshPictureOfTheSheetInPlace_data()
    {
        // A QRect here, for whole pixels; it is turned into a QRectF when set, as the other tests
        // set the frame.
        QTest::addColumn<QRect>("frame");
        QTest::newRow("narrow and short") << QRect(200, 0, 192, 60);
        QTest::newRow("half grown") << QRect(120, 0, 352, 100);
        QTest::newRow("full height, narrower") << QRect(60, 0, 472, 190);
        QTest::newRow("odd width") << QRect(101, 0, 391, 150);
    }
    void growingCardShowsAFreshPictureOfTheSheetInPlace()
    {
        QFETCH(QRect, frame);
        QVERIFY(show(QSize(592, 190)));
        root()->setProperty("openSize", QSizeF(560, 190));
        root()->setProperty("isPrebuilt", true);
        QVERIFY(open());
        const QRectF full(16, 0, 560, 190);
        root()->setProperty("frame", full);
        QVERIFY(settle());
        QQuickItem *sheet = find(root(), QStringLiteral("sheetContent"));
        QVERIFY(sheet);
        // Where the sheet lies in the full card, 190 - 16 = 174 high. This is the reference for
        // each later check: neither the sheet nor its picture may move or shrink with the frame.
        const QRectF placed = rectIn(sheet, root());
        QCOMPARE(placed, QRectF(16, 0, 560, 174));
        QQuickItem *picture = ViewItems::find(root(), QStringLiteral("sheetPicture"));
        QVERIFY(picture);
        QCOMPARE(picture->property("sourceItem").value<QQuickItem *>(), sheet);
        // The string form of the signal, because the picture is known here only as a QQuickItem,
        // which does not declare it.
        QSignalSpy taken(picture, SIGNAL(scheduledUpdateCompleted()));
        // Two openings, with the count of finished pictures equal to the number of the opening:
        // the second time must take a second picture and not reuse the first.
        for (int opening = 1; opening <= 2; ++opening) {
            root()->setProperty("frame", QRectF(frame));
            QVERIFY(settle());
            QVERIFY(picture->isVisible());
            // While the picture shows, the sheet itself must not be drawn as well. It is hidden
            // through the picture and not by its own visibility, and has to come back at full
            // size.
            QVERIFY(picture->property("hideSource").toBool());
            QCOMPARE(rectIn(sheet, root()), placed);
            QCOMPARE(rectIn(picture, root()), placed);
            QTRY_COMPARE_WITH_TIMEOUT(taken.count(), opening, 20000);
            // Changes what the sheet holds between two openings, the case in which an old picture
            // would be out of date.
            fixture->store.add(QStringLiteral("Water the plants"));
            root()->setProperty("frame", full);
            QVERIFY(settle());
            QVERIFY(!picture->isVisible());
            QVERIFY(!picture->property("hideSource").toBool());
        }
    }

    // Prebuilt, the card and each configured page exist before the first open and the same ones
    // show on every open; a hidden page is disabled, so its fields take no focus.
    void prebuiltCardAndPagesAreKept()
    {
        configureOnly({NotchModule::tasks, NotchModule::files});
        // The selected page is not the first of the configured ones, so a build that merely shows
        // its first page would be caught below.
        fixture->controller.select(NotchModule::files);
        QVERIFY(show(QSize(560, 190)));
        root()->setProperty("isPrebuilt", true);
        // Reaches 4 although two modules are configured and no music page is made. It counts the
        // places gone through, not the pages built.
        QTRY_COMPARE(root()->property("prebuiltPages").toInt(), 4); // a page per turn of the event loop
        QVERIFY(settle());
        const QList<QQuickItem *> sheets = ViewItems::all(root(), QStringLiteral("openSheet"));
        QCOMPARE(sheets.size(), 1);
        QVERIFY(!sheets.first()->isVisible());
        // Walks all child items, hidden ones too, and collects those whose QML type has the name.
        // A page built twice would therefore give two entries.
        const auto ofType = [this](const QString &type) {
            QList<QQuickItem *> found;
            const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                for (QQuickItem *child : item->childItems()) {
                    if (typeName(child) == type)
                        found << child;
                    walk(child);
                }
            };
            walk(root());
            return found;
        };
        // Taken before the first open. The later comparisons are of pointers, so a page rebuilt
        // with the same contents would still fail.
        const QList<QQuickItem *> tasks = ofType("TasksView"), files = ofType("FileShelfView"),
                                  music = ofType("MusicView");
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(files.size(), 1);
        QCOMPARE(music.size(), 0); // not configured

        QVERIFY(open());
        QCOMPARE(find(root(), QStringLiteral("openSheet")), sheets.first());
        QCOMPARE(find(root(), QStringLiteral("page"))->property("item").value<QQuickItem *>(), files.first());
        QVERIFY(files.first()->isEnabled());
        QVERIFY(!tasks.first()->isVisible());
        QVERIFY(!tasks.first()->isEnabled());
        QVERIFY(!fixture->controller.isPinned());

        // With two modes configured, one step from files leads to tasks.
        fixture->controller.cycle(1);
        QVERIFY(settle());
        QCOMPARE(find(root(), QStringLiteral("page"))->property("item").value<QQuickItem *>(), tasks.first());
        fixture->controller.close(false);
        QVERIFY(settle());
        // After closing, the list must hold the very same item: closing hides the page and does
        // not destroy it.
        QCOMPARE(ofType("TasksView"), tasks);
    }

    // The closed strip is drawn without reading the card's types or any page's; building ahead
    // reads those of the card and of the configured pages, and never the settings page's.
    void cardsTypesAreReadOnlyWhenBuiltAhead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("readAhead");
        QTest::newRow("card") << "OpenSheet.qml" << true;
        QTest::newRow("switcher") << "ModuleSwitcher.qml" << true;
        QTest::newRow("tips") << "HoverTip.qml" << true;
        QTest::newRow("tasks page") << "TasksView.qml" << true;
        QTest::newRow("files page") << "FileShelfView.qml" << true;
        QTest::newRow("music page, not configured") << "MusicView.qml" << false;
        QTest::newRow("settings page") << "SettingsModuleView.qml" << false;
    }
    void cardsTypesAreReadOnlyWhenBuiltAhead()
    {
        QFETCH(QString, file);
        QFETCH(bool, readAhead);
        // Music is the one page module left out, so its row shows that an unconfigured page is not
        // read ahead.
        configureOnly({NotchModule::tasks, NotchModule::files, NotchModule::clipboard});
        QVERIFY(show(QSize(560, 190)));
        // Checked in each row while the strip is already shown, before building ahead is switched
        // on. After the counter has reached its end, the same question is asked again.
        QVERIFY(!reads.has(file));

        root()->setProperty("isPrebuilt", true);
        QTRY_COMPARE_WITH_TIMEOUT(root()->property("prebuiltPages").toInt(), 4, 20000);
        QCOMPARE(reads.has(file), readAhead);
    }

    // Opened at any step of the building ahead, the card shows the current page with its objects
    // at once, and the building goes on to the end without making any page twice.
    void openingWhileBuildingAheadShowsThePageAtOnce_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("before building ahead") << "none";
        QTest::newRow("card's types loading") << "cardTypes";
        QTest::newRow("card being made") << "card";
        QTest::newRow("page's types loading") << "pageTypes";
        QTest::newRow("page being made") << "page";
        QTest::newRow("all built") << "built";
    }
    void openingWhileBuildingAheadShowsThePageAtOnce()
    {
        QFETCH(QString, moment);
        configureOnly({NotchModule::tasks, NotchModule::files});
        fixture->controller.select(NotchModule::files); // built ahead second, after the tasks page
        QVERIFY(show(QSize(560, 190)));
        SteppedIncubation incubation;
        // Set before isPrebuilt, so that the building ahead makes its objects only in stepUntil().
        // Waiting with QTRY_ macros runs events and lets types load, but makes no objects.
        view->engine()->setIncubationController(&incubation);
        const auto sheet = [this] { return loaderOf(root(), QStringLiteral("OpenSheet.qml")); };
        // Looked up at each call, because a slot inside the card does not exist until the card is
        // made. status() answers -1 for a loader not found.
        const auto filesSlot = [this] { return loaderOf(root(), QStringLiteral("FileShelfView.qml")); };
        const auto status = [](QQuickItem *loader) { return loader ? loader->property("status").toInt() : -1; };
        // The values of Loader.Ready and Loader.Loading in Qt Quick.
        constexpr int ready = 1, loading = 2;

        bool opened = false;
        std::unique_ptr<OnChange> hook;
        if (moment != "none")
            root()->setProperty("isPrebuilt", true);
        if (moment == "cardTypes") {
            QVERIFY(!sheet()->property("isWarm").toBool());
        } else if (moment == "card") {
            // Only events run here and no step is taken, so the card's types come in and its
            // making begins, but it cannot finish. The status must therefore still be loading.
            QTRY_VERIFY_WITH_TIMEOUT(sheet()->property("isAhead").toBool(), 20000);
            QCOMPARE(status(sheet()), loading);
        } else if (moment == "pageTypes") {
            QVERIFY(incubation.stepUntil([&] { return status(sheet()) == ready; }));
            // Opened as the page's types are asked for: on a busy machine the loader thread may
            // have them in already, which the opening must take as well.
            hook = std::make_unique<OnChange>(filesSlot(), "types", [&] {
                // Opens from inside the change signal, in the middle of the loader's own work,
                // which is the tightest moment for it. The flag keeps a successful opening from
                // being repeated.
                if (!opened)
                    opened = open();
            });
            // Waits for both the types and the opening, because the property may change before it
            // holds the types.
            QVERIFY(incubation.stepUntil([&] { return hook && !filesSlot()->property("types").isNull() && opened; }));
        } else if (moment == "page") {
            // The status of the card is tested first: filesSlot() may be null until the card is
            // ready, and && then keeps it from being followed.
            QVERIFY(incubation.stepUntil([&] { return status(sheet()) == ready && filesSlot()->property("isAhead").toBool(); }));
            QCOMPARE(status(filesSlot()), loading);
        } else if (moment == "built") {
            QVERIFY(incubation.stepUntil([&] { return root()->property("prebuiltPages").toInt() == 4; }));
        }
        if (!opened)
            QVERIFY(open());

        // No step is taken between the opening and this line, so the page can be here only if
        // opening finished it on the spot instead of waiting for its turn.
        QQuickItem *shown = find(root(), QStringLiteral("page"))->property("item").value<QQuickItem *>();
        QVERIFY(shown);
        QCOMPARE(typeName(shown), QStringLiteral("FileShelfView"));
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->property("shelf").value<QObject *>(), &fixture->shelf);
        QCOMPARE(shown->property("preferences").value<QObject *>(), &fixture->preferences);
        QVERIFY(find(root(), QStringLiteral("moduleSwitcher")));

        // Building ahead was not switched on in this row, so there is no end to wait for.
        if (moment == "none")
            return;
        QVERIFY(incubation.stepUntil([&] { return root()->property("prebuiltPages").toInt() == 4; }));
        // Carrying on with the build must leave the page on show as it is. Replacing it now would
        // throw away whatever the user had begun in it.
        QCOMPARE(find(root(), QStringLiteral("page"))->property("item").value<QQuickItem *>(), shown);
        int tasks = 0, files = 0;
        const std::function<void(QQuickItem *)> count = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                // Each comparison adds 1 or 0. The walk includes hidden items, so a second copy
                // left behind out of sight would be counted.
                tasks += typeName(child) == QStringLiteral("TasksView");
                files += typeName(child) == QStringLiteral("FileShelfView");
                count(child);
            }
        };
        count(root());
        QCOMPARE(tasks, 1);
        QCOMPARE(files, 1);
    }

    // The pages are built once, but each shows anew as a new one would: what was left typed in
    // the composer and in the clock is gone, and the length half typed is not applied.
    void fieldsStartEmptyEachTimeThePageShows_data()
    {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("closed and opened again") << true;
        QTest::newRow("another mode and back") << false;
    }
    void fieldsStartEmptyEachTimeThePageShows()
    {
        QFETCH(bool, byClosing);
        configureOnly({NotchModule::tasks, NotchModule::files});
        fixture->controller.select(NotchModule::tasks);
        QVERIFY(show(QSize(560, 190)));
        root()->setProperty("isPrebuilt", true);
        QTRY_COMPARE(root()->property("prebuiltPages").toInt(), 4);
        view->requestActivate();
        // Active focus and typed keys need an active window; being exposed is not enough.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QVERIFY(open());
        // Both fields are kept for later: the page is not rebuilt, so the same items must show
        // cleared text afterwards.
        QQuickItem *composer = find(root(), QStringLiteral("composerField"));
        QQuickItem *clock = find(root(), QStringLiteral("clockField"));
        QTRY_VERIFY_WITH_TIMEOUT(composer->hasActiveFocus(), 20000);
        type(QStringLiteral("half typed"));
        QCOMPARE(composer->property("text").toString(), QStringLiteral("half typed"));
        click(clock);
        QVERIFY(clock->hasActiveFocus());
        type(QStringLiteral("12"));
        // The clock held a time before, yet the text is just what was typed: the first key
        // replaces the old contents instead of adding to them.
        QCOMPARE(clock->property("text").toString(), QStringLiteral("12"));

        if (byClosing) {
            fixture->controller.close(false);
            QVERIFY(settle());
            const QRectF notch = fixture->controller.geometry()->notchRect();
            // The pointer still rests on the notch from the first opening. It is moved 400 down
            // and back, so that the controller sees it arrive again.
            fixture->monitors.moveTo(notch.center() + QPointF(0, 400));
            fixture->monitors.moveTo(notch.center());
            fixture->clock.advance(0.1);
            QVERIFY(fixture->controller.isOpen());
        } else {
            fixture->controller.cycle(1);
            QVERIFY(settle());
            // One step on and one back. The tasks page is hidden in between, which must reset its
            // fields just as closing does.
            fixture->controller.cycle(-1);
        }
        QVERIFY(settle());
        QCOMPARE(find(root(), QStringLiteral("composerField")), composer);
        QCOMPARE(composer->property("text").toString(), QString());
        QVERIFY(find(root(), QStringLiteral("composerPlaceholder")));
        QCOMPARE(clock->property("text").toString(), QStringLiteral("25:00"));
        // 25:00 is 1500 seconds. The timer's own length is checked besides the text, since a 12
        // applied on losing focus could hide behind a field that was merely redrawn.
        QCOMPARE(fixture->focusTimer.duration(), 1500.0);
        QTRY_VERIFY_WITH_TIMEOUT(composer->hasActiveFocus(), 20000);

        // Return in the fresh composer adds nothing.
        QTest::keyClick(view.get(), Qt::Key_Return);
        // Zero also shows that "half typed" was not added as a task when the page was hidden.
        QCOMPARE(fixture->store.count(), 0);
    }

    void pageFollowsTheModeWithItsObjects_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("objects");
        // The last column names the page's properties, and each must hold the fixture's object of
        // that name. A page that lacks one gives a null pointer and fails.
        QTest::newRow("tasks") << "tasks" << "TasksView"
                               << QStringList{"preferences", "focusTimer", "store", "controller"};
        QTest::newRow("files") << "files" << "FileShelfView" << QStringList{"shelf", "preferences"};
        QTest::newRow("music") << "music" << "MusicView" << QStringList{"music", "preferences"};
        QTest::newRow("clipboard") << "clipboard" << "ClipboardView" << QStringList{"clipboard"};
    }
    void pageFollowsTheModeWithItsObjects()
    {
        QFETCH(QString, module);
        QFETCH(QString, page);
        QFETCH(QStringList, objects);
        QVERIFY(show(QSize(560, 190)));
        QVERIFY(open());
        fixture->controller.select(module);
        // The mode is given by name, so this makes sure that the name was understood before the
        // page is looked at.
        QCOMPARE(fixture->controller.moduleName(), module);
        QVERIFY(settle());
        auto *item = find(root(), QStringLiteral("page"))->property("item").value<QQuickItem *>();
        QVERIFY(item);
        QCOMPARE(typeName(item), page);
        const QHash<QString, QObject *> expected{
            {"store", &fixture->store},           {"shelf", &fixture->shelf},
            {"music", &fixture->music},           {"clipboard", &fixture->clipboard},
            {"focusTimer", &fixture->focusTimer}, {"preferences", &fixture->preferences},
            {"controller", &fixture->controller},
        };
        for (const QString &name : objects)
            QCOMPARE(item->property(qPrintable(name)).value<QObject *>(), expected.value(name));
    }

    void settingsButtonSwapsThePageAndTurnsIntoAClose()
    {
        QVERIFY(show(QSize(560, 190)));
        QVERIFY(open());
        QQuickItem *button = find(root(), QStringLiteral("settingsButton"));
        QQuickItem *symbol = find(root(), QStringLiteral("settingsSymbol"));
        QQuickItem *page = find(root(), QStringLiteral("page"));
        // Remembered before settings open, so that closing them can be checked to lead back to the
        // page that was there.
        const QString modePage = typeName(page->property("item").value<QObject *>());

        // Compares each sign of the state together: controller, symbol, colour, tip, page and
        // title. One that lags behind the others shows up after either click.
        const auto check = [&](bool settings) {
            QCOMPARE(fixture->controller.isShowingSettings(), settings);
            QCOMPARE(symbol->property("text").toString(),
                     Symbols::glyph(settings ? QStringLiteral("xmark") : QStringLiteral("gearshape")));
            QCOMPARE(colour(symbol), settings ? Palette::primaryText().rgba() : Palette::mutedText().rgba());
            QCOMPARE(symbol->property("pixelSize").toReal(), 11.0);
            QCOMPARE(symbol->property("weight").toInt(), int(QFont::Medium));
            // Looked for among the button's QObject children, because the tip is read as an object
            // and not as an item of the visible tree that find() walks.
            QCOMPARE(button->findChild<QObject *>(QStringLiteral("settingsTip"))->property("text").toString(),
                     settings ? QStringLiteral("Close settings") : QStringLiteral("Settings"));
            QCOMPARE(typeName(page->property("item").value<QObject *>()),
                     settings ? QStringLiteral("SettingsModuleView") : modePage);
            QCOMPARE(find(root(), QStringLiteral("switcherTitle"))->property("text").toString(),
                     settings ? QStringLiteral("SETTINGS") : QStringLiteral("TASKS"));
        };
        check(false);
        click(button);
        check(true);
        click(button);
        check(false);
    }

    // A click before the tip's delay is out: the tip that then appears names what the button does now.
    void settingsTipShowsTheCurrentText()
    {
        QVERIFY(show(QSize(560, 190)));
        QVERIFY(open());
        QQuickItem *button = find(root(), QStringLiteral("settingsButton"));
        QObject *tip = button->findChild<QObject *>(QStringLiteral("settingsTip"));
        QVERIFY(tip);
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        // The first round clicks settings open and the second clicks them shut, so each expected
        // text is the one for the state after the click.
        for (const QString &expected : {QStringLiteral("Close settings"), QStringLiteral("Settings")}) {
            // Two moves, one pixel apart, so that the last one is a real movement even if the
            // pointer was already at the centre.
            QTest::mouseMove(view.get(), centre + QPoint(1, 0));
            QTest::mouseMove(view.get(), centre);
            QTRY_VERIFY_WITH_TIMEOUT(button->property("hovered").toBool(), 20000);
            QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre);
            QTRY_VERIFY_WITH_TIMEOUT(tip->property("opened").toBool(), 20000);
            QCOMPARE(tip->property("text").toString(), expected);
            // The pointer leaves and the tip must be gone before the next round, or the second
            // wait would be met by the first tip still showing.
            QTest::mouseMove(view.get(), QPoint(10, 150));
            QTRY_VERIFY_WITH_TIMEOUT(!tip->property("visible").toBool(), 20000);
        }
    }

    // A tip that would run off the screen is kept inside it, 6 from the edge; at the screen's top
    // it comes up below its item instead of above.
    void tipStaysInsideTheScreen()
    {
        QVERIFY(show(QSize(560, 190)));
        const QRect screen = view->screen()->geometry();
        // Flush with the right edge. QRect::right() is the last pixel inside, hence the + 1: on a
        // screen 1920 wide starting at 0 it is 1919, and the window goes to 1920 - 560 = 1360.
        view->setPosition(screen.right() + 1 - 560, screen.top());
        // Moving a window may take effect later, so its place is waited for before anything is
        // computed from it.
        QTRY_COMPARE(view->x(), screen.right() + 1 - 560);
        QVERIFY(open());
        QQuickItem *button = find(root(), QStringLiteral("settingsButton"));
        QObject *tip = button->findChild<QObject *>(QStringLiteral("settingsTip"));
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseMove(view.get(), centre + QPoint(1, 0));
        QTest::mouseMove(view.get(), centre);
        QTRY_VERIFY_WITH_TIMEOUT(tip->property("opened").toBool(), 20000);
        const QRectF shown = tip->property("screenRect").toRectF();
        const QRectF item(button->mapToGlobal(QPointF(0, 0)), button->size());
        // The + 1 again gives the true edge, from which the 6 are taken.
        QVERIFY2(qFuzzyCompare(shown.right(), screen.right() + 1 - 6.0), qPrintable(QDebug::toString(shown)));
        QVERIFY(shown.left() > screen.left());
        QVERIFY(shown.center().x() < item.center().x() - 1); // moved in from above its item
        // Being below the button, by 3, shows that the side was switched: above it there is no
        // room at the top of the screen.
        QCOMPARE(shown.top(), item.bottom() + 3);
    }

    // The switcher alone, over the real controller and preferences.
    void switcherNamesTheModeAndCyclesOnlyWhenItCan_data()
    {
        QTest::addColumn<QList<NotchModule>>("configured");
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("chevrons");
        const QList<NotchModule> all = Notch::allModules();
        QTest::newRow("tasks") << all << "tasks" << false << "checklist" << "TASKS" << true;
        QTest::newRow("files are the tray") << all << "files" << false << "tray.full" << "TRAY" << true;
        QTest::newRow("music") << all << "music" << false << "music.note" << "MUSIC" << true;
        QTest::newRow("clipboard") << all << "clipboard" << false << "doc.on.clipboard" << "CLIPBOARD" << true;
        // One mode alone has nothing to step to, so the chevrons go. In the settings row they go
        // too, although all modes are configured.
        QTest::newRow("only tasks") << QList<NotchModule>{NotchModule::tasks} << "tasks" << false << "checklist"
                                    << "TASKS" << false;
        QTest::newRow("settings page") << all << "music" << true << "gearshape" << "SETTINGS" << false;
    }
    void switcherNamesTheModeAndCyclesOnlyWhenItCan()
    {
        QFETCH(QList<NotchModule>, configured);
        QFETCH(QString, module);
        QFETCH(bool, settings);
        QFETCH(QString, symbol);
        QFETCH(QString, title);
        QFETCH(bool, chevrons);
        configureOnly(configured);
        fixture->controller.select(module);
        // Switched before the view is made, so the switcher must show the right state from its
        // first frame, without a change to react to.
        if (settings)
            fixture->controller.toggleSettings();

        // Set up by hand, as show() loads the whole root view. The switcher gets just the two
        // objects it needs.
        view = std::make_unique<QQuickView>();
        reads.clear();
        view->engine()->addUrlInterceptor(&reads);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(&fixture->controller)},
                                    {QStringLiteral("preferences"), QVariant::fromValue(&fixture->preferences)}});
        view->setSource(QUrl(QStringLiteral("qrc:/Pellori/ModuleSwitcher.qml")));
        QVERIFY(root());
        root()->setSize(QSizeF(528, 22)); // the content column's width
        view->resize(528, 22);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(settle());

        QCOMPARE(root()->size(), QSizeF(528, 22));
        QCOMPARE(root()->property("canCycle").toBool(), chevrons);
        QQuickItem *label = find(root(), QStringLiteral("switcherLabel"));
        QQuickItem *glyph = find(root(), QStringLiteral("switcherSymbol"));
        QQuickItem *text = find(root(), QStringLiteral("switcherTitle"));
        QCOMPARE(glyph->property("text").toString(), Symbols::glyph(symbol));
        QCOMPARE(text->property("text").toString(), title);
        QCOMPARE(colour(glyph), Palette::secondaryText().rgba());
        QCOMPARE(colour(text), Palette::secondaryText().rgba());
        const auto font = text->property("font").value<QFont>();
        QCOMPARE(font.pixelSize(), 9);
        QCOMPARE(font.weight(), QFont::DemiBold);
        QVERIFY(std::abs(font.letterSpacing() - 0.8) <= 1.0 / 64); // stored in 1/64ths
        QCOMPARE(rectIn(text, root()).left() - rectIn(glyph, root()).right(), 5.0);
        // Centred, with or without the chevrons.
        QVERIFY(std::abs(rectIn(label, root()).center().x() - 264) <= 0.5); // anchors keep whole pixels

        QQuickItem *previous = find(root(), QStringLiteral("previousModule"));
        QQuickItem *next = find(root(), QStringLiteral("nextModule"));
        // find() gives null for a hidden chevron, so this covers both a hidden one and one never
        // made.
        QCOMPARE(previous != nullptr, chevrons);
        QCOMPARE(next != nullptr, chevrons);
        if (chevrons) {
            QCOMPARE(rectIn(previous, root()), QRectF(0, 0, 22, 22));
            // Flush with the right end: 528 - 22 = 506.
            QCOMPARE(rectIn(next, root()), QRectF(506, 0, 22, 22));
        }
    }

    void chevronsStepThroughTheConfiguredModesAndWrap()
    {
        configureOnly({NotchModule::tasks, NotchModule::music, NotchModule::clipboard});
        QVERIFY(show(QSize(560, 190)));
        QVERIFY(open());
        fixture->controller.select(QStringLiteral("tasks"));
        QVERIFY(settle());
        QQuickItem *previous = find(root(), QStringLiteral("previousModule"));
        QQuickItem *next = find(root(), QStringLiteral("nextModule"));
        QVERIFY(previous && next);

        // Back from tasks wraps round to clipboard, and one step on wraps to tasks again. The step
        // after that lands on music; files is not configured and does not come up.
        click(previous);
        QCOMPARE(fixture->controller.moduleName(), QStringLiteral("clipboard"));
        QCOMPARE(find(root(), QStringLiteral("switcherTitle"))->property("text").toString(),
                 QStringLiteral("CLIPBOARD"));
        click(next);
        QCOMPARE(fixture->controller.moduleName(), QStringLiteral("tasks"));
        click(next);
        QCOMPARE(fixture->controller.moduleName(), QStringLiteral("music"));
        QCOMPARE(typeName(find(root(), QStringLiteral("page"))->property("item").value<QObject *>()),
                 QStringLiteral("MusicView"));
    }
};

// Gives a GUI application, which the windows, the pointer and the keys need.
QTEST_MAIN(RootViewTest)
#include "tst_rootview.moc"
