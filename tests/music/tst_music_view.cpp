// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FakeMusicPorts.h"
#include "support/ManualClock.h"
#include "support/ViewItems.h"

#include "model/Preferences.h"
#include "ui/Palette.h"

#include <QBuffer>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using Source = MusicController::Source;

namespace {

// Joins the fields into one tab-separated line, the form in which the fake script port hands back
// a reading. The tests keep one field order: state, title, artist, artwork address, position,
// length, shuffle. An unknown field stays as an empty string so that the later ones keep their
// places.
QString reply(const QStringList &fields) { return fields.join(QLatin1Char('\t')); }

// The page alone in a 528 × 120 view, over a controller with fake ports.
struct Page {
    // Members are built from top to bottom and destroyed in reverse, and the order matters: the
    // settings need the directory, the preferences need the settings, and the controller needs the
    // clock and ports. The view comes last, so the QML page goes away while the objects it is
    // bound to still exist.
    QTemporaryDir dir;
    QSettings defaults{dir.filePath(QStringLiteral("Pellori.json")), Preferences::jsonFormat()};
    Preferences preferences{defaults};
    ManualClock clock;
    FakeMusicPorts ports;
    MusicController music{clock, ports.applications, ports.scripts, ports.artwork};
    QSignalSpy tracks{&music, &MusicController::trackChanged};
    QQuickView view;

