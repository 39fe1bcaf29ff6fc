// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>
#include <QQuickView>
#include <QStringList>

// A small menu at a point on the screen, as a popup window above every other: the pointer or the
// arrow keys pick an entry, Return, Enter, Space, a click or the entry's shortcut takes it, Escape
// or a press anywhere else closes it. Disabled entries and separators are never picked. It
// reports at most once, then hides.
class PopupMenu : public QQuickView
{
    Q_OBJECT
public:
    struct Entry {
        QString text;
        QKeySequence shortcut;
        bool enabled = true;
        bool separator = false;
    };
    explicit PopupMenu(const QList<Entry> &entries);
    // Entries of these texts, all enabled, without shortcuts.
    explicit PopupMenu(const QStringList &texts);
    ~PopupMenu() override;

    // Shows the menu with its top left at `at`, moved inside that screen where it would not fit.
    void popup(QPoint at);

    // What each entry shows, in order (a separator shows nothing).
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
    bool canPick(int index) const;
    // The next entry that can be picked from `from` on in `step`'s direction, round the end.
    int nextPickable(int from, int step) const;
    int entryAt(QPointF pos) const;
    QQuickItem *entry(int index) const;
    void setCurrent(int index);

    QList<Entry> m_entries;
    bool m_done = false;
};
