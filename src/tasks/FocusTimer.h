// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class SoundPlayer;

// The focus countdown beside the to-do list: a length typed as minutes and seconds, counted
// down one second per tick, with a sound at zero. Nothing of it is kept between runs.
class FocusTimer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double remaining READ remaining NOTIFY remainingChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)

public:
    FocusTimer(Clock &clock, SoundPlayer &sound, QObject *parent = nullptr);
    ~FocusTimer() override;

    double duration() const { return m_duration; }
    double remaining() const { return m_remaining; }
    bool isRunning() const { return m_isRunning; }

    // Sets duration and remaining from typed text; false (and no change) while running or when
    // the text does not parse.
    Q_INVOKABLE bool setTyped(const QString &text);
    Q_INVOKABLE void start();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void reset();

    // "m:ss" of the seconds rounded up, never below 0:00; minutes have no upper bound.
    Q_INVOKABLE static QString format(double seconds);
    // Minutes, or minutes:seconds, between 1 second and 99 hours; nothing when refused.
    static std::optional<double> parse(const QString &text);
    // The text without the spaces and tabs at its ends (line breaks stay), as parse() reads it.
    Q_INVOKABLE static QString trimmedTyped(const QString &text);

signals:
    void durationChanged();
    void remainingChanged();
    void isRunningChanged();

private:
    void tick();
    void setDuration(double value);
    void setRemaining(double value);
    void setRunning(bool value);

    Clock &m_clock;
    SoundPlayer &m_sound;
    double m_duration = 1500;
    double m_remaining = 1500;
    bool m_isRunning = false;
    std::unique_ptr<ClockTimer> m_timer;
};
