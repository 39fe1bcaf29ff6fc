// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShelfPeers.h"
#include "ShelfPage.h"
#include "platform/linux/LinuxWorkspace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Stands in for the desktop's handler of file URLs (xdg-open), which the fallback goes to.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
    // The handler is process-wide and called by slot name, so "open" must stay an invokable slot
    // taking a QUrl. The destructor unsets it, or Qt would keep a handler pointing at a dead
    // object.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
public slots:
    void open(const QUrl &url) { urls << url; }
};

// Member order matters: the paths come from dir, the shelf holds a pointer to workspace, and view
// is declared last so that it is destroyed first, while the shelf and preferences its QML uses
// still exist.
struct RevealPage {
    QTemporaryDir dir;
    LinuxWorkspace workspace;
    QSettings defaults{dir.filePath(QStringLiteral("Pellori.json")), Preferences::jsonFormat()};
    Preferences preferences{defaults};
    FileShelfStore shelf{dir.filePath(QStringLiteral("shelf.json")), &workspace};
    std::unique_ptr<QQuickView> view;

    // The file or folder is made on disk before its URL is added to the shelf. The view stays null
    // if the QML fails to load or is never exposed, so callers check it first.
    explicit RevealPage(const QString &name, bool folder = false)
    {
        const QString path = dir.filePath(name);
        if (folder) {
            QDir(dir.path()).mkdir(name);
        } else {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot make %s", qPrintable(path));
        }
        shelf.add({QUrl::fromLocalFile(path)});
        view = showView(QStringLiteral("FileShelfView.qml"),
                        {{"shelf", QVariant::fromValue(&shelf)}, {"preferences", QVariant::fromValue(&preferences)}},
                        QSize(528, 120));
    }
    // Needs a loaded view with at least one chip. Scene coordinates serve directly as the window
    // coordinates that QTest's mouse functions take.
    QPoint chipCentre() const { return sceneRect(shelfChips(view.get()).value(0)).center().toPoint(); }
};

// Returns once the file manager has handled everything sent to it before.
void flushFileManager()
{
    // The file manager object lives in this process, so the call is asynchronous and the wait
    // below keeps the event loop turning, which lets its slot run meanwhile.
    const QDBusPendingCall ping = QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.DBus.Peer", "Ping"));
    QTRY_VERIFY_WITH_TIMEOUT(ping.isFinished(), 20000);
    QVERIFY(!ping.isError());
}

} // namespace

class TestReveal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QDBusConnection::sessionBus().isConnected()); }

    void doubleClickShowsTheItemInTheFileManager_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("uriEnd"); // the URI as the file manager gets it
        QTest::newRow("file") << "report.pdf" << false << "/report.pdf";
        // The space becomes %20 and the # becomes %23; a bare # would begin a URL fragment and cut
        // the name short.
        QTest::newRow("name that needs escapes") << "a b#1.txt" << false << "/a%20b%231.txt";
        QTest::newRow("folder, selected in its parent") << "Photos" << true << "/Photos";
    }
    void doubleClickShowsTheItemInTheFileManager()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(QString, uriEnd);
        // Lives for one row only: its destructor gives up the bus name, which
        // withoutAFileManagerTheFolderOpens needs to find unowned.
        TestFileManager fileManager;
        QVERIFY(fileManager.registerOnBus());
        QSignalSpy shown(&fileManager, &TestFileManager::shown);
        OpenedUrls opened;
        RevealPage page(name, folder);
        QVERIFY(page.view);

        QTest::mouseDClick(page.view.get(), Qt::LeftButton, {}, page.chipCentre());
        // The call may arrive while the clicks are still being handled, before a wait() would start.
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() >= 1, 20000);
        // Whatever the clicks sent came before this answer: exactly one reveal, none per click.
        flushFileManager();
        QCOMPARE(shown.count(), 1);
        const QStringList uris = shown.first().at(0).toStringList();
        QCOMPARE(uris.size(), 1);
        QCOMPARE(uris.first(), QString::fromLatin1(QUrl::fromLocalFile(page.dir.path()).toEncoded()) + uriEnd);
        // Lets events still queued run, so that a fallback open would be recorded before the
        // check.
        QCoreApplication::processEvents();
        QVERIFY(opened.urls.isEmpty());
        QCOMPARE(page.shelf.items().size(), 1);
    }

    void withoutAFileManagerTheFolderOpens()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.FileManager1"));
        OpenedUrls opened;
        RevealPage page("notes.txt");
        QVERIFY(page.view);
        QTest::mouseDClick(page.view.get(), Qt::LeftButton, {}, page.chipCentre());
        // The expected URL is the containing folder, not notes.txt itself.
        QTRY_COMPARE_WITH_TIMEOUT(opened.urls, QList<QUrl>{QUrl::fromLocalFile(page.dir.path())}, 20000);
    }
};

QTEST_MAIN(TestReveal)
#include "tst_reveal.moc"
