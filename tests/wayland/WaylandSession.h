// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/PelloriProcess.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>

// The Wayland session the isolated runner starts (headless sway, or KWin's virtual backend): the
// compositor's pointer and keys and the windows it manages. The rest of the desktop is the kit's
// (XWayland is an X server like any other).

// True under KWin, false under sway.
inline bool underKWin() { return qEnvironmentVariableIsEmpty("SWAYSOCK"); }

// The compositor's pointer, and under KWin its keyboard, moved through the compositor's own
// protocols; each command returns once the compositor has handled it. Kept apart from the kit's
// pointer: XTest moves only XWayland's idea of the pointer, never the compositor's.
class CompositorPointer
{
public:
    ~CompositorPointer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    bool start()
    {
        m_process.start(QStringLiteral(COMPOSITOR_INPUT), {QString::number(Desktop::kScreenWidth), QStringLiteral("982")});
        return m_process.waitForStarted(10000) && answer() == "ready";
    }
    bool moveTo(int x, int y) { return command(QStringLiteral("move %1 %2").arg(x).arg(y)); }
    bool click() { return command(QStringLiteral("click")); }
    // The box moves are in, under sway the output layout's: its size changes with the outputs.
    bool setExtent(int width, int height) { return command(QStringLiteral("extent %1 %2").arg(width).arg(height)); }
    bool press() { return command(QStringLiteral("press")); }
    bool release() { return command(QStringLiteral("release")); }
    // Keys: KWin's fake input, or under sway its virtual keyboard through wtype.
    bool type(const QString &text) { return underKWin() ? command("type " + text) : wtype({text}); }
    // Escape, Return, Left, Right, BackSpace; "ctrl+Right" with Ctrl held.
    bool key(const QString &name)
    {
        if (underKWin())
            return command("key " + name);
        if (name.startsWith(QLatin1String("ctrl+")))
            return wtype({QStringLiteral("-M"), QStringLiteral("ctrl"), QStringLiteral("-k"), name.mid(5),
                          QStringLiteral("-m"), QStringLiteral("ctrl")});
        return wtype({QStringLiteral("-k"), name});
    }

    static bool wtype(const QStringList &arguments)
    {
        QProcess wtype;
        wtype.start(QStringLiteral("wtype"), arguments);
        return wtype.waitForFinished(10000) && wtype.exitStatus() == QProcess::NormalExit && wtype.exitCode() == 0;
    }
private:
    bool command(const QString &line)
    {
        m_process.write(line.toUtf8() + '\n');
        return answer() == "ok";
    }
    QByteArray answer()
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && timer.elapsed() < 10000)
            m_process.waitForReadyRead(1000);
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
};

inline QJsonDocument swayReply(const QStringList &arguments)
{
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"), QStringList{QStringLiteral("-r")} + arguments);
    if (!swaymsg.waitForFinished(10000))
        return {};
    return QJsonDocument::fromJson(swaymsg.readAllStandardOutput());
}

inline QJsonObject swayTree() { return swayReply({QStringLiteral("-t"), QStringLiteral("get_tree")}).object(); }

// A sway command ("output HEADLESS-1 scale 2"); true when sway carried it out.
inline bool swayCommand(const QString &command)
{
    const QJsonArray results = swayReply({command}).array();
    if (results.isEmpty())
        return false;
    for (const QJsonValue &result : results) {
        if (!result.toObject().value(QLatin1String("success")).toBool())
            return false;
    }
    return true;
}

// Views the compositor manages (tiled or floating), as (pid, shell) pairs.
inline void collectViews(const QJsonObject &node, QList<std::pair<qint64, QString>> &views)
{
    if (node.contains("shell"))
        views.append({node.value("pid").toInteger(), node.value("shell").toString()});
    for (const char *key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(key).toArray())
            collectViews(child.toObject(), views);
    }
}

inline QList<std::pair<qint64, QString>> swayViews()
{
    QList<std::pair<qint64, QString>> views;
    collectViews(swayTree(), views);
    return views;
}

// Rests the hand on the strip, moving a little as a hand does, until the panel opens once more:
// the compositor shows a newly mapped window some frames after the program maps it.
inline bool hoverStrip(CompositorPointer &pointer, PelloriProcess &pellori)
{
    const qsizetype opened = pellori.errorOutput().count("open module=");
    QElapsedTimer timer;
    timer.start();
    for (int step = 0; timer.elapsed() < 20000; ++step) {
        if (!pointer.moveTo(Desktop::closedPanel.center().x() + step % 2, 12))
            return false;
        pellori.process().waitForReadyRead(50);
        if (pellori.errorOutput().count("open module=") > opened)
            return true;
    }
    return false;
}

// The hand comes to rest on a point of the card as it grows, moving a little as a hand does:
// a point the growing card has not reached yet schedules its closing, which the next movement
// inside the card cancels.
inline bool restOn(CompositorPointer &pointer, PelloriProcess &pellori, QPoint point, QPoint wiggle = QPoint(1, 0))
{
    for (int step = 0; step < 12; ++step) {
        const QPoint at = point + wiggle * (step % 2);
        if (!pointer.moveTo(at.x(), at.y()))
            return false;
        pellori.process().waitForReadyRead(40);
    }
    return true;
}

inline int closings(PelloriProcess &pellori) { return int(pellori.errorOutput().count("panel: closed")); }

// More opens than closings so far.
inline bool isOpen(PelloriProcess &pellori) { return int(pellori.errorOutput().count("open module=")) > closings(pellori); }

// Reads the program's lines until the card has closed, or 20 s have gone.
inline bool untilClosed(PelloriProcess &pellori)
{
    QElapsedTimer timer;
    timer.start();
    while (isOpen(pellori) && timer.elapsed() < 20000)
        pellori.process().waitForReadyRead(100);
    return !isOpen(pellori);
}
