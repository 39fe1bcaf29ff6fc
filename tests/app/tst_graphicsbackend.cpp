/*
 * Checks which Choice GraphicsBackend::choiceFor makes from the renderer string and the flag for a
 * user's own choice; each data row is one run of the test.
 */
#include "app/GraphicsBackend.h"

#include <QTest>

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
        // The constData() of a default QByteArray points to an empty string, so this row passes no
        // null pointer.
        QTest::newRow("no OpenGL") << QByteArray() << false << int(Choice::software);
        QTest::newRow("a GPU") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false
                               << int(Choice::hardware);
        QTest::newRow("another GPU") << QByteArray("NVIDIA GeForce GTX 1650/PCIe/SSE2") << false
                                     << int(Choice::hardware);
        // The first row gives software for this renderer without the flag, so this one shows that
        // the flag wins.
        QTest::newRow("the user's word") << QByteArray("llvmpipe") << true << int(Choice::user);
    }
    void choiceFollowsTheRenderer()
    {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, userChose);
        QFETCH(int, choice);
        // Both sides are plain ints, as the data column holds an int and not the enum.
        QCOMPARE(int(GraphicsBackend::choiceFor(renderer.constData(), userChose)), choice);
    }
};

QTEST_GUILESS_MAIN(TestGraphicsBackend)
#include "tst_graphicsbackend.moc"
