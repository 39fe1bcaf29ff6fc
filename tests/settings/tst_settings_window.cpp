// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window on a real X server with a window manager: one window for the whole run,
// centred once, closed by its close button and brought back where it was, never resizable, and
// its Quit button ends the process.
// These run under a QGuiApplication: with the widgets' macro, QtTest's key helpers would take
// qApp for a QApplication, a downcast that no longer holds.
#undef QT_WIDGETS_LIB
#include "SettingsCases.h"
#include "desktop/Desktop.h"

#include "settings/SettingsView.h"
#include "settings/SettingsWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QQuickItem>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

// Only the presence of this variable counts, not its value: main tests it before it does anything
// else, and quitButtonEndsTheProcess sets it for the second copy of this program that it starts.
const char *const kChildRole = "PELLORI_TEST_SETTINGS_CHILD";

// The child process of quitButtonEndsTheProcess: shows the window, clicks "Quit" once the event
// loop runs, and reports whether the loop returned.
int runQuitChild(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    StoredPreferences prefs;
    SettingsWindow settings;
    settings.show(*prefs);
    SettingsView *window = settings.window();
    if (!QTest::qWaitForWindowExposed(window))
        return 2;
    const QQuickItem *quit = window->item(QStringLiteral("quit"));
    const QPoint at = quit->mapToScene(QPointF(quit->width() / 2, quit->height() / 2)).toPoint();
    QTimer::singleShot(0, window, [window, at] { QTest::mouseClick(window, Qt::LeftButton, {}, at); });
    const int rc = QGuiApplication::exec();
    fputs("event loop returned\n", stdout);
    return rc;
}

// Where the window manager put the frame: the window's place less the frame's extents.
QPoint framePosition(const QWindow *window)
{
    const QMargins frame = window->frameMargins();
    return window->position() - QPoint(frame.left(), frame.top());
}

bool isChecked(SettingsView *window, const QString &name)
{
    return window->item(name)->property("checked").toBool();
}

// A plain window of another application, drawn in one colour.
class OtherWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan); }
};

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

    static QList<SettingsView *> settingsWindows()
    {
        QList<SettingsView *> found;
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (auto *view = qobject_cast<SettingsView *>(w))
                found << view;
        return found;
    }

    // The preferences and the window's owner, new for every test.
    std::unique_ptr<StoredPreferences> m_prefs;
    std::unique_ptr<SettingsWindow> m_settings;

    // Shows the window, creating it the first time, and returns it.
    SettingsView *show()
    {
        m_settings->show(*m_prefs->preferences);
        return m_settings->window();
    }

