// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GraphicsBackend.h"
#include "platform/linux/RendererKey.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Checks how a backend is chosen from a renderer's name, how that name is kept in a cache file
// under a key, and how the key follows the files that describe the GPUs and drivers. The choice is
// checked from a table of names. The cache tests store a renderer in a fresh temporary directory,
// in one case damage the file, and ask for it again. The key test builds a small imitation of a
// system's file tree with write(), which creates parent directories and replaces earlier content,
// and compares the keys before and after each change.
void write(const QString &path, const QByteArray &bytes)
{
    // QFile does not create missing directories, and the paths of the imitated tree are several
    // levels deep.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
} // namespace

class TestGraphicsBackend : public QObject
{
    Q_OBJECT

private slots:
    void choiceFollowsTheRenderer_data()
    {
        using GraphicsBackend::Choice;
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("userChose");
        QTest::addColumn<int>("choice");
        QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << false << int(Choice::software);
        QTest::newRow("softpipe") << QByteArray("softpipe") << false << int(Choice::software);
        QTest::newRow("swrast") << QByteArray("Mesa X11 swrast") << false << int(Choice::software);
        // constData() of a null QByteArray points to an empty string, so choiceFor() gets an empty
        // name here and not a null pointer.
        QTest::newRow("no OpenGL") << QByteArray() << false << int(Choice::software);
        QTest::newRow("a GPU") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false
                               << int(Choice::hardware);
        QTest::newRow("another GPU") << QByteArray("NVIDIA GeForce GTX 1650/PCIe/SSE2") << false
                                     << int(Choice::hardware);
        // The name alone would give software, so this row shows that the user's choice goes before
        // the renderer.
        QTest::newRow("the user's word") << QByteArray("llvmpipe") << true << int(Choice::user);
    }
    void choiceFollowsTheRenderer()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, userChose);
        QFETCH(int, choice);
        QCOMPARE(int(GraphicsBackend::choiceFor(renderer.constData(), userChose)), choice);
    }

    // What a start finds in the cache file decides whether it asks a copy of itself again.
    void keptRendererHoldsForItsKeyOnly_data()
    {
        QTest::addColumn<QByteArray>("storedKey");
        QTest::addColumn<QByteArray>("askedKey");
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("found");
        QTest::newRow("same key") << QByteArray("display xcb\n") << QByteArray("display xcb\n")
                                  << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        // An empty renderer has to come back as a value that is empty, not as a missing value.
        // Otherwise a machine without OpenGL would look as if it had not been asked yet.
        QTest::newRow("no OpenGL is an answer too") << QByteArray("k") << QByteArray("k") << QByteArray() << true;
        QTest::newRow("another key") << QByteArray("display xcb\n") << QByteArray("display wayland\n")
                                     << QByteArray("llvmpipe") << false;
        // The renderer has one line in the file, so a break inside the name is stored as a space:
        // "two\nlines" is read back as "two lines".
        QTest::newRow("a line break in the name") << QByteArray("k") << QByteArray("k")
                                                  << QByteArray("two\nlines") << true;
    }
    void keptRendererHoldsForItsKeyOnly()
    {
        QFETCH(QByteArray, storedKey);
        QFETCH(QByteArray, askedKey);
        QFETCH(QByteArray, renderer);
        QFETCH(bool, found);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("renderer"));
        GraphicsBackend::storeRenderer(path, storedKey, renderer);
        const std::optional<QByteArray> kept = GraphicsBackend::cachedRenderer(path, askedKey);
        QCOMPARE(kept.has_value(), found);
        // The comparison above ends the test on a mismatch, so kept holds a value whenever this
        // branch is taken.
        if (found)
            QCOMPARE(*kept, QByteArray(renderer).replace('\n', ' '));
    }

    // The x in a row marks where the test puts the key line that storeRenderer() wrote. The key
    // therefore matches, and the refusal has to come from what follows it: no renderer, a line
    // that is cut off, or a line too many.
    void damagedCacheIsNoAnswer_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("the key alone") << QByteArray("x\n");
        QTest::newRow("no last line break") << QByteArray("x\nllvmpipe");
        QTest::newRow("lines past the renderer") << QByteArray("x\nllvmpipe\nmore\n");
    }
    void damagedCacheIsNoAnswer()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("renderer"));
        GraphicsBackend::storeRenderer(path, "k", "llvmpipe");
        // Shows that the undamaged file gives an answer, so the refusal further down is not due to
        // a wrong path or key.
        QVERIFY(GraphicsBackend::cachedRenderer(path, "k"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read from the file because the test does not assume how a key is written there. The line
        // break is trimmed off, as the rows bring their own.
        const QByteArray keyLine = file.readLine().trimmed();
        file.close();
        // Every x is replaced, so the rest of a row must not contain that letter.
        write(path, bytes.replace("x", keyLine));
        QVERIFY(!GraphicsBackend::cachedRenderer(path, "k"));
        QVERIFY(!GraphicsBackend::cachedRenderer(dir.filePath(QStringLiteral("missing")), "k"));
    }

    // The key moves with what decides the renderer: a new GPU, a driver replaced by an update.
    void keyFollowsTheGpusAndTheDrivers()
    {
        QTemporaryDir root;
        // The driver is written at this same path beneath the temporary root; the changed key
        // further down shows that it is looked for there.
        const QString lib = QStringLiteral("/usr/lib/x86_64-linux-gnu");
        write(root.filePath("sys/class/drm/card0/device/vendor"), "0x8086\n");
        write(root.filePath("sys/class/drm/card0/device/device"), "0x5917\n");
        // A connector is listed beside the cards and its name starts like theirs. It must leave no
        // trace in the key.
        write(root.filePath("sys/class/drm/card0-eDP-1/status"), "connected\n");
        write(root.filePath("dev/dri/card0"), "");
        write(root.filePath("usr/lib/x86_64-linux-gnu/dri/iris_dri.so"), "driver");
        const QByteArray first = RendererKey::fromFiles(root.path(), lib);
        QVERIFY(first.contains("gpu card0 0x8086 0x5917"));
        QVERIFY(!first.contains("eDP"));
        // Unchanged files have to give the same bytes again, or a stored renderer would not be
        // found at the next start.
        QCOMPARE(RendererKey::fromFiles(root.path(), lib), first);

        // The new content is 14 bytes against 6, so the file differs in size even if both writes
        // get the same time stamp.
        write(root.filePath("usr/lib/x86_64-linux-gnu/dri/iris_dri.so"), "a newer driver");
        const QByteArray updated = RendererKey::fromFiles(root.path(), lib);
        QVERIFY(updated != first);

        write(root.filePath("sys/class/drm/card1/device/vendor"), "0x10de\n");
        write(root.filePath("sys/class/drm/card1/device/device"), "0x1f82\n");
        // Compared with updated and not with first, from which the new driver alone already sets
        // the key apart.
        QVERIFY(RendererKey::fromFiles(root.path(), lib) != updated);
    }
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestGraphicsBackend)
#include "tst_graphicsbackend.moc"