    // Loads and shows the page, and returns false after printing the QML errors if loading fails.
    // The item lookups below need the root object, so they come after this call; answer() and
    // poll() work without it.
    bool show()
    {
        // Initial properties are applied while the root object is being created, so they must be
        // set before setSource().
        view.setInitialProperties({{"music", QVariant::fromValue(&music)},
                                   {"preferences", QVariant::fromValue(&preferences)}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(528, 120);
        view.setSource(QUrl(QStringLiteral("qrc:/Pellori/MusicView.qml")));
        if (view.status() != QQuickView::Ready) {
            qWarning() << view.errors();
            return false;
        }
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }
    // Runs one refresh and waits until trackChanged has been emitted. The count is taken before
    // refresh(), so a signal sent during that call is counted too.
    [[nodiscard]] bool poll()
    {
        const qsizetype before = tracks.count();
        music.refresh();
        // This waits in real time with the event loop running and leaves the manual clock alone,
        // so playback time stands still meanwhile. The 20 seconds are only a ceiling; the wait
        // ends at the first new signal.
        return QTest::qWaitFor([&] { return tracks.count() > before; }, 20000);
    }
    // Marks the player as running and sets what its script will return. Nothing reaches the
    // controller until the next refresh reads it, so a test can call this again to prepare a later
    // reading.
    void answer(Source source, const QStringList &fields)
    {
        ports.applications.running.insert(MusicScripts::bundleIdentifier(source));
        ports.scripts.setReply(source, reply(fields));
    }

    // The name must exist on the page, because text(), rect() and shown() use the result directly.
    QQuickItem *item(const char *name) const
    {
        return ViewItems::find(view.rootObject(), QString::fromLatin1(name));
    }
    QString text(const char *name) const { return item(name)->property("text").toString(); }
    // Searches inside the given button, since the buttons all name their icon "symbol" and a
    // search from the root could not tell them apart.
    QQuickItem *symbolOf(const char *button) const
    {
        return ViewItems::find(item(button), QStringLiteral("symbol"));
    }
    // Maps the item's origin into the root's coordinates, so items nested at different depths can
    // be compared with each other and with the 528 × 120 page.
    QRectF rect(const char *name) const
    {
        QQuickItem *i = item(name);
        return QRectF(i->mapToItem(view.rootObject(), QPointF(0, 0)), i->size());
    }
    // isVisible() is also false when a parent item is hidden, so this reports effective visibility
    // and not just the item's own flag.
    bool shown(const char *name) const { return item(name)->isVisible(); }
};

// Encodes a plain blue image of the given size as PNG bytes, as a download would deliver them. A
// test recognises the decoded picture by its size.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each test builds its own Page, so no settings, replies or clock time carry over. Playback time
// moves only through the manual clock, while the waits for polls, windows and images run in real
// time.
class TestMusicView : public QObject
{
    Q_OBJECT

private slots:
    // The 146 wide button row is centred: (528 - 146) / 2 = 191. With both sections it starts at
    // 86, where the track section ends; alone it moves to 43, half of that free height. Without
    // the buttons the track section takes all 120.
    void sectionsFollowTheComponents_data()
    {
        QTest::addColumn<bool>("nowPlaying");
        QTest::addColumn<bool>("transport");
        QTest::addColumn<QRectF>("trackSection"); // empty: hidden
        QTest::addColumn<QRectF>("buttonRow");
        QTest::newRow("both") << true << true << QRectF(0, 0, 528, 86) << QRectF(191, 86, 146, 30);
        QTest::newRow("only transport") << false << true << QRectF() << QRectF(191, 43, 146, 30);
        QTest::newRow("only nowPlaying") << true << false << QRectF(0, 0, 528, 120) << QRectF();
        QTest::newRow("neither") << false << false << QRectF() << QRectF();
    }
    void sectionsFollowTheComponents()
    {
        QFETCH(bool, nowPlaying);
        QFETCH(bool, transport);
        QFETCH(QRectF, trackSection);
        QFETCH(QRectF, buttonRow);
        Page page;
        page.preferences.setEnabled(NotchComponent::nowPlaying, nowPlaying);
        page.preferences.setEnabled(NotchComponent::transport, transport);
        QVERIFY(page.show());
        QCOMPARE(page.view.rootObject()->height(), 120.0);
        // An empty rectangle in the row stands for a hidden section, and the geometry is compared
        // only for a visible one.
        QCOMPARE(page.shown("trackSection"), !trackSection.isEmpty());
        if (!trackSection.isEmpty())
            QCOMPARE(page.rect("trackSection"), trackSection);
        QCOMPARE(page.shown("buttonRow"), !buttonRow.isEmpty());
        if (!buttonRow.isEmpty())
            QCOMPARE(page.rect("buttonRow"), buttonRow);

        // Switching a component back on shows its section at once.
        page.preferences.setEnabled(NotchComponent::nowPlaying, true);
        page.preferences.setEnabled(NotchComponent::transport, true);
        // Qt Quick positions items lazily in the polish step, so the rectangles are read only
        // after it has run.
        QVERIFY(QQuickTest::qWaitForPolish(&page.view));
        QCOMPARE(page.rect("trackSection"), QRectF(0, 0, 528, 86));
        QCOMPARE(page.rect("buttonRow"), QRectF(191, 86, 146, 30));
    }

    // The player is running but no poll has been made, so the controller has no track to show.
    void nothingPlaying()
    {
        Page page;
        page.ports.applications.running.insert(QStringLiteral("com.spotify.client"));
        QVERIFY(page.show());
        QVERIFY(page.shown("nothingPlaying"));
        QVERIFY(!page.shown("nowPlaying"));
        QQuickItem *text = page.item("nothingPlayingText");
        QCOMPARE(text->property("text").toString(), QStringLiteral("Nothing playing"));
        QCOMPARE(text->property("font").value<QFont>().pixelSize(), 12);
        // Colours are compared as rgba values because QColor's own comparison also looks at how
        // the colour is stored.
        QCOMPARE(text->property("color").value<QColor>().rgba(), Palette::mutedText().rgba());
        QCOMPARE(page.rect("nothingPlayingText").x(), 68.0);
        // Searched within this section because the now playing section has a placeholderSymbol of
        // its own.
        QVERIFY(ViewItems::find(page.item("nothingPlaying"), "placeholderSymbol")->isVisible());
        QCOMPARE(page.item("buttonRow")->opacity(), 0.35);
        QCOMPARE(page.symbolOf("playPauseButton")->property("symbol").toString(), QStringLiteral("play.fill"));

        // The dimmed row still takes clicks, which send nothing.
        QTest::mouseClick(&page.view, Qt::LeftButton, {}, page.rect("playPauseButton").center().toPoint());
        QTest::mouseClick(&page.view, Qt::LeftButton, {}, page.rect("nextButton").center().toPoint());
        // Lets work queued by the clicks run first, so that the empty script list is not just a
        // matter of checking too early.
        QCoreApplication::processEvents();
        QVERIFY(page.ports.scripts.scripts().isEmpty());
        // With no track there is neither a redraw nor a follow-up refresh waiting on the clock.
        QCOMPARE(page.clock.pendingTimers(), 0);
    }

    void trackTexts()
    {
        Page page;
        page.answer(Source::spotify, {"paused", "A Title", "An Artist", "", "10", "100000", "false"});
        QVERIFY(page.poll());
        QVERIFY(page.show());
        QVERIFY(page.shown("nowPlaying"));
        QVERIFY(!page.shown("nothingPlaying"));
        QCOMPARE(page.item("buttonRow")->opacity(), 1.0);

        QQuickItem *title = page.item("title");
        QCOMPARE(title->property("text").toString(), QStringLiteral("A Title"));
        const QFont titleFont = title->property("font").value<QFont>();
        QCOMPARE(titleFont.pixelSize(), 13);
        QCOMPARE(titleFont.weight(), QFont::DemiBold);
        QCOMPARE(title->property("color").value<QColor>().rgba(), Palette::primaryText().rgba());
        QCOMPARE(page.rect("title").x(), 68.0);
        QCOMPARE(page.rect("title").right(), 528.0);

        QQuickItem *artist = page.item("artist");
        QCOMPARE(artist->property("text").toString(), QStringLiteral("An Artist"));
        QCOMPARE(artist->property("font").value<QFont>().pixelSize(), 11);
        QCOMPARE(artist->property("color").value<QColor>().rgba(), Palette::secondaryText().rgba());
        QCOMPARE(page.rect("artist").top(), page.rect("title").bottom() + 1);

        QQuickItem *elapsed = page.item("elapsedText");
        const QFont timeFont = elapsed->property("font").value<QFont>();
        QCOMPARE(timeFont.pixelSize(), 9);
        QCOMPARE(timeFont.weight(), QFont::Medium);
        QCOMPARE(elapsed->property("color").value<QColor>().rgba(), Palette::mutedText().rgba());
        QCOMPARE(page.rect("bar").height(), 3.0);
        QCOMPARE(page.rect("timeLine").top(), page.rect("artist").bottom() + 5);
    }

    // Texts are rounded to whole seconds, but the bar uses the unrounded values: 59.4 of 59.5
    // reads 0:59 and 1:00 while the fill is 59.4 / 59.5. A missing length gives an empty bar.
    void timeTexts_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("elapsedText");
        QTest::addColumn<QString>("durationText");
        QTest::addColumn<double>("fraction");
        QTest::newRow("halves round away from zero") << "59.4" << "59.5" << "0:59" << "1:00" << 59.4 / 59.5;
        QTest::newRow("no hours field") << "3725" << "3725.2" << "62:05" << "62:05" << 3725 / 3725.2;
        QTest::newRow("no length") << "12" << "" << "0:12" << "0:00" << 0.0;
        QTest::newRow("negative position") << "-3" << "60" << "0:00" << "1:00" << 0.0;
        // The cap is 99:59:59, or 359999 seconds, shown as 5999:59 because there is no hours
        // field. Without it 359999.6 would round up to 6000:00.
        QTest::newRow("huge numbers stop at 99:59:59") << "1e30" << "359999.6" << "5999:59" << "5999:59" << 1.0;
    }
    void timeTexts()
    {
        QFETCH(QString, position);
        QFETCH(QString, duration);
        QFETCH(QString, elapsedText);
        QFETCH(QString, durationText);
        QFETCH(double, fraction);
        Page page;
        // Apple Music replies give the length in seconds, so the rows can hold fractions; the
        // Spotify replies in the other tests give milliseconds, where 200000 reads 3:20.
        page.answer(Source::appleMusic, {"paused", "T", "A", "", position, duration, "false"});
        QVERIFY(page.poll());
        QVERIFY(page.show());
        QCOMPARE(page.text("elapsedText"), elapsedText);
        QCOMPARE(page.text("durationText"), durationText);
        QCOMPARE(page.rect("barFill").width(), page.rect("bar").width() * fraction);
    }

    void playingTrackMovesBetweenPolls()
    {
        Page page;
        page.answer(Source::spotify, {"playing", "T", "A", "", "30", "200000", "false"});
        QVERIFY(page.poll());
        QVERIFY(page.show());
        QCOMPARE(page.text("elapsedText"), QStringLiteral("0:30"));
        page.clock.advance(10); // read 10 s ago at 30 s
        QCOMPARE(page.text("elapsedText"), QStringLiteral("0:40"));
        QCOMPARE(page.text("durationText"), QStringLiteral("3:20"));
        QCOMPARE(page.rect("barFill").width(), page.rect("bar").width() * 40 / 200);
        // 40.5 seconds rounds up to 0:41, so half a second is enough to make a redraw visible.
        page.clock.advance(0.5); // the next redraw, no poll in between
        QCOMPARE(page.text("elapsedText"), QStringLiteral("0:41"));
        // The single script is the first poll, which shows that the page moved by calculation and
        // not by asking the player again.
        QCOMPARE(page.ports.scripts.scripts().size(), 1);

        // Never past the end.
        page.clock.advance(200);
        QCOMPARE(page.text("elapsedText"), QStringLiteral("3:20"));
        QCOMPARE(page.rect("barFill").width(), page.rect("bar").width());
    }

    void pageBuiltLateShowsTheMovedPosition()
    {
        Page page;
        page.answer(Source::spotify, {"playing", "T", "A", "", "30", "200000", "false"});
        QVERIFY(page.poll());
        // The clock moves before the page exists. The page must count from the moment of the
        // reading, not from its own creation.
        page.clock.advance(10);
        QVERIFY(page.show());
        QCOMPARE(page.text("elapsedText"), QStringLiteral("0:40"));
    }

    void pausedTrackStandsStill()
    {
        Page page;
        page.answer(Source::spotify, {"paused", "T", "A", "", "30", "200000", "false"});
        QVERIFY(page.poll());
        QVERIFY(page.show());
        page.clock.advance(10);
        QCOMPARE(page.text("elapsedText"), QStringLiteral("0:30"));
        QCOMPARE(page.clock.pendingTimers(), 0); // no redraw schedule while paused
    }

    // The redraw is the one timer pending for a playing track, so the timer count tells whether it
    // is running.
    void redrawRunsOnlyOnScreen()
    {
        Page page;
        page.answer(Source::spotify, {"playing", "T", "A", "", "30", "200000", "false"});
        QVERIFY(page.poll());
        QVERIFY(page.show());
        QCOMPARE(page.clock.pendingTimers(), 1);
        page.view.hide();
        // Hiding or showing a window reaches the page through window system events, hence the
        // retries. Hiding the root item below takes effect within the call and is checked at once.
        QTRY_COMPARE_WITH_TIMEOUT(page.clock.pendingTimers(), 0, 20000);
        page.view.show();
        QTRY_COMPARE_WITH_TIMEOUT(page.clock.pendingTimers(), 1, 20000);
        page.view.rootObject()->setVisible(false);
        QCOMPARE(page.clock.pendingTimers(), 0);
    }

    // Shuffle on gives the accent colour at full opacity; shuffle off gives the primary text
    // colour at 0.85.
    void shuffleTint_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<QString>("shuffle");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("opacity");
        QTest::newRow("spotify shuffling") << Source::spotify << "true" << Palette::accent() << 1.0;
        QTest::newRow("music not shuffling") << Source::appleMusic << "false" << Palette::primaryText() << 0.85;
    }
    void shuffleTint()
    {
        QFETCH(Source, source);
        QFETCH(QString, shuffle);
        QFETCH(QColor, color);
        QFETCH(double, opacity);
        Page page;
        page.answer(source, {"playing", "T", "A", "", "1", "1000", shuffle});
        QVERIFY(page.poll());
        QVERIFY(page.show());
        QQuickItem *symbol = page.symbolOf("shuffleButton");
        QCOMPARE(symbol->property("symbol").toString(), QStringLiteral("shuffle"));
        QCOMPARE(symbol->property("color").value<QColor>().rgba(), color.rgba());
        QCOMPARE(symbol->opacity(), opacity);
        QCOMPARE(symbol->property("pixelSize").toReal(), 11.0);
        // The other buttons are never tinted.
        QCOMPARE(page.symbolOf("nextButton")->property("color").value<QColor>().rgba(), Palette::primaryText().rgba());
        QCOMPARE(page.rect("shuffleButton").size(), QSizeF(20, 18));
    }

