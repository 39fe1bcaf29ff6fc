// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon on a private session bus with a tray host: it registers, its menu reads as the
// four entries a host shows, choosing "Settings…" opens the one settings window and choosing
// "Quit Pellori" ends the process.
// These run under a QGuiApplication: with the widgets' macro, QtTest's key helpers would take
// qApp for a QApplication, a downcast that no longer holds.
#undef QT_WIDGETS_LIB
#include "SettingsCases.h"
#include "support/FakeStatusNotifierWatcher.h"

#include "app/StatusItem.h"
#include "platform/linux/PlatformTray.h"
#include "ui/Symbols.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWindow.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

// Tests a StatusItem from outside, as a tray host sees it over D-Bus, and from inside through its
// icon and popup menu. initTestCase installs the symbolic icon, starts the watcher and then makes
// the one StatusItem that the tests share with a settings window and a Host, so a test that
// changes shared state puts it back. Host reads properties and the menu layout and sends clicks,
// with parseNode and idOf turning a layout into the ids that clicks need. The program has a second
// role: with this variable set in its environment, main runs runTrayChild, which lets a test watch
// a whole process quit.
const char *const kChildRole = "PELLORI_TEST_TRAY_CHILD";

// The child process of quitPelloriEndsTheProcess: a tray icon, and word when the event loop returns.
int runTrayChild(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Otherwise the closing of a last window could end the loop, and the parent's test would pass
    // without "Quit Pellori" having done it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    StatusItem item;
    const int rc = QGuiApplication::exec();
    // The parent compares this exact line. It shows that exec() returned, which an exit code of 0
    // alone would not.
    fputs("event loop returned\n", stdout);
    return rc;
}

// One entry of a com.canonical.dbusmenu layout.
struct MenuNode {
    // The root has id 0, so an entry that can be chosen has an id above 0.
    int id = 0;
    // Properties at their default value may be left out by the sender, so readers pass the
    // default, as in value("enabled", true).
    QVariantMap properties;
    QList<MenuNode> children;
};

// Reads one structure of id, property map and array of children, and calls itself for each child
// until it meets an empty array. The reads must follow the order on the wire, and each begin needs
// its matching end, or the argument is left in the wrong place for the caller.
MenuNode parseNode(const QDBusArgument &arg)
{
    MenuNode node;
    arg.beginStructure();
    arg >> node.id >> node.properties;
    arg.beginArray();
    while (!arg.atEnd()) {
        // Each child comes wrapped in a variant, and what is inside is again a QDBusArgument still
        // to be read.
        QDBusVariant child;
        arg >> child;
        node.children << parseNode(qvariant_cast<QDBusArgument>(child.variant()));
    }
    arg.endArray();
    arg.endStructure();
    return node;
}

// A shortcut is a list of chords, each a list of key names: Ctrl+Q arrives as {{"Control", "Q"}}.
// An entry without the property gives an empty list, which is how the tests see that it has none.
QList<QStringList> shortcutOf(const MenuNode &node)
{
    QList<QStringList> chords;
    if (!node.properties.contains(QStringLiteral("shortcut")))
        return chords;
    const QDBusArgument arg = qvariant_cast<QDBusArgument>(node.properties.value(QStringLiteral("shortcut")));
    arg.beginArray();
    while (!arg.atEnd()) {
        QStringList chord;
        arg >> chord;
        chords << chord;
    }
    arg.endArray();
    return chords;
}

// A host's side of the bus: its own connection, and calls that keep the event loop running so
// the item, served on this thread, can answer.
class Host
{
public:
    // The name identifies the connection within this process. The destructor and
    // activationOpensTheMenu use the same one, so it has to be changed in all three places.
    Host() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-host"))) {}
    // This drops the name. The connection itself closes once m_bus, the last reference, is
    // destroyed after this body.
    ~Host() { QDBusConnection::disconnectFromBus(QStringLiteral("tray-host")); }

