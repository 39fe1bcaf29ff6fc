#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>
#include <cstdint>

class QQmlEngine;

// The borderless, transparent window over the notch that grows into the open card. It is
// override-redirect: the window manager neither decorates, moves, shadows nor lists it, it
// stays above full-screen windows and on every desktop, and it resizes without waiting for a
// window manager. It takes keyboard focus only when asked or when pressed, so its fields can
// be typed into, and hands focus back to the window that had it.
class NotchPanel : public QQuickWindow
{
    Q_OBJECT
public:
    // `contentRect` is in Qt's desktop coordinates.
    explicit NotchPanel(const QRect &contentRect);
    ~NotchPanel() override;

    // Creates the root view with its required properties; it always takes the window's size.
    bool setRootView(QQmlEngine &engine, const QUrl &url, const QVariantMap &properties);
    QQuickItem *rootItem() const { return m_root; }

    // Takes keyboard focus without raising or activating any other window.
    void takeKeyFocus();
    // Gives keyboard focus back to the window that had it before, if the panel still holds it.
    void giveBackKeyFocus();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool holdsXFocus(std::uint32_t *current = nullptr) const;

    QPointer<QQuickItem> m_root;
    std::uint32_t m_previousFocus = 0;
};