    // Follows a click through its steps: the command script runs, a refresh is put on the clock,
    // and only the new reading changes the icon.
    void playButtonFollowsTheRefreshAfterItsCommand()
    {
        Page page;
        page.answer(Source::appleMusic, {"playing", "T", "A", "", "1", "100", "false"});
        QVERIFY(page.poll());
        QVERIFY(page.show());
        QCOMPARE(page.symbolOf("playPauseButton")->property("symbol").toString(), QStringLiteral("pause.fill"));
        QCOMPARE(page.symbolOf("playPauseButton")->property("pixelSize").toReal(), 15.0);

        // The new reply is set before the click, so the refresh that follows the command finds the
        // player paused.
        page.answer(Source::appleMusic, {"paused", "T", "A", "", "1", "100", "false"});
        // A playing track already has its redraw timer, so the refresh is recognised by the count
        // rising above this value.
        const int timersBefore = page.clock.pendingTimers();
        QTest::mouseClick(&page.view, Qt::LeftButton, {}, page.rect("playPauseButton").center().toPoint());
        // The first script was the poll's reading; the second is the command.
        QTRY_COMPARE_WITH_TIMEOUT(page.ports.scripts.scripts().size(), 2, 20000);
        QCOMPARE(page.ports.scripts.scripts().last(),
                 MusicScripts::commandScript(Source::appleMusic, MusicController::Command::playPause));
        // The click itself changes nothing on the page.
        QCOMPARE(page.symbolOf("playPauseButton")->property("symbol").toString(), QStringLiteral("pause.fill"));
        // The refresh is scheduled from the worker's hand-back: wait until it is on the clock.
        QTRY_VERIFY_WITH_TIMEOUT(page.clock.pendingTimers() > timersBefore, 20000);
        // Advancing the clock makes the refresh due, but its reading arrives asynchronously, so
        // the icon is waited for.
        page.clock.advance(0.2);
        QTRY_COMPARE_WITH_TIMEOUT(page.symbolOf("playPauseButton")->property("symbol").toString(),
                                  QStringLiteral("play.fill"), 20000);
    }

