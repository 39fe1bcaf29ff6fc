// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TaggedMp3.h"
#include "TaggedWav.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Players on the private session bus: our MPRIS test player, or any program that takes an MPRIS name.
class BusPlayer
{
public:
    // Starts `program` and waits until it owns `busName`; false if it never does. The owner is
    // checked: a player of an earlier test may still hold the name on a busy machine.
    bool start(const QString &program, const QStringList &arguments, const QString &busName)
    {
        m_busName = busName;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        return QTest::qWaitFor([&] { return ownsName() || m_process.state() == QProcess::NotRunning; }, 20000)
            && ownsName();
    }
    ~BusPlayer() { stop(); }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(20000);
        (void)QTest::qWaitFor([&] { return !isOnBus(); }, 20000);
    }

    bool isOnBus() const
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(m_busName).value();
    }
    QString busName() const { return m_busName; }
    bool ownsName() const
    {
        const QDBusReply<uint> owner = QDBusConnection::sessionBus().interface()->servicePid(m_busName);
        return owner.isValid() && qint64(owner.value()) == m_process.processId();
    }

    QVariant property(const QString &name) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(m_busName, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
        message.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), name});
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 2000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QString status() const { return property(QStringLiteral("PlaybackStatus")).toString(); }
    QString metadata(const QString &key) const
    {
        const QVariant metadata = property(QStringLiteral("Metadata"));
        return qdbus_cast<QVariantMap>(metadata.value<QDBusArgument>()).value(key).toString();
    }
    QString title() const { return metadata(QStringLiteral("xesam:title")); }

    // Calls a method of the player (Play, Stop, ...) and waits for its answer.
    void call(const QString &method) const
    {
        const QDBusMessage message =
            QDBusMessage::createMethodCall(m_busName, QStringLiteral("/org/mpris/MediaPlayer2"),
                                           QStringLiteral("org.mpris.MediaPlayer2.Player"), method);
        QDBusConnection::sessionBus().call(message, QDBus::Block, 2000);
    }

    // The player methods our test player has received, in order.
    QStringList calls() const
    {
        const QDBusMessage message = QDBusMessage::createMethodCall(
            m_busName, QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.pellori.TestPlayer"),
            QStringLiteral("Calls"));
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 2000);
        return reply.arguments().value(0).toStringList();
    }

private:
    QString m_busName;
    QProcess m_process;
};

// Our test player under `name` (org.mpris.MediaPlayer2.<name>), with its options.
inline std::unique_ptr<BusPlayer> startTestPlayer(const QString &name, const QStringList &options)
{
    auto player = std::make_unique<BusPlayer>();
    const QString busName = QStringLiteral("org.mpris.MediaPlayer2.") + name;
    if (!player->start(QStringLiteral(PELLORI_MPRIS_TEST_PLAYER), QStringList{"--name", name} + options, busName))
        return nullptr;
    return player;
}

// mpv with its MPRIS plugin, headless, looping `file` (a tone from writeTone), under
// org.mpris.MediaPlayer2.mpv; `extra` options go before the file.
inline const QString &mpvMprisPlugin()
{
    static const QString path = QStringLiteral("/usr/lib/mpv-mpris/mpris.so");
    return path;
}

inline bool startMpv(BusPlayer &player, const QString &file, const QStringList &extra = {})
{
    return player.start(QStringLiteral("mpv"),
                        QStringList{"--no-config", "--script=" + mpvMprisPlugin(), "--ao=null", "--vo=null",
                                    "--no-terminal", "--loop-file=inf"}
                            + extra + QStringList{file},
                        QStringLiteral("org.mpris.MediaPlayer2.mpv"));
}

// The tone the real players play, `seconds` long and tagged, as tone.wav in `dir`; empty if it
// cannot be written.
inline const QString kToneTitle = QStringLiteral("Pellori Tone");
inline const QString kToneArtist = QStringLiteral("The Testers");
inline QString writeTone(const QTemporaryDir &dir, int seconds)
{
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    QFile file(path);
    const QByteArray bytes = TaggedWav::make(kToneTitle.toUtf8(), kToneArtist.toUtf8(), seconds);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

// A solid square of `colour` as PNG bytes: a cover whose pixels a screenshot can find.
inline QByteArray coverPng(const QColor &colour)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The tone as tone.mp3 in `dir`, tagged, with `cover` embedded as its front cover.
inline QString writeMp3Tone(const QTemporaryDir &dir, int seconds, const QByteArray &cover)
{
    const QString path = dir.filePath(QStringLiteral("tone.mp3"));
    QFile file(path);
    const QByteArray bytes = TaggedMp3::make(kToneTitle.toUtf8(), kToneArtist.toUtf8(), cover, seconds);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

// What a test of mpv lacks on this machine, or nothing.
inline QString mpvMissing()
{
    if (!QDBusConnection::sessionBus().isConnected())
        return QStringLiteral("needs a session bus");
    if (!QFile::exists(mpvMprisPlugin()))
        return QStringLiteral("needs mpv-mpris");
    return {};
}

// mpv playing a tone `seconds` long, written into `dir`, under its tags (until mpv has opened the
// file it names the track after the file). What went wrong, or nothing.
inline QString startMpvPlaying(BusPlayer &player, const QTemporaryDir &dir, int seconds)
{
    if (const QString missing = mpvMissing(); !missing.isEmpty())
        return missing;
    const QString tone = writeTone(dir, seconds);
    if (tone.isEmpty())
        return QStringLiteral("cannot write the tone");
    if (!startMpv(player, tone))
        return QStringLiteral("mpv never took its bus name");
    const bool playing = QTest::qWaitFor(
        [&] { return player.status() == QLatin1String("Playing") && player.title() == kToneTitle; }, 20000);
    return playing ? QString() : QStringLiteral("mpv does not play the tone under its tags");
}