    // Gives an invalid QVariant on an error or an empty reply, which then converts to an empty
    // string or path in the callers. Structures and arrays come back as a QDBusArgument for the
    // caller to take apart.
    QVariant itemProperty(const QString &service, const QString &name)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << QStringLiteral("org.kde.StatusNotifierItem") << name;
        // With QDBus::Block this thread would wait for an answer that only it can give, until the
        // call timed out.
        const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get returns its value inside a D-Bus variant, so there is one more layer to take off.
        return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    }

    // The item publishes the path of its menu as a property, so it is asked for at each call and
    // not assumed.
    QString menuPath(const QString &service)
    {
        return qvariant_cast<QDBusObjectPath>(itemProperty(service, QStringLiteral("Menu"))).path();
    }

    std::optional<MenuNode> layout(const QString &service)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, menuPath(service),
                                                           QStringLiteral("com.canonical.dbusmenu"),
                                                           QStringLiteral("GetLayout"));
        // Parent 0 is the root, depth -1 asks for all levels, and an empty list of names asks for
        // all properties.
        call << 0 << -1 << QStringList();
        const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui);
        // The reply holds the layout's revision first and the layout second, hence at least two
        // arguments and index 1 below.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return std::nullopt;
        return parseNode(qvariant_cast<QDBusArgument>(reply.arguments().at(1)));
    }

    // Chooses an entry as a host does when it is clicked.
    void click(const QString &service, int id)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, menuPath(service),
                                                           QStringLiteral("com.canonical.dbusmenu"),
                                                           QStringLiteral("Event"));
        // The types must match the method's signature exactly: the data goes as a variant, and the
        // timestamp is unsigned, hence 0u.
        call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << 0u;
        // Nobody waits for the reply, since the chosen entry may end the process that would send
        // it. Callers poll for the effect instead.
        m_bus.asyncCall(call);
    }

private:
    QDBusConnection m_bus;
};

// The one colour ("#rrggbb") of a glyph's opaque pixels where its mask `source` is opaque
// (its inside) or clear (its rim), or "mixed", or "" when there are none.
enum class Part { inside, rim };
// The first pixel that counts sets the colour, and later ones may differ from it by up to 3 in
// each channel: after a red of 32, 35 still passes and 36 gives "mixed".
QString colourOf(const QImage &picture, const QImage &mask, Part kind)
{
    // ARGB32 keeps colours unmultiplied by alpha, so an almost opaque pixel compares by its real
    // colour.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage source = mask.convertToFormat(QImage::Format_ARGB32);
    std::optional<QColor> ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Points beyond the mask's edge count as clear, so a picture larger than its mask has
            // its margin judged as rim.
            const int under = source.valid(x, y) ? qAlpha(source.pixel(x, y)) : 0;
            // A mask pixel of alpha 255 belongs to the inside and one of 0 to the rim. One of 128
            // belongs to neither, because ink and rim blend there.
            if (qAlpha(image.pixel(x, y)) < 250 || (kind == Part::inside ? under < 255 : under > 0))
                continue;
            const QColor pixel = image.pixelColor(x, y);
            if (!ink)
                ink = pixel;
            // Premultiplied edges round by a step or two.
            else if (qAbs(ink->red() - pixel.red()) > 3 || qAbs(ink->green() - pixel.green()) > 3
                     || qAbs(ink->blue() - pixel.blue()) > 3)
                return QStringLiteral("mixed");
        }
    }
    return ink ? ink->name() : QString();
}
QImage menubarMask() { return QImage(QStringLiteral(":/menubar.png")); }
QString inkOf(const QImage &picture, const QImage &mask = menubarMask())
{
    return colourOf(picture, mask, Part::inside);
}
QString rimOf(const QImage &picture, const QImage &mask = menubarMask()) { return colourOf(picture, mask, Part::rim); }

QString symbolicIconPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/icons/hicolor/symbolic/apps/" PELLORI_APP_ID "-symbolic.svg");
}