    // The placeholder note stays until the image has arrived, then the two swap.
    void coverShowsTheArtwork()
    {
        Page page;
        page.answer(Source::spotify, {"playing", "T", "A", "https://i.scdn.co/image/a", "1", "1000", "false"});
        QVERIFY(page.poll());
        QVERIFY(page.show());
        QQuickItem *cover = ViewItems::find(page.item("nowPlaying"), "artworkImage");
        QQuickItem *placeholder = ViewItems::find(page.item("nowPlaying"), "placeholderSymbol");
        QVERIFY(!cover->isVisible());
        QVERIFY(placeholder->isVisible());
        QCOMPARE(placeholder->property("symbol").toString(), QStringLiteral("music.note"));

        QCOMPARE(page.ports.artwork.requests.size(), 1);
        // Completes the pending download by hand, which keeps the state before the artwork
        // observable for the checks above.
        page.ports.artwork.requests[0].done(png(QSize(64, 32)));
        QTRY_VERIFY_WITH_TIMEOUT(cover->isVisible(), 20000);
        QVERIFY(!placeholder->isVisible());
        // The image keeps its own 64 × 32 size while the item stays a 56 × 56 square, so artwork
        // that is not square does not change the layout.
        QCOMPARE(cover->property("image").value<QImage>().size(), QSize(64, 32));
        QCOMPARE(cover->size(), QSizeF(56, 56));
    }
};

// Supplies main() and runs the slots. The class with Q_OBJECT is defined in a .cpp file, so its
// moc file has to be included after it.
QTEST_MAIN(TestMusicView)
#include "tst_music_view.moc"
