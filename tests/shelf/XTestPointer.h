#pragma once

#include <QPoint>

// The pointer as a hand moves it: XTest motion and button events on the test's X server, so
// that they reach whichever program holds the pointer (a drag's source grabs it).
class XTestPointer
{
public:
    XTestPointer();
    ~XTestPointer();
    XTestPointer(const XTestPointer &) = delete;
    XTestPointer &operator=(const XTestPointer &) = delete;

    bool isUsable() const;
    void moveTo(QPoint global);
    void press();
    void release();
    QPoint position() const { return m_position; }

private:
    struct _XDisplay *m_display;
    QPoint m_position;
};
