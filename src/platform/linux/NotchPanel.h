// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <QVariantMap>
#include <atomic>
#include <cstdint>

class CompositorWatch;
class QQmlEngine;
class TopmostKeeper;

// The borderless, transparent window over the notch that holds the open card. It keeps one
// size, room for the open card and its shadow; the root view draws the closed strip or the card
// at the face's rectangle inside it, and the X Shape extension cuts the window down to what is
// shown (bounding shape) and to what takes the pointer and drops (input shape). Every change
// of a shape tells the desktop (ShapeNotify), so drag sources that keep a copy of the shapes
// follow the card as it grows.
// It is override-redirect: the window manager neither decorates, moves, shadows nor lists it,
// and it shows on every desktop; it raises itself again when another window comes above it.
// It takes keyboard focus only when asked or when pressed, so its fields can be typed into,
// and hands focus back to the window that had it.
class NotchPanel : public QQuickWindow, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // `canvas` is the window's rectangle in Qt's desktop coordinates; `notch`, the closed strip's size.
    NotchPanel(const QRect &canvas, QSize notch);
    ~NotchPanel() override;

    // Creates the root view with its required properties; it takes the window's size and is
    // told the face's rectangle (`frame`) and whether a compositor blends it (`isComposited`).
    bool setRootView(QQmlEngine &engine, const QUrl &url, const QVariantMap &properties);
    QQuickItem *rootItem() const { return m_root; }

    // Where the root view draws its face, in window coordinates; the shapes follow it.
    void setFace(const QRect &frame);
    QRect face() const { return m_face; }
    // Moves and resizes the window itself (a change of screens), keeping the face where it is on screen.
    void setCanvas(const QRect &canvas);
    // Another notch after a change of screens: the closed strip's size, what the root view is told
    // of it, and the open card's size it lays its pages out at.
    void setNotch(QSize notch, qreal notchHeight, bool isRealNotch, const QSizeF &openSize);
    bool isComposited() const;
    // Sets the shapes for the face now shown, when they changed.
    Q_INVOKABLE void applyShapes();
    // Sets them again, changed or not (after something else, like input transparency, replaced them).
    void reapplyShapes();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // Drops the native window (and so, on Wayland, the surface); create() or show() makes another.
    void releaseSurface();
    // Beyond the card (never the strip) the window takes the pointer this far, so that where no
    // global pointer events come the slack around the card is still measured by motion. The
    // window is that much taller than the open card.
    void setHoverMargin(int margin);

    // Takes keyboard focus without raising or activating any other window.
    void takeKeyFocus();
    // Gives keyboard focus back to the window that had it before, if the panel still holds it.
    void giveBackKeyFocus();
    // Whether a pointer button is down now: someone is dragging, perhaps out of another window.
    bool isPointerButtonHeld() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool holdsXFocus(std::uint32_t *current = nullptr) const;
    int shownFace() const; // a PanelShape::Shows
    // Sets the shapes when they changed; `flush` sends them at once, else with the next flush.
    void setShapes(bool flush);
    void compositingChanged();
    void settleRenderThread();
    void watchRenderThread();

    QPointer<QQuickItem> m_root;
    struct xcb_connection_t *m_connection = nullptr; // none on Wayland
    // An object living in the software renderer's thread, made at its first frame.
    std::atomic<QObject *> m_renderThreadProbe = nullptr;
    std::atomic<int> m_renderThreadId = 0; // its kernel thread id
    std::uint32_t m_previousFocus = 0;
    QMetaObject::Connection m_probeConnection;
    QSize m_notch;
    QRect m_face;
    int m_hoverMargin = 0;
    QRegion m_bounding;
    QRegion m_input;
    bool m_shapesApplied = false;
    QRegion m_uncovered; // shown by the last two changes of the shapes
    QRegion m_lastUncovered;
    bool m_exposePassed = false;
    CompositorWatch *m_compositor = nullptr;
    TopmostKeeper *m_keeper = nullptr;
};
