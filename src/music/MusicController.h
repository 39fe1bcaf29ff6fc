// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MusicScripts.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QThread>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

class ArtworkLoader;
class Clock;
class ClockTimer;
class RunningApplications;
class ScriptRunner;

// What the two known music players are playing, and their transport. Asks them through status
// scripts run on a worker thread of its own, and fetches the cover of the current track.
class MusicController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY trackChanged)
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY trackChanged)
    Q_PROPERTY(QString source READ sourceName NOTIFY trackChanged)
    Q_PROPERTY(QString title READ title NOTIFY trackChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY trackChanged)
    Q_PROPERTY(bool isShuffling READ isShuffling NOTIFY trackChanged)
    Q_PROPERTY(double duration READ duration NOTIFY trackChanged)
    Q_PROPERTY(double position READ position NOTIFY trackChanged)
    Q_PROPERTY(bool hasArtwork READ hasArtwork NOTIFY artworkChanged)
    Q_PROPERTY(QImage artwork READ artworkImage NOTIFY artworkChanged)

public:
    using Source = MusicScripts::Source;
    using Command = MusicScripts::Command;

    // What one player reported. `position` is the position at `sampledAt`.
    struct Track {
        Source source = Source::spotify;
        QString title;
        QString artist;
        bool isPlaying = false;
        bool isShuffling = false;
        std::optional<QUrl> artworkURL;
        double duration = 0;
        double position = 0;
        QDateTime sampledAt;
        bool operator==(const Track &) const = default;
    };

    MusicController(Clock &clock, RunningApplications &applications, ScriptRunner &scripts,
                    ArtworkLoader &artworkLoader, QObject *parent = nullptr);
    ~MusicController() override;

    const std::optional<Track> &track() const { return m_track; }
    const std::optional<QImage> &artwork() const { return m_artwork; }
    bool isPlaying() const { return m_track && m_track->isPlaying; }

    // Refreshes at once, then every `interval` seconds; does nothing while already polling. Where
    // the running applications report their changes, the timer sleeps while no player runs and a
    // change refreshes at once.
    void startPolling(double interval);
    // Invalidates the polling timer; the last track stays.
    void stopPolling();
    bool isPolling() const { return m_pollInterval.has_value(); }

    // One poll. The result arrives later, on this thread.
    void refresh();

    // Sent to the player of the current track; nothing happens without one.
    Q_INVOKABLE void playPause() { send(Command::playPause); }
    Q_INVOKABLE void next() { send(Command::next); }
    Q_INVOKABLE void previous() { send(Command::previous); }
    Q_INVOKABLE void toggleShuffle() { send(Command::toggleShuffle); }

    // A status script's reply: seven tab-separated fields; nothing when no track plays or the
    // reply is malformed. `sampledAt` is left unset.
    static std::optional<Track> parseStatusReply(Source source, const QString &reply);

    // The clock the page's moving time line runs on.
    Clock &clock() const { return m_clock; }

    bool hasTrack() const { return m_track.has_value(); }
    QString sourceName() const { return m_track ? MusicScripts::rawValue(m_track->source) : QString(); }
    QString title() const { return m_track ? m_track->title : QString(); }
    QString artist() const { return m_track ? m_track->artist : QString(); }
    bool isShuffling() const { return m_track && m_track->isShuffling; }
    double duration() const { return m_track ? m_track->duration : 0.0; }
    double position() const { return m_track ? m_track->position : 0.0; }
    bool hasArtwork() const { return m_artwork.has_value(); }
    QImage artworkImage() const { return m_artwork.value_or(QImage()); }

signals:
    void trackChanged();
    void artworkChanged();

private:
    void keepPolling(bool anyRunning);
    void send(Command command);
    void loadArtwork(const std::optional<QUrl> &url);
    void setTrack(std::optional<Track> track);
    void setArtwork(std::optional<QImage> artwork);
    // Runs `work` on the worker thread, after everything handed to it before.
    void onQueue(std::function<void()> work);
    static void continuePosition(Track &fresh, const std::optional<Track> &shown);

    // Worker thread only: they touch nothing but the runner and the fixed debug flag.
    std::optional<Track> readTrack(Source source) const;
    std::optional<QString> run(const QString &source) const;

    Clock &m_clock;
    RunningApplications &m_applications;
    ScriptRunner &m_scripts;
    ArtworkLoader &m_artworkLoader;
    const bool m_debug;

    std::optional<Track> m_track;
    std::optional<QImage> m_artwork;
    std::unique_ptr<ClockTimer> m_timer;
    std::optional<double> m_pollInterval;
    bool m_hearsApplications = false; // the applications tell when one starts or ends
    std::optional<QUrl> m_artworkURL;
    std::vector<std::unique_ptr<ClockTimer>> m_pendingRefreshes;
    bool m_isPollPending = false; // a poll is with the worker and its result has not come back

    QThread m_thread;
    QObject *m_worker = nullptr;
};
