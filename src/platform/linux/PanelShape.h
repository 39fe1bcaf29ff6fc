// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QRegion>
#include <QSize>

// What of the panel's fixed-size window is shown and what takes input, in window pixels. X
// delivers pointer events and drops only where the bounding and the input shapes overlap, and
// shows only the bounding shape.
namespace PanelShape {

// Room beside the card for its shadow; the 16 points below it are part of the frame already.
inline constexpr int shadowSide = 16;
inline constexpr int shadowBelow = 16;
inline constexpr int cardRadius = 26;

// What the view draws in the frame.
enum class Shows {
    strip, // the closed face
    card,  // the open card with its shadow band below
    frame, // something of its own over the whole frame (a view that does not say)
};

struct Face {
    QRect frame; // the frame the controller asked for, in window pixels
    QSize notch; // the closed strip's size
    Shows shows = Shows::frame;
    bool composited = false;
    int hoverMargin = 0; // input beyond the frame, except around the strip
};

// The card's outline, square at the top and rounded at the bottom by quadratic corners, as
// rectangles per scan line. A pixel belongs to it when its centre lies inside the outline.
QRegion bottomRounded(const QRect &card, int radius);

// Visible: the closed strip (never the rest of a frame still shrinking around it); the card with
// its shadow band where a compositor blends it, or the card's own outline where none does.
QRegion bounding(const Face &face, const QRect &window);

// Input: the whole frame, as the controller knows the panel, grown by the hover margin unless the
// strip shows; on X11 the bounding shape cuts it down.
QRegion input(const Face &face, const QRect &window);

} // namespace PanelShape
