#pragma once

#include <QQuickView>
#include <QStringList>

// A small menu of names at a point on the screen, as a popup window above every other: the pointer
// or the arrow keys pick an entry, Return, Enter, Space or a click takes it, Escape or a press
// anywhere else closes it. It reports at most once, then closes.
class ShareChooser : public QQuickView
{
    Q_OBJECT
public:
    explicit ShareChooser(const QStringList &entries);
    ~ShareChooser() override;

    // Shows the menu with its top left at `at`, moved inside that screen where it would not fit.
    void popup(QPoint at);

    // What each entry shows, in order.
    QStringList shownEntries() const;
    // An entry's rectangle on the screen.
    QRect entryGeometry(int index) const;
    // The highlighted entry, -1 for none.
    int current() const;

signals:
    void picked(int index);
    // Closed without a pick.
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void finish(int index);
    int entryAt(QPointF pos) const;
    QQuickItem *entry(int index) const;
    void setCurrent(int index);

    int m_count;
    bool m_done = false;
};
