// Two real players on the test's own bus, one stopped and one playing: the music page shows the
// playing one and its play/pause button drives that one, whichever name the bus sorts first.
#include "desktop/PelloriProcess.h"
#include "music/TaggedWav.h"
#include "music/TestPlayers.h"

#include <QTemporaryDir>
#include <memory>

namespace {

const QString audaciousName = QStringLiteral("org.mpris.MediaPlayer2.audacious");

void callPlayer(const QString &busName, const QString &method)
{
    const QDBusMessage message = QDBusMessage::createMethodCall(
        busName, QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.mpris.MediaPlayer2.Player"), method);
    QDBusConnection::sessionBus().call(message, QDBus::Block, 2000);
}

} // namespace

class TestMusicPlayersEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
        QVERIFY2(QFile::exists(mpvMprisPlugin()), "needs mpv-mpris");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("audacious")).isEmpty(), "needs audacious");
        QVERIFY(m_dir.isValid());
        QFile file(m_dir.filePath(QStringLiteral("tone.wav")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(TaggedWav::make("Pellori Tone", "The Testers", 600));
        file.close();
    }

    void showsThePlayingOne_data()
    {
        QTest::addColumn<QString>("playing");
        // "audacious" sorts before "mpv" on the bus.
        QTest::newRow("the first by name is stopped") << QStringLiteral("mpv");
        QTest::newRow("the first by name plays") << QStringLiteral("audacious");
    }
    void showsThePlayingOne()
    {
        QFETCH(QString, playing);
        const QString tone = m_dir.filePath(QStringLiteral("tone.wav"));
        BusPlayer mpv;
        const QStringList mpvOptions = {"--no-config", "--script=" + mpvMprisPlugin(), "--ao=null", "--vo=null",
                                        "--no-terminal", "--loop-file=inf"};
        QVERIFY(mpv.start(QStringLiteral("mpv"), mpvOptions + QStringList{"--idle=yes", tone},
                          QStringLiteral("org.mpris.MediaPlayer2.mpv")));
        BusPlayer audacious;
        qputenv("SDL_AUDIODRIVER", "dummy"); // its SDL output, silent; inherited by the player
        QVERIFY(audacious.start(QStringLiteral("audacious"), QStringList{"-H", "-p", tone}, audaciousName));
        const auto status = [](const BusPlayer &player) { return player.property(QStringLiteral("PlaybackStatus")).toString(); };
        BusPlayer &player = playing == "mpv" ? mpv : audacious;
        BusPlayer &idle = playing == "mpv" ? audacious : mpv;
        // Both start playing and one is stopped by its own Stop: an mpv started idle on a busy
        // machine was seen to tell "Playing" for seconds on end.
        callPlayer(idle.busName(), QStringLiteral("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(status(player), QStringLiteral("Playing"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(status(idle), QStringLiteral("Stopped"), 10000);

        PelloriProcess pellori;
        QVERIFY(pellori.launch({"PELLORI_DEBUG=1"}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        // The panel opens on music only while a track plays.
        STEP(pellori.hoverOpenOn("music"));
        Desktop::keepShot(QStringLiteral("music-two-players-") + playing, Desktop::openPanel);

        QVERIFY(Desktop::glide(Desktop::playPauseButton));
        Desktop::click();
        QTRY_COMPARE_WITH_TIMEOUT(status(player), QStringLiteral("Paused"), 20000);
        QCOMPARE(status(idle), QStringLiteral("Stopped"));
        pellori.stop();
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestMusicPlayersEndToEnd)
#include "tst_music_players_e2e.moc"
