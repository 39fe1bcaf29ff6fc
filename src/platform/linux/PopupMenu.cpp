// SPDX-License-Identifier: GPL-3.0-or-later
#include "PopupMenu.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QScreen>
#include <algorithm>

namespace {

// Turns bare texts into full entries for the delegating constructor. The braces fill Entry by
// position (text, empty shortcut, enabled, no separator), so reordering its fields changes what
// this builds.
QList<PopupMenu::Entry> plainEntries(const QStringList &texts)
{
    QList<PopupMenu::Entry> entries;
    for (const QString &text : texts)
        entries.append({text, {}, true, false});
    return entries;
}

} // namespace

PopupMenu::PopupMenu(const QStringList &texts)
    : PopupMenu(plainEntries(texts))
{
}

PopupMenu::PopupMenu(const QList<Entry> &entries)
    : m_entries(entries)
{
    setFlags(Qt::Popup | Qt::FramelessWindowHint);
    setResizeMode(QQuickView::SizeViewToRootObject);
    const QFontMetricsF metrics(QGuiApplication::font());
    // The two columns are measured apart, in the application's font: texts 40 and 70 wide with
    // shortcuts 30 and 20 wide give 70 and 30, though these come from different entries.
    qreal texts = 0, shortcuts = 0;
    QVariantList model;
    for (const Entry &e : entries) {
        const QString shortcut = e.shortcut.toString(QKeySequence::NativeText);
        texts = std::max(texts, metrics.horizontalAdvance(e.text));
        shortcuts = std::max(shortcuts, metrics.horizontalAdvance(shortcut));
        model.append(QVariantMap{{QStringLiteral("text"), e.text},
                                 {QStringLiteral("shortcut"), shortcut},
                                 {QStringLiteral("enabled"), e.enabled},
                                 {QStringLiteral("separator"), e.separator}});
    }
    // Must come before setSource(): initial properties are applied while the root item is being
    // created.
    setInitialProperties({{QStringLiteral("entries"), model},
                          {QStringLiteral("textsWidth"), texts},
                          {QStringLiteral("shortcutsWidth"), shortcuts}});
    // A qrc source loads at once, so the root can be asked for its size on the next line; popup()
    // places the window by that size.
    setSource(QUrl(QStringLiteral("qrc:/Pellori/PopupMenu.qml")));
    if (QQuickItem *root = rootObject())
        resize(root->size().toSize());
}

// The empty source deletes the root item here, while this is still a whole PopupMenu, and not
// later in the base class.
PopupMenu::~PopupMenu() { setSource(QUrl()); }

void PopupMenu::popup(QPoint at)
{
    QRect frame(at, size());
    // A point on no screen leaves the menu where it was asked for. Too far right, it slides left:
    // 200 wide at x 1800, with the area ending at 1919, it starts at 1720.
    if (const QScreen *screen = QGuiApplication::screenAt(at)) {
        const QRect area = screen->availableGeometry();
        if (frame.right() > area.right())
            frame.moveRight(area.right());
        // Too low, it opens upwards and ends one row above the point, which stays uncovered: 120
        // high at y 1000, with the area ending at 1079, it covers rows 880 to 999.
        if (frame.bottom() > area.bottom())
            frame.moveBottom(at.y() - 1);
    }
    setPosition(frame.topLeft());
    // Before the grabs, which act on the platform window that show() creates.
    show();
    requestActivate();
    // A popup takes the keys and the pointer, so that a press elsewhere closes it.
    setKeyboardGrabEnabled(true);
    setMouseGrabEnabled(true);
}

QQuickItem *PopupMenu::entry(int index) const
{
    QQuickItem *root = rootObject();
    if (!root)
        return nullptr;
    // The link to the QML is by object name and depth: "entry.0" is looked for among the children
    // of the root's children, nowhere deeper.
    const QString name = QStringLiteral("entry.") + QString::number(index);
    const QList<QQuickItem *> columns = root->childItems();
    for (QQuickItem *column : columns)
        for (QQuickItem *child : column->childItems())
            if (child->objectName() == name)
                return child;
    return nullptr;
}

QStringList PopupMenu::shownEntries() const
{
    // An entry without an item or a "label" child adds nothing, so a place in this list need not
    // be the index that picked() reports.
    QStringList shown;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const QQuickItem *item = entry(i);
        const QList<QQuickItem *> children = item ? item->childItems() : QList<QQuickItem *>();
        for (const QQuickItem *child : children)
            if (child->objectName() == QLatin1String("label"))
                shown << child->property("text").toString();
    }
    return shown;
}

