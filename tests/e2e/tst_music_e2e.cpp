// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/PelloriProcess.h"
#include "music/TestPlayers.h"

#include <QTemporaryDir>
#include <memory>

// The music page with a real player: mpv and its MPRIS plugin on the test's own bus.
class TestMusicEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString failure = startMpvPlaying(m_mpv, m_dir, 600);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init()
    {
        QDir(QFileInfo(PelloriProcess::configPath()).path()).removeRecursively();
        QDir(QFileInfo(PelloriProcess::dataPath(QStringLiteral("x"))).path()).removeRecursively();
        resume();
    }

    void cleanup() { m_pellori.reset(); }

    // A playing track makes the panel open on the music page, and the choice is remembered.
    void opensOnThePlayingTrack()
    {
        start();
        STEP(openOnMusic());
        QTRY_COMPARE_WITH_TIMEOUT(PelloriProcess::readObject(PelloriProcess::configPath())
                                      .value(QLatin1String("lastModule")).toString(),
                                  QStringLiteral("music"), 20000);

        if (!qEnvironmentVariableIsEmpty("PELLORI_SHOT_DIR")) {
            // Two looks a second and more apart, to see the time line move.
            Desktop::keepShot(QStringLiteral("music-page-1"), Desktop::openPanel);
            QTest::qWait(1600);
            Desktop::keepShot(QStringLiteral("music-page-2"), Desktop::openPanel);
        }
    }

    // The play/pause button of the page pauses the player and starts it again.
    void playPauseButtonDrivesThePlayer()
    {
        start();
        STEP(openOnMusic());
        QVERIFY(Desktop::glide(Desktop::playPauseButton));
        const QRect button(Desktop::playPauseButton - QPoint(10, 9), QSize(20, 18));
        const QImage pauseSymbol = Desktop::grab(button);
        QVERIFY(!pauseSymbol.isNull());

        Desktop::click();
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Paused"), 20000);
        // The symbol follows the player once the program has looked again after the command.
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::grab(button) != pauseSymbol, 20000);
        Desktop::keepShot(QStringLiteral("music-page-paused"), Desktop::openPanel);

        Desktop::click();
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Playing"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::grab(button) == pauseSymbol, 20000);
        QCOMPARE(m_pellori->panelFrame(), Desktop::openPanel);
    }

    void cleanupTestCase() { m_mpv.stop(); }

private:
    void start()
    {
        m_pellori = std::make_unique<PelloriProcess>();
        QVERIFY(m_pellori->launch({"PELLORI_DEBUG=1"}));
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori->errorOutput().contains("started notch="), 20000);
    }

    void openOnMusic() { m_pellori->hoverOpenOn("music"); }

    QString status() const { return m_mpv.status(); }

    void resume()
    {
        if (status() == QLatin1String("Playing"))
            return;
        m_mpv.call(QStringLiteral("Play"));
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Playing"), 20000);
    }

    QTemporaryDir m_dir;
    BusPlayer m_mpv;
    std::unique_ptr<PelloriProcess> m_pellori;
};

QTEST_GUILESS_MAIN(TestMusicEndToEnd)
#include "tst_music_e2e.moc"
