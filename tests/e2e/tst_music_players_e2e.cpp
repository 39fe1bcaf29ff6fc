// SPDX-License-Identifier: GPL-3.0-or-later
// Real players on the test's own bus. Of one stopped and one playing, the music page shows the
// playing one and its play/pause button drives that one, whichever name the bus sorts first; and it
// shows each player's cover.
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

    // Covers from the players: mpv names a cover.png beside the file, audacious the picture
    // embedded in it (written out to a file of its own); the page shows either.
    void showsThePlayersCover_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("mpv, the folder's cover") << QStringLiteral("mpv") << QColor(255, 0, 170);
        QTest::newRow("audacious, the embedded cover") << QStringLiteral("audacious") << QColor(0, 200, 90);
    }
    void showsThePlayersCover()
    {
        QFETCH(QString, player);
        QFETCH(QColor, colour);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray cover = coverPng(colour);
        BusPlayer bus;
        if (player == QLatin1String("mpv")) {
            QFile file(dir.filePath(QStringLiteral("cover.png")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(cover) == cover.size());
            file.close();
            const QString tone = writeTone(dir, 600);
            QVERIFY(!tone.isEmpty());
            QVERIFY(startMpv(bus, tone));
        } else {
            const QString tone = writeMp3Tone(dir, 600, cover);
            QVERIFY(!tone.isEmpty());
            qputenv("SDL_AUDIODRIVER", "dummy");
            // Its copy of the picture goes into the test's folder, which goes with the test.
            const QByteArray tmp = qgetenv("TMPDIR");
            qputenv("TMPDIR", QFile::encodeName(dir.path()));
            const bool started = bus.start(QStringLiteral("audacious"), QStringList{"-H", "-p", tone}, audaciousName);
            tmp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmp);
            QVERIFY(started);
        }
        QTRY_COMPARE_WITH_TIMEOUT(bus.status(), QStringLiteral("Playing"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(bus.metadata(QStringLiteral("mpris:artUrl"))
                                     .startsWith(QUrl::fromLocalFile(dir.path()).toString() + QLatin1Char('/')),
                                 20000);

        PelloriProcess pellori;
        QVERIFY(pellori.launch({"PELLORI_DEBUG=1"}));
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        STEP(pellori.hoverOpenOn("music"));
        // The cover is 56 points square on the page; most of it shows the colour exactly.
        const auto coverPixels = [&] {
            const QImage shot = Desktop::grab(Desktop::page).convertToFormat(QImage::Format_RGB32);
            int count = 0;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x)
                    count += shot.pixelColor(x, y) == colour;
            }
            return count;
        };
        QTRY_VERIFY_WITH_TIMEOUT(coverPixels() > 40 * 40, 20000);
        Desktop::keepShot(QStringLiteral("music-cover-") + player, Desktop::openPanel);
        pellori.stop();
    }

private:
    QTemporaryDir m_dir;
    QString m_tone;
};

QTEST_GUILESS_MAIN(TestMusicPlayersEndToEnd)
#include "tst_music_players_e2e.moc"
