// Two real players on the test's own bus, one stopped and one playing: the music page shows the
// playing one and its play/pause button drives that one, whichever name the bus sorts first.
#include "desktop/PelloriProcess.h"
#include "music/TestPlayers.h"

#include <QTemporaryDir>
#include <memory>

namespace {

const QString audaciousName = QStringLiteral("org.mpris.MediaPlayer2.audacious");

} // namespace

class TestMusicPlayersEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString missing = mpvMissing();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("audacious")).isEmpty(), "needs audacious");
        QVERIFY(m_dir.isValid());
        m_tone = writeTone(m_dir, 600);
        QVERIFY(!m_tone.isEmpty());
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
        BusPlayer mpv;
        QVERIFY(startMpv(mpv, m_tone, {"--idle=yes"}));
        BusPlayer audacious;
        qputenv("SDL_AUDIODRIVER", "dummy"); // its SDL output, silent; inherited by the player
        QVERIFY(audacious.start(QStringLiteral("audacious"), QStringList{"-H", "-p", m_tone}, audaciousName));
        BusPlayer &player = playing == "mpv" ? mpv : audacious;
        BusPlayer &idle = playing == "mpv" ? audacious : mpv;
        // Both start playing and one is stopped by its own Stop: an mpv started idle on a busy
        // machine was seen to tell "Playing" for seconds on end. The Stop waits until that one
        // plays: audacious takes calls before it has begun its file, and under load a Stop that
        // came first was followed by the file playing.
        QTRY_COMPARE_WITH_TIMEOUT(idle.status(), QStringLiteral("Playing"), 20000);
        idle.call(QStringLiteral("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), QStringLiteral("Playing"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(idle.status(), QStringLiteral("Stopped"), 20000);

        PelloriProcess pellori;
        QVERIFY(pellori.launch({"PELLORI_DEBUG=1"}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        // The panel opens on music only while a track plays.
        STEP(pellori.hoverOpenOn("music"));
        Desktop::keepShot(QStringLiteral("music-two-players-") + playing, Desktop::openPanel);

        QVERIFY(Desktop::glide(Desktop::playPauseButton));
        Desktop::click();
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), QStringLiteral("Paused"), 20000);
        QCOMPARE(idle.status(), QStringLiteral("Stopped"));
        pellori.stop();
    }

private:
    QTemporaryDir m_dir;
    QString m_tone;
};

QTEST_GUILESS_MAIN(TestMusicPlayersEndToEnd)
#include "tst_music_players_e2e.moc"