// Looks at the top level only and returns the first match. The -1 for no match can never be taken
// for an entry, as the tests ask for an id above 0.
int idOf(const MenuNode &root, const QString &label)
{
    for (const MenuNode &child : root.children)
        if (child.properties.value(QStringLiteral("label")).toString() == label)
            return child.id;
    return -1;
}

} // namespace

// The members are made once for the whole run, not for each test, so a window left open or a
// palette left changed would reach the tests that follow.
class TestStatusItem : public QObject
{
    Q_OBJECT

    FakeStatusNotifierWatcherThread m_watcher;
    std::unique_ptr<StoredPreferences> m_prefs;
    std::unique_ptr<SettingsWindow> m_settings;
    std::unique_ptr<StatusItem> m_item;
    std::unique_ptr<Host> m_host;
    // The bus name the shared icon registered under. It tells that icon from the child's in
    // quitPelloriEndsTheProcess.
    QString m_service;

    static QList<SettingsView *> settingsWindows()
    {
        QList<SettingsView *> found;
        // Hidden windows are in this list too, so a second settings window is found even if it was
        // never shown or has been closed.
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (auto *view = qobject_cast<SettingsView *>(w))
                found << view;
        return found;
    }

private slots:
    void initTestCase()
    {
        // Installed, as a package installs it, before the icon is made.
        QVERIFY(QDir().mkpath(QFileInfo(symbolicIconPath()).path()));
        // QFile::copy does not overwrite, so this fails if the data folder already holds the file.
        QVERIFY(QFile::copy(QStringLiteral(PELLORI_SYMBOLIC_ICON), symbolicIconPath()));
        // The host must be there before the first tray icon asks for one.
        QVERIFY(m_watcher.start());
        m_prefs = std::make_unique<StoredPreferences>();
        m_settings = std::make_unique<SettingsWindow>();
        m_item = std::make_unique<StatusItem>();
        // The item only signals, and showing the window is left to this handler. With m_settings
        // as the context, the connection ends when that object does.
        connect(m_item.get(), &StatusItem::openSettings, m_settings.get(),
                [this] { m_settings->show(**m_prefs); });
        m_host = std::make_unique<Host>();
        // Registration arrives over the bus some time after the constructor, so the name can be
        // read only once the watcher lists the item.
        QTRY_COMPARE_WITH_TIMEOUT(m_watcher.items().size(), 1, 20000);
        m_service = m_watcher.items().constFirst();
    }

    void cleanupTestCase()
    {
        m_host.reset();
        // The sender goes before the receiver, so no openSettings can be emitted with the window's
        // owner already gone.
        m_item.reset();
        m_settings.reset();
    }

    void menuHasTheFourEntries()
    {
        const std::optional<MenuNode> root = m_host->layout(m_service);
        QVERIFY(root);
        QCOMPARE(root->children.size(), 4);
        const MenuNode &hint = root->children[0];
        QCOMPARE(hint.properties.value(QStringLiteral("label")).toString(), QStringLiteral("Hover the notch to open"));
        // Absent means enabled, so the default is true and the hint must say false outright.
        QCOMPARE(hint.properties.value(QStringLiteral("enabled"), true).toBool(), false);
        QVERIFY(shortcutOf(hint).isEmpty());

        // The separator is an entry of its own and takes index 1, which puts the settings at 2 and
        // quit at 3.
        QCOMPARE(root->children[1].properties.value(QStringLiteral("type")).toString(), QStringLiteral("separator"));

        const MenuNode &settings = root->children[2];
        QCOMPARE(settings.properties.value(QStringLiteral("label")).toString(), QStringLiteral("Settings\u2026"));
        QCOMPARE(settings.properties.value(QStringLiteral("enabled"), true).toBool(), true);
        QCOMPARE(shortcutOf(settings), (QList<QStringList>{{"Control", ","}}));

        const MenuNode &quit = root->children[3];
        QCOMPARE(quit.properties.value(QStringLiteral("label")).toString(), QStringLiteral("Quit Pellori"));
        QCOMPARE(quit.properties.value(QStringLiteral("enabled"), true).toBool(), true);
        QCOMPARE(shortcutOf(quit), (QList<QStringList>{{"Control", "Q"}}));
    }

