#pragma once

#include "shelf/XTestPointer.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QTest>
#include <algorithm>

// The test's X desktop as a user meets it: where the program's windows are, keys typed, the
// pointer moved by hand, and pictures of the screen.
namespace Desktop {

// Where the panel is: the frame of the program's override-redirect window at the top of the
// screen (its window keeps one size; the input shape follows the frame), or an empty rectangle
// while none is mapped.
QRect panelFrame();
// A shape of that window in root coordinates: ShapeBounding (what shows) or ShapeInput.
QRegion panelShape(int kind);

// The frame (the client area, in root coordinates) of the mapped window with this title.
QRect windowFrame(const QString &title);

// Everything on the screen, as the X server has it.
QImage grab();

inline const QRect closedPanel(661, 0, 190, 24);
inline const QRect openPanel(476, 0, 560, 190);

// Types a key chord the way xdotool names it ("ctrl+Right").
inline bool key(const QString &chord)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), chord}) == 0;
}

// Moves the pointer there in steps of a few points, as a hand does, letting the programs keep
// up; `stepMs` paces the hand (a slow hand takes longer per step).
inline void glide(XTestPointer &pointer, QPoint to, int stepMs = 5)
{
    for (;;) {
        const QPoint from = pointer.position(), delta = to - from;
        const int distance = std::max(std::abs(delta.x()), std::abs(delta.y()));
        if (distance <= 6) {
            pointer.moveTo(to);
            QTest::qWait(stepMs);
            return;
        }
        pointer.moveTo(from + delta * (6.0 / distance));
        QTest::qWait(stepMs);
    }
}

inline void click(XTestPointer &pointer)
{
    pointer.press();
    QTest::qWait(20);
    pointer.release();
    QTest::qWait(20);
}

// Keeps a picture of a part of the screen in $PELLORI_E2E_SHOTS, when that names a folder.
inline void keepShot(const QString &name, const QRect &area)
{
    const QString folder = qEnvironmentVariable("PELLORI_E2E_SHOTS");
    if (!folder.isEmpty())
        grab().copy(area).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace Desktop
