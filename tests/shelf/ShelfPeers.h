// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QRect>
#include <QStringList>

// Test peers of the shelf: another application with a window (tests/shelf/dragpeer.cpp): drags the URLs it was offered out
// of itself on the next button press in it, takes any drop and reports line by line.
class DragPeer : public QObject
{
public:
    QProcess process;
    QStringList lines;

    bool start(QPoint at)
    {
        connect(&process, &QProcess::readyReadStandardOutput, this, [this] {
            while (process.canReadLine())
                lines << QString::fromUtf8(process.readLine()).trimmed();
        });
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(DRAG_PEER), {QString::number(at.x()), QString::number(at.y())});
        return process.waitForStarted(5000);
    }
    ~DragPeer() override
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(3000);
    }
    void send(const QByteArray &line) { process.write(line + '\n'); }
    QString last(const QString &word) const
    {
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            if (it->startsWith(word + QLatin1Char(' ')) || *it == word)
                return *it;
        }
        return {};
    }
    bool saw(const QString &word) const { return !last(word).isEmpty(); }
    int number(const QString &word) const { return last(word).section(QLatin1Char(' '), 1, 1).toInt(); }
    QPoint centre() const
    {
        const QStringList at = last(QStringLiteral("at")).split(QLatin1Char(' '));
        return QRect(at.value(1).toInt(), at.value(2).toInt(), at.value(3).toInt(), at.value(4).toInt()).center();
    }
};

// A file manager on the test's session bus, on a connection of its own.
class TestFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("filemanager"));

    bool registerOnBus()
    {
        return bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots)
            && bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }
    ~TestFileManager() override
    {
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("filemanager"));
    }

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId) { emit shown(uris, startupId); }

signals:
    void shown(const QStringList &uris, const QString &startupId);
};
