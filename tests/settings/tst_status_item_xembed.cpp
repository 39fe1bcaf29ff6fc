// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon in an XEmbed tray (trayer, with no StatusNotifierItem host on the bus): every
// click on it opens the menu, also one that comes within the double-click time of the last.
#include "app/StatusItem.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

// A click by the hand on the pointer, on the X server, so that it reaches whoever holds the pointer.
bool clickAt(QPoint at, int button)
{
    return QProcess::execute(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()), QString::number(at.y()),
                                                         "click", QString::number(button)})
        == 0;
}

} // namespace

class TestStatusItemXEmbed : public QObject
{
    Q_OBJECT

    QProcess m_tray;
    std::unique_ptr<StatusItem> m_item;

    QMenu *menu() const { return m_item->menu(); }
    bool menuIsOpen() const { return menu()->isVisible() && QApplication::activePopupWidget() == menu(); }

private slots:
    void initTestCase()
    {
        // However slow the clicks come in this run, the second is within the double-click time.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(60000);
        m_tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_tray.start(QStringLiteral("trayer"), {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                                                "--height", "24", "--SetDockType", "true"});
        QVERIFY(m_tray.waitForStarted(10000));
        // The tray owns its selection before the icon looks for it.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 20000);
        m_item = std::make_unique<StatusItem>();
        QTRY_VERIFY_WITH_TIMEOUT(m_item->trayIcon()->geometry().bottom() > 900, 20000);
    }

    void cleanupTestCase()
    {
        m_item.reset();
        m_tray.terminate();
        if (!m_tray.waitForFinished(5000))
            m_tray.kill();
    }

    void cleanup()
    {
        menu()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!menu()->isVisible(), 20000);
    }

    void clickSoonAfterTheMenuClosedOpensItAgain_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << 1;
        QTest::newRow("right") << 3;
    }
    void clickSoonAfterTheMenuClosedOpensItAgain()
    {
        QFETCH(int, button);
        const QPoint icon = m_item->trayIcon()->geometry().center();

        QVERIFY(clickAt(icon, button));
        QTRY_VERIFY_WITH_TIMEOUT(menuIsOpen(), 20000);
        QTest::keyClick(menu(), Qt::Key_Escape);
        QVERIFY(!menu()->isVisible());

        QVERIFY(clickAt(icon, button));
        QTRY_VERIFY_WITH_TIMEOUT(menuIsOpen(), 20000);
    }
};

QTEST_MAIN(TestStatusItemXEmbed)
#include "tst_status_item_xembed.moc"
