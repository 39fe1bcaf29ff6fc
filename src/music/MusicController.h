#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What the media players are playing, and their transport. (Filled in by the music work.)
class MusicController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY trackChanged)
public:
    explicit MusicController(QObject *parent = nullptr);

    bool isPlaying() const { return false; }

    // Refreshes at once, then every `interval` seconds; does nothing while already polling.
    void startPolling(double interval);
    // Invalidates the polling timer; the last track stays.
    void stopPolling();
    bool isPolling() const { return m_polling; }

signals:
    void trackChanged();

private:
    bool m_polling = false;
};