QRect PopupMenu::entryGeometry(int index) const
{
    const QQuickItem *item = entry(index);
    if (!item)
        return {};
    // Rounds outwards to whole pixels, then moves from window to screen coordinates.
    const QRectF local = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return local.toAlignedRect().translated(position());
}

// The highlight is kept in the QML root's "current" property alone, so there is no second copy to
// keep in step.
int PopupMenu::current() const { return rootObject() ? rootObject()->property("current").toInt() : -1; }

void PopupMenu::setCurrent(int index)
{
    if (QQuickItem *root = rootObject())
        root->setProperty("current", index);
}

// The range is tested first, as callers pass on the -1 of entryAt(), current() and a dismissal.
bool PopupMenu::canPick(int index) const
{
    return index >= 0 && index < m_entries.size() && m_entries[index].enabled && !m_entries[index].separator;
}

int PopupMenu::nextPickable(int from, int step) const
{
    const int count = int(m_entries.size());
    for (int i = 0, at = from; i < count; ++i, at += step) {
        // Adding count mends C++'s negative remainder: with 4 entries, -1 becomes 3 and 4 becomes
        // 0. At most count places are tried, and an empty menu never reaches the division.
        at = (at % count + count) % count;
        if (canPick(at))
            return at;
    }
    return -1;
}

void PopupMenu::keyPressEvent(QKeyEvent *event)
{
    const int now = current();
    const QKeySequence pressed(event->keyCombination());
    // Shortcuts go first, so an entry's own key wins over the navigation below. A disabled entry's
    // shortcut falls through to the switch.
    for (int i = 0; i < m_entries.size(); ++i) {
        if (canPick(i) && !m_entries[i].shortcut.isEmpty()
            && m_entries[i].shortcut.matches(pressed) == QKeySequence::ExactMatch) {
            finish(i);
            event->accept();
            return;
        }
    }
    switch (event->key()) {
    case Qt::Key_Down:
        // Starts one past the highlight: with a separator at 1 of 3, Down goes from 0 to 2. A sole
        // pickable entry is found again after a full round.
        setCurrent(nextPickable(now < 0 ? 0 : now + 1, 1));
        break;
    case Qt::Key_Up:
        setCurrent(nextPickable(now < 0 ? int(m_entries.size()) - 1 : now - 1, -1));
        break;
    case Qt::Key_Home:
        setCurrent(nextPickable(0, 1));
        break;
    case Qt::Key_End:
        setCurrent(nextPickable(int(m_entries.size()) - 1, -1));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (canPick(now))
            finish(now);
        break;
    case Qt::Key_Escape:
        finish(-1);
        break;
    default:
        QQuickView::keyPressEvent(event);
        return;
    }
    event->accept();
}

int PopupMenu::entryAt(QPointF pos) const
{
    // Rounded rectangles of neighbours can share a row (two entries 24.5 high both cover row 24);
    // the lower index gets it.
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (entryGeometry(i).contains(mapToGlobal(pos).toPoint()))
            return i;
    return -1;
}

// As a menu: the entry under the pointer lights up once the pointer moves, and the release takes it.
void PopupMenu::mouseMoveEvent(QMouseEvent *event)
{
    // Over a separator or a disabled entry the last highlight stays.
    if (const int index = entryAt(event->position()); canPick(index))
        setCurrent(index);
    event->accept();
}

void PopupMenu::mousePressEvent(QMouseEvent *event)
{
    // The mouse grab brings presses from outside the window here too. One inside does nothing yet;
    // the release decides.
    if (!QRectF(QPointF(), size()).contains(event->position()))
        finish(-1);
    event->accept();
}

void PopupMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (const int index = entryAt(event->position()); canPick(index))
        finish(index);
    event->accept();
}

void PopupMenu::finish(int index)
{
    if (m_done)
        return;
    // Never cleared, so one object serves for one showing. Set before the calls below, so that an
    // event they cause cannot report again.
    m_done = true;
    setMouseGrabEnabled(false);
    setKeyboardGrabEnabled(false);
    hide();
    // Emitted last, with grabs released and window hidden. The -1 of a dismissal fails canPick()
    // and takes the other branch.
    if (canPick(index))
        emit picked(index);
    else
        emit dismissed();
}
