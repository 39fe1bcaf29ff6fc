// SPDX-License-Identifier: GPL-3.0-or-later
// The to-do list at 10,000 tasks: loading the file, adding to it, and scrolling the page.
#include "support/ControllerFixture.h"
#include "support/ViewItems.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

namespace {

// Generates a long task list and times the store's encoding, decoding, loading and adding, then
// the drawing of the page that shows it. The tests share one path in a temporary folder, and each
// test that reads the file writes it afresh first, so none sees another's changes. main() points
// the home folders at a temporary one before the application object exists, then runs the tests.
constexpr int taskCount = 10000;

// Sets the flag on every fourth task, 2,500 of the 10,000. The ids are new on each call, so two
// lists never encode to the same bytes.
QList<Todo> manyTasks()
{
    QList<Todo> todos;
    todos.reserve(taskCount);
    for (int i = 0; i < taskCount; ++i)
        todos.append(Todo{QUuid::createUuid(), QStringLiteral("Task number %1 with a title of ordinary length").arg(i),
                          i % 4 == 0});
    return todos;
}

// The file is closed when f goes out of scope, so a store made right after the call reads all the
// bytes.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace

class TasksBench : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("todos.json")); }

private slots:
    void initTestCase()
    {
        writeFile(path(), TodoStore::encode(manyTasks()));
        qInfo("todos.json with %d tasks: %lld bytes", taskCount, QFileInfo(path()).size());
    }

    // What a start-up costs: read, decode, and the save that follows loading.
    void loadTenThousand()
    {
        const QByteArray bytes = TodoStore::encode(manyTasks());
        // The file is written inside the timing, so that each pass loads the same bytes whatever
        // the previous store saved; the figure includes that write.
        QBENCHMARK {
            writeFile(path(), bytes);
            TodoStore store(path());
            QCOMPARE(store.count(), taskCount);
        }
    }

    void decodeTenThousand()
    {
        const QByteArray bytes = TodoStore::encode(manyTasks());
        QBENCHMARK {
            QCOMPARE(TodoStore::decode(bytes)->size(), taskCount);
        }
    }

    void encodeTenThousand()
    {
        const QList<Todo> todos = manyTasks();
        QBENCHMARK {
            QVERIFY(!TodoStore::encode(todos).isEmpty());
        }
    }

    // Every change writes the whole list again.
    void addToTenThousand()
    {
        writeFile(path(), TodoStore::encode(manyTasks()));
        TodoStore store(path());
        // The list is not reset between iterations: it grows by one each time, little against
        // 10,000.
        QBENCHMARK {
            store.add(QStringLiteral("One more"));
        }
    }

    // Renders the page a frame at a time while the list moves two rows per frame from top to
    // bottom and then jumps to random places; reports the slowest frame too.
    void scrollTenThousand()
    {
        writeFile(path(), TodoStore::encode(manyTasks()));
        TodoStore store(path());
        ControllerFixture fixture;
        QQuickView view;
        view.setColor(Qt::black);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Has to come before setSource(), since the values are handed over as the root object is
        // created.
        view.setInitialProperties({
            {QStringLiteral("preferences"), QVariant::fromValue(&fixture.preferences)},
            {QStringLiteral("focusTimer"), QVariant::fromValue(&fixture.focusTimer)},
            {QStringLiteral("store"), QVariant::fromValue(&store)},
            {QStringLiteral("controller"), QVariant::fromValue(&fixture.controller)},
        });
        QElapsedTimer pageTimer;
        pageTimer.start();
        view.setSource(QUrl(QStringLiteral("qrc:/Pellori/TasksView.qml")));
        view.resize(528, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Renders and reads back the image before returning, so the time below includes a finished
        // frame. The scrolling loops time their frames the same way.
        view.grabWindow();
        qInfo("page with %d tasks shown in %.1f ms", taskCount, double(pageTimer.nsecsElapsed()) / 1e6);

        auto *list = ViewItems::find(view.rootObject(), QStringLiteral("todoList"));
        QVERIFY(list);
        // The furthest the list can scroll: its bottom edge then meets the end of the content.
        const qreal end = list->property("contentHeight").toReal() - list->height();
        QList<qint64> frames;
        QElapsedTimer frame;
        QBENCHMARK_ONCE {
            for (qreal y = 0; y <= end; y += 56 * 25) {
                // 25 frames of two rows each, then skip ahead, to keep the run short.
                for (int i = 0; i < 25; ++i) {
                    frame.start();
                    // A block covers offsets 0 to 1344 and the next starts at 1400, so the
                    // 56-pixel steps run on evenly from block to block. The minimum holds the last
                    // block at the end of the list.
                    list->setProperty("contentY", std::min(end, y + i * 56));
                    view.grabWindow();
                    frames << frame.nsecsElapsed();
                }
            }
            QRandomGenerator gen(7);
            for (int i = 0; i < 200; ++i) {
                frame.start();
                // The fixed seed gives the same places on every run, so runs can be compared.
                list->setProperty("contentY", gen.bounded(end));
                view.grabWindow();
                frames << frame.nsecsElapsed();
            }
        }
        // Has to run before the sort, while an index still tells when the frame was drawn; the
        // last 200 are the random jumps. The limit is 20 ms.
        for (qsizetype i = 0; i < frames.size(); ++i)
            if (frames.at(i) > 20000000)
                qInfo("slow frame %lld: %.2f ms", qint64(i), double(frames.at(i)) / 1e6);
        // The 200 jumps guarantee that the list is not empty. With 1,000 frames the median would
        // be index 500 and the 99th percentile index 990.
        std::sort(frames.begin(), frames.end());
        qInfo("%lld frames: median %.2f ms, 99th percentile %.2f ms, slowest %.2f ms", qint64(frames.size()),
              double(frames.at(frames.size() / 2)) / 1e6, double(frames.at(frames.size() * 99 / 100)) / 1e6,
              double(frames.last()) / 1e6);
    }
};

int main(int argc, char **argv)
{
    // Run by hand: keep every file the program objects touch out of the real home.
    QTemporaryDir home;
    // Set before the application object is made, so that nothing looks up the real folders first.
    // home is declared first and therefore removed last, after the objects that may still write to
    // it.
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8());
    // Falls back to drawing without a display only if neither variable is set; a platform chosen
    // by hand is kept.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TasksBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_tasks.moc"
