#pragma once

#include "DesktopDriver.h"
#include "PelloriProcess.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QtTest>

// What a user does at the desktop, through the X tools: moving the pointer by hand, clicking,
// copying and pasting, and looking at the screen. Every call waits for its tool to finish.
namespace DesktopUser {

struct Result
{
    int exitCode = -1;
    QByteArray output;
};

inline Result run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return {};
    if (!input.isNull())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

inline bool xdotool(const QStringList &arguments) { return run(QStringLiteral("xdotool"), arguments).exitCode == 0; }

inline QPoint pointer()
{
    // "X=12\nY=34\nSCREEN=0\nWINDOW=..."
    const Result r = run(QStringLiteral("xdotool"), {"getmouselocation", "--shell"});
    QPoint p(-1, -1);
    for (const QByteArray &line : r.output.split('\n')) {
        if (line.startsWith("X="))
            p.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            p.setY(line.mid(2).toInt());
    }
    return p;
}

// A jump of the pointer: X reports no raw motion for it, so it never counts as the hand moving.
inline bool warp(QPoint to) { return xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())}); }

// The hand moves the pointer to `to` in a few relative steps, each a real motion event.
inline bool moveTo(QPoint to, int steps = 4)
{
    for (int i = 0; i < steps; ++i) {
        const QPoint from = pointer();
        if (from.x() < 0)
            return false;
        const int left = steps - i;
        const QPoint step((to.x() - from.x()) / left, (to.y() - from.y()) / left);
        if (step.isNull())
            continue;
        if (!xdotool({"mousemove_relative", "--", QString::number(step.x()), QString::number(step.y())}))
            return false;
    }
    return pointer() == to;
}

inline bool click() { return xdotool({"click", "1"}); }

// Copies `text` as an editor would: xclip owns the clipboard in the foreground until someone else takes it.
inline std::unique_ptr<QProcess> copy(const QByteArray &text)
{
    auto owner = std::make_unique<QProcess>();
    owner->setStandardOutputFile(QProcess::nullDevice());
    owner->start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard"});
    if (!owner->waitForStarted(5000))
        return nullptr;
    owner->write(text);
    owner->closeWriteChannel();
    return owner;
}

inline QByteArray paste() { return run(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"}).output; }

// What a part of the screen shows now.
inline QImage grab(const QRect &area)
{
    const QString geometry = QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    return QImage::fromData(run(QStringLiteral("import"), {"-window", "root", "-crop", geometry, "png:-"}).output, "PNG")
        .convertToFormat(QImage::Format_RGB32);
}

// Saves a part of the screen when PELLORI_SHOT_DIR names a folder, for looking at by eye.
inline void screenshot(const QString &name, const QRect &area)
{
    const QString dir = qEnvironmentVariable("PELLORI_SHOT_DIR");
    if (dir.isEmpty())
        return;
    const QString geometry = QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    run(QStringLiteral("import"), {"-window", "root", "-crop", geometry, dir + "/" + name + ".png"});
}

} // namespace DesktopUser

// Where things are on a 1512 × 982 screen: the strip at the top centre and the open card below it.
namespace Panel {

inline const QRect strip(661, 0, 190, 24);
inline const QRect card(476, 0, 560, 190);
// The page area: below the 24 high top bar, 16 in from the sides, 120 high.
inline const QRect page(card.x() + 16, 24, card.width() - 32, 120);
inline const QPoint settingsButton(card.right() + 1 - 14 - 11, 12);
// The music page's play/pause: the third of four 20 wide buttons 22 apart, centred at the page's foot.
inline const QPoint playPauseButton(page.x() + (page.width() - (4 * 20 + 3 * 22)) / 2 + 2 * (20 + 22) + 10,
                                    page.bottom() + 1 - 4 - 15);

// The frame of the program's panel: its window keeps one size, its input shape follows the frame.
inline QRect frame(PelloriProcess &pellori)
{
    const DesktopDriver desktop;
    const DesktopDriver::Window panel = desktop.panelOf(pellori.process().processId());
    return panel.id == XCB_NONE ? QRect() : desktop.inputFrameOf(panel.id);
}

inline QByteArrayList openedModules(const QByteArray &errorOutput)
{
    QByteArrayList modules;
    for (const QByteArray &line : errorOutput.split('\n')) {
        if (line.startsWith("open module="))
            modules << line.mid(int(qstrlen("open module=")));
    }
    return modules;
}

// The hand comes from far below and rests on the strip; true once the card stands fully open.
// The program must run with PELLORI_DEBUG so that it reports the opening.
inline bool open(PelloriProcess &pellori)
{
    const qsizetype before = openedModules(pellori.errorOutput()).size();
    if (!DesktopUser::warp({strip.center().x(), 700}) || !DesktopUser::moveTo(strip.center()))
        return false;
    return QTest::qWaitFor([&] { return openedModules(pellori.errorOutput()).size() > before; }, 5000)
        && QTest::qWaitFor([&] { return frame(pellori) == card; }, 5000);
}

// The hand leaves for the middle of the screen; true once the panel is back on the strip.
inline bool leave(PelloriProcess &pellori)
{
    return DesktopUser::moveTo({strip.center().x(), 600})
        && QTest::qWaitFor([&] { return frame(pellori) == strip; }, 5000);
}

inline QByteArray lastOpenedModule(PelloriProcess &pellori)
{
    const QByteArrayList modules = openedModules(pellori.errorOutput());
    return modules.isEmpty() ? QByteArray() : modules.last();
}

// Opens the panel until it opens on `module`. The first look at the players runs right after
// start-up, beside the hand's movement; an opening before it shows the remembered mode, so the
// hand leaves and comes back.
inline bool openOn(PelloriProcess &pellori, const QByteArray &module)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!open(pellori))
            return false;
        if (lastOpenedModule(pellori) == module)
            return true;
        if (!leave(pellori))
            return false;
    }
    return false;
}

} // namespace Panel
