// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MusicController.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ClockTimer;

// The moving position of the music page: the elapsed time of the current track, advanced every
// 0.5 s on the controller's clock while the track plays and the page is on screen.
class MusicTimeline : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MusicController *music READ music WRITE setMusic NOTIFY musicChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool isTicking READ isTicking NOTIFY tickingChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)

public:
    static constexpr double interval = 0.5;

    explicit MusicTimeline(QObject *parent = nullptr);
    ~MusicTimeline() override;

    MusicController *music() const { return m_music; }
    void setMusic(MusicController *music);
    bool isRunning() const { return m_running; }
    void setRunning(bool running);
    bool isTicking() const { return m_ticker != nullptr; }

    double elapsed() const { return m_elapsed; }
    double fraction() const { return m_fraction; }
    QString elapsedText() const { return timeText(m_elapsed); }
    QString durationText() const { return timeText(m_music && m_music->track() ? m_music->track()->duration : 0); }

    // "m:ss", seconds rounded half away from zero; no hours field. At most 5999:59 (99:59:59).
    static QString timeText(double seconds);
    // The position at `now`: moving while the track plays, never past its length.
    static double elapsedAt(const MusicController::Track &track, const QDateTime &now);

signals:
    void musicChanged();
    void runningChanged();
    void tickingChanged();
    void changed();

private:
    void update();
    void updateTicker();

    QPointer<MusicController> m_music;
    QMetaObject::Connection m_trackConnection;
    bool m_running = false;
    double m_elapsed = 0;
    double m_fraction = 0;
    std::unique_ptr<ClockTimer> m_ticker;
};