    void choosingSettingsTwiceShowsOneWindow()
    {
        const std::optional<MenuNode> root = m_host->layout(m_service);
        QVERIFY(root);
        const int settings = idOf(*root, QStringLiteral("Settings\u2026"));
        // Rules out both -1, no such label, and 0, the root.
        QVERIFY(settings > 0);

        // Set up before the first click, as all three are counted at the end.
        QSignalSpy chosen(m_item.get(), &StatusItem::openSettings);
        m_host->click(m_service, settings);
        QTRY_VERIFY_WITH_TIMEOUT(m_settings->window() && m_settings->window()->isVisible(), 20000);
        SettingsView *window = m_settings->window();
        QVERIFY(QTest::qWaitForWindowActive(window));

        window->close();
        // close() hides the window at once and does not delete it, so the pointer stays good for
        // the checks that follow.
        QVERIFY(!window->isVisible());
        m_host->click(m_service, settings);
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 20000);
        m_host->click(m_service, settings);
        // The window is already visible at the third click, so only the count tells that the click
        // has arrived. Checking for one window before that would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(chosen.count(), 3, 20000);
        QCOMPARE(m_settings->window(), window);
        QCOMPARE(settingsWindows().size(), 1);
    }

    void iconAndTooltip()
    {
        // The "menubar" image, with its sharper copy, reached the host.
        const QDBusArgument pixmaps = qvariant_cast<QDBusArgument>(m_host->itemProperty(m_service, "IconPixmap"));
        QList<QSize> sizes;
        pixmaps.beginArray();
        while (!pixmaps.atEnd()) {
            int w = 0, h = 0;
            QByteArray data;
            pixmaps.beginStructure();
            // The bytes are read though not used: the structure can be closed only when all its
            // fields have been taken.
            pixmaps >> w >> h >> data;
            pixmaps.endStructure();
            sizes << QSize(w, h);
        }
        pixmaps.endArray();
        QVERIFY2(sizes.contains(QSize(18, 18)), qPrintable(QDebug::toString(sizes)));
        // And the name of the symbolic icon, which hosts recolour for their panel.
        QCOMPARE(m_host->itemProperty(m_service, "IconName").toString(), QStringLiteral(PELLORI_APP_ID "-symbolic"));

        // The fields come in the order icon name, pixmaps, title, description, so the pixmaps have
        // to be read through to reach the title.
        const QDBusArgument tip = qvariant_cast<QDBusArgument>(m_host->itemProperty(m_service, "ToolTip"));
        QString iconName, title, description;
        tip.beginStructure();
        tip >> iconName;
        tip.beginArray();
        while (!tip.atEnd()) {
            int w = 0, h = 0;
            QByteArray data;
            tip.beginStructure();
            tip >> w >> h >> data;
            tip.endStructure();
        }
        tip.endArray();
        tip >> title >> description;
        tip.endStructure();
        QCOMPARE(title, QStringLiteral("Pellori"));
    }

    void glyphKeepsARimOfTheOtherTone_data()
    {
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("rim");
        // Dark ink calls for a white rim and light ink for a dark one.
        QTest::newRow("dark glyph") << QColor(0x20, 0x30, 0x40) << QColor(Qt::white);
        QTest::newRow("light glyph") << QColor(0xf0, 0xf0, 0xf0) << QColor(0x24, 0x24, 0x24);
    }
    void glyphKeepsARimOfTheOtherTone()
    {
        QFETCH(QColor, ink);
        QFETCH(QColor, rim);
        QCOMPARE(StatusItem::rimColor(ink), rim);
        const QImage image = StatusItem::icon(ink).pixmap(QSize(18, 18)).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage source = QImage(QStringLiteral(":/menubar.png")).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), source.size());
        // The glyph's shape grown by one pixel: opaque where the image is, clear two pixels off it.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // The highest source alpha within two pixels each way, a 5 by 5 block. For a lone
                // source pixel at (5, 5), the image at (7, 5) is left unjudged, and at (8, 5) it
                // must be fully clear.
                int near = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (source.valid(x + dx, y + dy))
                            near = std::max(near, qAlpha(source.pixel(x + dx, y + dy)));
                // One step of alpha is allowed for rounding when the picture is composed and
                // converted.
                QVERIFY(image.pixelColor(x, y).alpha() >= source.pixelColor(x, y).alpha() - 1);
                if (near == 0)
                    QCOMPARE(image.pixelColor(x, y).alpha(), 0);
            }
        QCOMPARE(inkOf(image), ink.name());
        QCOMPARE(rimOf(image), rim.name());
    }

    void missingImageFallsBackToTheSymbol()
    {
        const QColor ink(0x20, 0x30, 0x40);
        const QIcon fallback = StatusItem::icon(ink, QStringLiteral(":/no-such-image.png"));
        // Serves as the mask as well: the fallback has the symbol's shape, so the default mask
        // would sort its pixels wrongly.
        const QImage symbol = Symbols::pixmap(QStringLiteral("chevron.down.circle"), 18, ink).toImage();
        QCOMPARE(inkOf(fallback.pixmap(QSize(18, 18)).toImage(), symbol), ink.name());
        QCOMPARE(rimOf(fallback.pixmap(QSize(18, 18)).toImage(), symbol), QColor(Qt::white).name());
    }

    // A name the hosts cannot find in the icon theme would show as a broken icon: none then.
    void namedOnlyWhereTheSymbolicIconIsInstalled()
    {
        QCOMPARE(StatusItem::icon(Qt::black).name(), QStringLiteral(PELLORI_APP_ID "-symbolic"));
        // Moved aside and not deleted, so the guard below can put it back for the other tests.
        const QString aside = symbolicIconPath() + QStringLiteral(".aside");
        QVERIFY(QFile::rename(symbolicIconPath(), aside));
        // A failed QCOMPARE returns from the test at once, and the guard runs on that path too.
        const auto restore = qScopeGuard([&] { QFile::rename(aside, symbolicIconPath()); });
        // The icon is made anew after the move, so the presence of the file has to be looked up at
        // each call and not remembered. The picture itself must still be there.
        QCOMPARE(StatusItem::icon(Qt::black).name(), QString());
        QVERIFY(!StatusItem::icon(Qt::black).pixmap(QSize(18, 18)).isNull());
    }

    // On a light desktop the glyph is dark and the other way round, also when the theme changes.
    void iconFollowsTheDesktopsTextColour_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::newRow("light desktop") << QColor(0x24, 0x24, 0x24);
        QTest::newRow("dark desktop") << QColor(0xf0, 0xf0, 0xf0);
    }
    void iconFollowsTheDesktopsTextColour()
    {
        QFETCH(QColor, text);
        const QPalette saved = QGuiApplication::palette();
        // The palette belongs to the application, so without this the next row and later tests
        // would start from the changed colours.
        const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(saved); });
        QPalette palette = saved;
        palette.setColor(QPalette::WindowText, text);
        QGuiApplication::setPalette(palette);
        // A function and not a value, so that each poll below takes the icon as it is at that
        // moment.
        const auto icon = [&] { return m_item->currentIcon().pixmap(QSize(18, 18)).toImage(); };
        QTRY_COMPARE_WITH_TIMEOUT(inkOf(icon()), text.name(), 20000);
        QCOMPARE(rimOf(icon()), StatusItem::rimColor(text).name());
        QCOMPARE(icon().size(), QSize(18, 18));
    }

    // A left click on the icon (the host's Activate) opens the same menu a right click does.
    void activationOpensTheMenu()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        call << 700 << 10;
        // connectToBus with a name already in use returns that connection, so this is the Host's
        // own. The call does not block, as the item answers on this thread.
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-host")).asyncCall(call);
        // Asked for afresh each time, because the pointer is null again once the menu has closed,
        // which the last line waits for.
        const auto menu = [&] { return m_item->platformTray()->popupMenu(); };
        QTRY_VERIFY_WITH_TIMEOUT(menu() && menu()->isVisible(), 20000);
        QVERIFY(menu()->flags() & Qt::Popup);
        // The separator shows as an empty text, so positions here agree with those in the layout
        // sent to the host.
        QCOMPARE(menu()->shownEntries(),
                 (QStringList{"Hover the notch to open", "", "Settings\u2026", "Quit Pellori"}));
        QTest::keyClick(menu(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!menu(), 20000);
    }

    // The shortcuts the menu shows work while it is open.
    void shortcutsWorkInTheOpenMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("entry");
        QTest::newRow("Ctrl+, opens the settings") << int(Qt::Key_Comma) << QStringLiteral("Settings\u2026");
        QTest::newRow("Ctrl+Q quits") << int(Qt::Key_Q) << QStringLiteral("Quit Pellori");
    }
    void shortcutsWorkInTheOpenMenu()
    {
        QFETCH(int, key);
        QFETCH(QString, entry);
        PlatformTray *tray = m_item->platformTray();
        QSignalSpy triggered(tray, &PlatformTray::triggered);
        // Opened directly, not over the bus, as only the keys are under test.
        tray->popUpMenu(QPoint(700, 10));
        PopupMenu *menu = tray->popupMenu();
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // Looked up before the key press, which closes the menu and ends the use of this pointer.
        const qsizetype index = menu->shownEntries().indexOf(entry);
        QVERIFY(index >= 0);
        QTest::keyClick(menu, Qt::Key(key), Qt::ControlModifier);
        // Not polled: the signal must come while the key press is being handled.
        QCOMPARE(triggered.count(), 1);
        // The signal carries the position in shownEntries(), separator included: 2 for the
        // settings, 3 for quit.
        QCOMPARE(triggered.first().first().toInt(), index);
        QTRY_VERIFY_WITH_TIMEOUT(!tray->popupMenu(), 20000);
        // The window is shared, so if choosing the settings opened it, it is closed again before
        // the next test.
        if (m_settings->window())
            m_settings->window()->close();
    }

    void quitPelloriEndsTheProcess()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the presence of the variable is tested in main, so the value does not matter.
        env.insert(QString::fromLatin1(kChildRole), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // Error output goes straight through to this process, which leaves standard output holding
        // nothing but what the child prints there.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // Declared after the child and so run before its destructor: a check that fails early does
        // not leave the process behind with its icon registered.
        const auto stop = qScopeGuard([&] {
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished();
            }
        });

        // The shared icon and the child's make two.
        QTRY_VERIFY_WITH_TIMEOUT(m_watcher.items().size() == 2, 20000);
        const QString service = m_watcher.items().constLast();
        // Makes sure that the click goes to the child. Sent to m_service, it would choose Quit in
        // the test's own process.
        QVERIFY(service != m_service);
        const std::optional<MenuNode> root = m_host->layout(service);
        QVERIFY(root);
        m_host->click(service, idOf(*root, QStringLiteral("Quit Pellori")));

        QVERIFY2(child.waitForFinished(20000), "the child still runs after Quit Pellori");
        // The three checks go together: no crash, exit code 0, and the line that is printed only
        // after the event loop has returned.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray("event loop returned\n"));
    }
};

int main(int argc, char **argv)
{
    // Decided before an application object is made, because runTrayChild creates its own and a
    // process may have only one.
    if (qEnvironmentVariableIsSet(kChildRole))
        return runTrayChild(argc, argv);
    QGuiApplication app(argc, argv);
    // Declared after app and so destroyed before it, as its windows and icon need a living
    // application.
    TestStatusItem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_status_item.moc"
