// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window on a real X server with a window manager: one window for the whole run,
// centred once, closed by its close button and brought back where it was, never resizable, and
// its Quit button ends the process.
#include "SettingsCases.h"
#include "desktop/Desktop.h"

#include "settings/SettingsView.h"
#include "settings/SettingsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

const char *const kChildRole = "PELLORI_TEST_SETTINGS_CHILD";

// The child process of quitButtonEndsTheProcess: shows the window, clicks "Quit" once the event
// loop runs, and reports whether the loop returned.
int runQuitChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    StoredPreferences prefs;
    SettingsWindow settings;
    settings.show(*prefs);
    if (!QTest::qWaitForWindowExposed(settings.window()))
        return 2;
    auto *quit = settings.window()->findChild<QPushButton *>(QStringLiteral("quit"));
    QTimer::singleShot(0, quit, &QPushButton::click);
    const int rc = QApplication::exec();
    fputs("event loop returned\n", stdout);
    return rc;
}

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

    static QList<SettingsView *> settingsWindows()
    {
        QList<SettingsView *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *view = qobject_cast<SettingsView *>(w))
                found << view;
        return found;
    }

    // The preferences and the window's owner, new for every test.
    std::unique_ptr<StoredPreferences> m_prefs;
    std::unique_ptr<SettingsWindow> m_settings;

    // Shows the window, creating it the first time, and returns it.
    QWidget *show()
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
            if (view->testAttribute(Qt::WA_WState_Created))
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
        QWidget *first = show();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        show();
        show();
        QCOMPARE(m_settings->window(), first);
        QCOMPARE(settingsWindows().size(), 1);
        QCOMPARE(first->windowTitle(), QStringLiteral("Pellori Settings"));
        const QByteArray wmName =
            Desktop::property(Desktop::WindowId(first->winId()), "_NET_WM_NAME", Desktop::atom("UTF8_STRING"));
        QCOMPARE(QString::fromUtf8(wmName), QStringLiteral("Pellori Settings"));
    }

    void closeButtonOnlyAndNotResizable()
    {
        QWidget *window = show();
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
        QWidget *window = show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->width(), SettingsView::kWidth);
        QVERIFY(window->height() >= 260);
        auto *help = window->findChild<QLabel *>(QStringLiteral("help"));
        QVERIFY(help->height() >= help->heightForWidth(help->width()));
        auto *quit = window->findChild<QPushButton *>(QStringLiteral("quit"));
        const QRect quitRect(quit->mapTo(window, QPoint()), quit->size());
        QVERIFY2(window->rect().contains(quitRect), "the Quit button lies inside the window");
    }

    void centredOnceThenKeptWhereTheUserLeftIt()
    {
        QWidget *window = show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QPoint screenCentre = window->screen()->availableGeometry().center();
        QTRY_VERIFY_WITH_TIMEOUT((window->geometry().center() - screenCentre).manhattanLength() <= 40, 20000);

        const QPoint moved(120, 150);
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::isFramed(Desktop::WindowId(window->winId())), 20000);
        Desktop::moveFrame(Desktop::WindowId(window->winId()), moved);
        QTRY_COMPARE_WITH_TIMEOUT(window->pos(), moved, 20000);

        Desktop::closeFromWindowManager(Desktop::WindowId(window->winId()));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        QCOMPARE(m_settings->window(), window);

        // Changed while the window was closed: it must show the current values.
        m_prefs->preferences->setEnabled(NotchModule::music, false);
        m_prefs->preferences->setEnabled(NotchComponent::airdrop, false);

        show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE_WITH_TIMEOUT(window->pos(), moved, 20000);
        QCOMPARE(settingsWindows().size(), 1);
        QVERIFY(!window->findChild<QAbstractButton *>(QStringLiteral("modeSwitch.music"))->isChecked());
        QVERIFY(!window->findChild<QCheckBox *>(QStringLiteral("componentCheck.airdrop"))->isChecked());
        QVERIFY(window->findChild<QCheckBox *>(QStringLiteral("componentCheck.shelf"))->isChecked());
    }

    void everyShowRaisesAndFocusesIt()
    {
        QWidget *window = show();
        QVERIFY(QTest::qWaitForWindowActive(window));

        auto other = std::make_unique<QWidget>();
        other->setWindowTitle(QStringLiteral("another window"));
        other->setGeometry(window->geometry().adjusted(-20, -20, 20, 20));
        other->show();
        other->activateWindow();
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
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        const bool finished = child.waitForFinished(20000);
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
    QApplication app(argc, argv);
    TestSettingsWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_window.moc"
