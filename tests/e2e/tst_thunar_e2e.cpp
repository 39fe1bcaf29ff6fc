// SPDX-License-Identifier: GPL-3.0-or-later
// Files dragged in from a GTK application, Debian's Thunar: GTK's drag sources keep each
// window's shapes and refresh them only when told, so a panel that grows without saying so
// takes the drop on the strip's old outline at most.
#include "desktop/PelloriProcess.h"

#include <QTemporaryDir>

namespace {

// Thunar's selection highlight (Adwaita's blue) inside `area` of the screen: where the selected
// file's icon and name are drawn.
QRect selectionIn(const QRect &area)
{
    const QImage shot = Desktop::grab().copy(area);
    QRect found;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            if (std::abs(c.red() - 0x35) < 12 && std::abs(c.green() - 0x84) < 12 && std::abs(c.blue() - 0xe4) < 12)
                found |= QRect(x, y, 1, 1);
        }
    }
    return found.isEmpty() ? found : found.translated(area.topLeft());
}

const QPoint kStrip(756, 12);

} // namespace

class TestThunarE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Desktop::isUsable()); }

    void fileFromThunarLands_data()
    {
        QTest::addColumn<QPoint>("release");
        QTest::newRow("on the closed strip") << kStrip;
        // Far outside the strip's outline, which is all GTK would know of without ShapeNotify.
        QTest::newRow("on the open card") << QPoint(560, 150);
    }

    void fileFromThunarLands()
    {
        QFETCH(QPoint, release);
        QTemporaryDir folder(QDir::home().filePath(QStringLiteral("thunar-XXXXXX")));
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("from thunar.txt"));
        PelloriProcess::writeFile(path, "x");
        QFile::remove(PelloriProcess::dataPath(QStringLiteral("shelf.json")));

        PelloriProcess pellori;
        QVERIFY(pellori.launch({QStringLiteral("PELLORI_DEBUG=")}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);

        QProcess thunar;
        thunar.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        thunar.setStandardErrorFile(QProcess::nullDevice());
        thunar.start(QStringLiteral("thunar"), {folder.path()});
        QVERIFY(thunar.waitForStarted());
        const QString title = QFileInfo(folder.path()).fileName() + QStringLiteral(" - Thunar");
        QRect window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = Desktop::windowFrame(title)).isEmpty(), 20000);

        // Select the folder's one file from the keyboard, then find it by its highlight.
        Desktop::moveTo(window.center() + QPoint(100, 60));
        QRect file;
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::key(QStringLiteral("ctrl+a")) && !(file = selectionIn(window)).isEmpty(),
                                 10000);

        Desktop::glide(file.center());
        Desktop::press();
        Desktop::glide(file.center() + QPoint(30, 0));
        Desktop::glide(kStrip + QPoint(0, 60));
        Desktop::glide(kStrip);
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("open module=files"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::openPanel, 20000);
        Desktop::glide(release);
        // GTK answers each motion before it sends the next position; let it see the last one.
        Desktop::glide(release + QPoint(2, 1));
        Desktop::release();
        QTRY_COMPARE_WITH_TIMEOUT(PelloriProcess::storedShelf(), QStringList{path}, 20000);
        Desktop::keepShot(QStringLiteral("thunar-") + QTest::currentDataTag(), Desktop::openPanel);

        // The drop unpinned the panel: leaving closes it.
        Desktop::glide(QPoint(756, 500));
        QTRY_COMPARE_WITH_TIMEOUT(pellori.panelFrame(), Desktop::closedPanel, 20000);
        thunar.terminate();
        thunar.waitForFinished(5000);
    }
};

QTEST_MAIN(TestThunarE2e)
#include "tst_thunar_e2e.moc"
