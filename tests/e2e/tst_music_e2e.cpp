#include "desktop/PelloriProcess.h"
#include "music/TaggedWav.h"
#include "music/TestPlayers.h"

#include <QDBusArgument>
#include <QTemporaryDir>
#include <memory>

// The music page with a real player: mpv and its MPRIS plugin on the test's own bus.
class TestMusicEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
        QVERIFY2(QFile::exists(mpvMprisPlugin()), "needs mpv-mpris");
        QVERIFY(m_dir.isValid());
        QFile file(m_dir.filePath(QStringLiteral("tone.wav")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(TaggedWav::make("Pellori Tone", "The Testers", 600));
        file.close();
        QVERIFY(startMpv(m_mpv, file.fileName()));
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Playing"), 10000);
        // Until the file is opened, mpv names the track after the file.
        QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("Pellori Tone"), 10000);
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

    QString status() const { return m_mpv.property(QStringLiteral("PlaybackStatus")).toString(); }

    QString title() const
    {
        const QVariant metadata = m_mpv.property(QStringLiteral("Metadata"));
        return qdbus_cast<QVariantMap>(metadata.value<QDBusArgument>()).value(QStringLiteral("xesam:title")).toString();
    }

    void resume()
    {
        if (status() == QLatin1String("Playing"))
            return;
        const QDBusMessage play = QDBusMessage::createMethodCall(m_mpv.busName(), QStringLiteral("/org/mpris/MediaPlayer2"),
                                                                 QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                                 QStringLiteral("Play"));
        QDBusConnection::sessionBus().call(play, QDBus::Block, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Playing"), 20000);
    }

    QTemporaryDir m_dir;
    BusPlayer m_mpv;
    std::unique_ptr<PelloriProcess> m_pellori;
};

QTEST_GUILESS_MAIN(TestMusicEndToEnd)
#include "tst_music_e2e.moc"