private slots:
    void init()
    {
        m_prefs = std::make_unique<StoredPreferences>();
        m_settings = std::make_unique<SettingsWindow>();
    }

    void cleanup()
    {
        // Each test starts with no window left over, and with the window manager done with the old
        // ones: a window mapped while it still unmanages another can be left unmapped.
        QList<Desktop::WindowId> ids;
        for (SettingsView *view : settingsWindows())
            if (view->handle())
                ids << Desktop::WindowId(view->winId());
        m_settings.reset();
        qDeleteAll(settingsWindows());
        m_prefs.reset();
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(ids.begin(), ids.end(), Desktop::isManaged), 20000);
    }

    void noWindowBeforeTheFirstShow()
    {
        QVERIFY(!m_settings->window());
        QVERIFY(settingsWindows().isEmpty());
    }

    void oneWindowHoweverOftenShown()
    {
        SettingsView *first = show();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        show();
        show();
        QCOMPARE(m_settings->window(), first);
        QCOMPARE(settingsWindows().size(), 1);
        QCOMPARE(first->title(), QStringLiteral("Pellori Settings"));
        const QByteArray wmName =
            Desktop::property(Desktop::WindowId(first->winId()), "_NET_WM_NAME", Desktop::atom("UTF8_STRING"));
        QCOMPARE(QString::fromUtf8(wmName), QStringLiteral("Pellori Settings"));
    }

    void closeButtonOnlyAndNotResizable()
    {
        SettingsView *window = show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->minimumSize(), window->maximumSize());

        const Desktop::WindowId id = Desktop::WindowId(window->winId());
        // What the window asks for: the functions of its Motif hints leave out minimise and maximise.
        const auto motif = Desktop::listProperty(id, "_MOTIF_WM_HINTS", Desktop::atom("_MOTIF_WM_HINTS"));
        QVERIFY(motif.size() >= 2);
        constexpr uint32_t hasFunctions = 1, minimise = 8, maximise = 16;
        QVERIFY(motif[0] & hasFunctions);
        QCOMPARE(motif[1] & (minimise | maximise), 0u);

        // Nor do its decorations: no minimise or maximise button.
        constexpr uint32_t hasDecorations = 2, minimiseButton = 32, maximiseButton = 64;
        QVERIFY(motif.size() >= 3);
        QVERIFY(motif[0] & hasDecorations);
        QCOMPARE(motif[2] & (minimiseButton | maximiseButton), 0u);

        // What the window manager grants. Openbox keeps minimise whatever the hints say (its
        // source leaves that part of them out on purpose); xfwm4 and the desktops' window
        // managers drop it.
        QTRY_VERIFY_WITH_TIMEOUT(!Desktop::atoms(id, "_NET_WM_ALLOWED_ACTIONS").isEmpty(), 20000);
        const QList<Desktop::WindowId> allowed = Desktop::atoms(id, "_NET_WM_ALLOWED_ACTIONS");
        QVERIFY(allowed.contains(Desktop::atom("_NET_WM_ACTION_CLOSE")));
        QVERIFY(allowed.contains(Desktop::atom("_NET_WM_ACTION_MOVE")));
        QList<const char *> refused{"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                    "_NET_WM_ACTION_RESIZE"};
        if (Desktop::windowManagerName() != QLatin1String("Openbox"))
            refused << "_NET_WM_ACTION_MINIMIZE";
        for (const char *action : refused)
            QVERIFY2(!allowed.contains(Desktop::atom(action)), action);
    }

    void contentIsNeverCutOff()
    {
        SettingsView *window = show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->width(), SettingsView::kWidth);
        QVERIFY(window->height() >= 260);
        // Every line of the help shows: the text is as high as its wrapped lines need.
        const QQuickItem *help = window->item(QStringLiteral("help"));
        QVERIFY(help->property("lineCount").toInt() >= 2);
        QVERIFY(help->height() >= help->property("contentHeight").toReal());
        const QQuickItem *quit = window->item(QStringLiteral("quit"));
        const QRectF quitRect = quit->mapRectToScene(QRectF(0, 0, quit->width(), quit->height()));
        QVERIFY2(QRectF(QPointF(), window->size()).contains(quitRect), "the Quit button lies inside the window");
    }

    void centredOnceThenKeptWhereTheUserLeftIt()
    {
        SettingsView *window = show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QPoint screenCentre = window->screen()->availableGeometry().center();
        QTRY_VERIFY_WITH_TIMEOUT((window->geometry().center() - screenCentre).manhattanLength() <= 40, 20000);

        const QPoint moved(120, 150);
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::isFramed(Desktop::WindowId(window->winId())), 20000);
        Desktop::moveFrame(Desktop::WindowId(window->winId()), moved);
        QTRY_COMPARE_WITH_TIMEOUT(framePosition(window), moved, 20000);

        Desktop::closeFromWindowManager(Desktop::WindowId(window->winId()));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        QCOMPARE(m_settings->window(), window);

        // Changed while the window was closed: it must show the current values.
        m_prefs->preferences->setEnabled(NotchModule::music, false);
        m_prefs->preferences->setEnabled(NotchComponent::airdrop, false);

        show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE_WITH_TIMEOUT(framePosition(window), moved, 20000);
        QCOMPARE(settingsWindows().size(), 1);
        QVERIFY(!isChecked(window, QStringLiteral("modeSwitch.music")));
        QVERIFY(!isChecked(window, QStringLiteral("componentCheck.airdrop")));
        QVERIFY(isChecked(window, QStringLiteral("componentCheck.shelf")));
    }

    void everyShowRaisesAndFocusesIt()
    {
        SettingsView *window = show();
        QVERIFY(QTest::qWaitForWindowActive(window));

        auto other = std::make_unique<OtherWindow>();
        other->setTitle(QStringLiteral("another window"));
        other->setGeometry(window->geometry().adjusted(-20, -20, 20, 20));
        other->show();
        other->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(other.get()));
        const Desktop::WindowId otherId = Desktop::WindowId(other->winId());
        const auto forget = qScopeGuard([&] {
            other.reset();
            QTRY_VERIFY_WITH_TIMEOUT(!Desktop::isManaged(otherId), 20000);
        });
        QTRY_COMPARE_WITH_TIMEOUT(Desktop::topmost(), otherId, 20000);

        show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_COMPARE_WITH_TIMEOUT(Desktop::topmost(), Desktop::WindowId(window->winId()), 20000);
    }

    void quitButtonEndsTheProcess()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildRole), QStringLiteral("quit"));
        child.setProcessEnvironment(env);
        // The child's errors go straight to this run's error output, while its standard output
        // stays captured for the comparison at the end.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        const bool finished = child.waitForFinished(20000);
        // This comes before the check, because a failed QVERIFY2 returns from the function at
        // once.
        if (!finished)
            child.kill();
        QVERIFY2(finished, "the child still runs after Quit");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray("event loop returned\n"));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildRole))
        return runQuitChild(argc, argv);
    QGuiApplication app(argc, argv);
    TestSettingsWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_window.moc"
