// SPDX-License-Identifier: GPL-3.0-or-later
// What opening the files page costs with a long shelf: the time until its first frame is on
// screen, the longest main-loop gap, and the memory it takes. Anchor: the same page over an
// empty shelf, measured in the same run.
#include "shelf/ShelfPage.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQuickWindow>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace

class BenchShelfPage : public QObject
{
    Q_OBJECT

private slots:
    void openPage_data()
    {
        QTest::addColumn<int>("items");
        QTest::newRow("empty (anchor)") << 0;
        QTest::newRow("1,000 items") << 1000;
        QTest::newRow("100,000 items") << 100000;
    }
    void openPage()
    {
        QFETCH(int, items);
        ShelfObjects o;
        QList<QUrl> urls;
        for (int i = 0; i < items; ++i) {
            const QString path = o.dir.filePath(QStringLiteral("f%1.txt").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            urls << QUrl::fromLocalFile(path);
        }
        o.shelf.add(urls);
        QCOMPARE(int(o.shelf.items().size()), items);

        // The window is up already, as the panel is when the files mode is chosen.
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setColor(Qt::black);
        view.resize(528, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQmlComponent component(view.engine(), QUrl(QStringLiteral("qrc:/Pellori/FileShelfView.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        bool swapped = false;
        connect(&view, &QQuickWindow::frameSwapped, this, [&] { swapped = true; });

        const qint64 before = residentKiB();
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QObject> page(component.createWithInitialProperties(
            {{"shelf", QVariant::fromValue(&o.shelf)}, {"preferences", QVariant::fromValue(&o.preferences)}}));
        auto *item = qobject_cast<QQuickItem *>(page.get());
        QVERIFY(item);
        item->setParentItem(view.contentItem());
        item->setWidth(528);
        const double createdMs = double(timer.nsecsElapsed()) / 1e6;
        // Until the page is on screen: the first frame that holds it.
        QVERIFY(QTest::qWaitFor([&] { return swapped; }, 60000));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const qint64 grown = residentKiB() - before;
        qInfo("%s: page made in %.1f ms (the main loop's one gap), on screen after %.1f ms, resident memory +%.1f MB",
              QTest::currentDataTag(), createdMs, ms, double(grown) / 1024.0);
        QTest::setBenchmarkResult(createdMs, QTest::WalltimeMilliseconds);
    }
};

QTEST_MAIN(BenchShelfPage)
#include "bench_shelfpage.moc"
