#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The history of copied texts, persisted in clipboard.json. (Filled in by the clipboard work.)
class ClipboardStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
public:
    explicit ClipboardStore(QObject *parent = nullptr);

    // Polls the pasteboard every `interval` seconds; does nothing while already polling.
    void start(double interval);
    // Invalidates the polling timer.
    void stop();
    bool isPolling() const { return m_polling; }

private:
    bool m_polling = false;
};
