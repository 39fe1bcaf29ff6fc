/*
 * Shows names in a QML popup window and reports the index of one, or that none was taken. The
 * constructor loads the QML with the names and the widest one's width; popup() then places the
 * window, shows it and grabs keyboard and mouse. The handlers move the highlight, which lives in
 * the QML root's "current" property, or end in finish(), which m_done lets through once. Pointer
 * hits go through entryAt(), entryGeometry() and entry(), and so rest on the object names in the
 * QML.
 */
#include "ShareChooser.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QScreen>
#include <algorithm>

ShareChooser::ShareChooser(const QStringList &entries)
    : m_count(int(entries.size()))
{
    setFlags(Qt::Popup | Qt::FramelessWindowHint);
    setResizeMode(QQuickView::SizeViewToRootObject);
    const QFontMetricsF metrics(QGuiApplication::font());
    qreal widest = 0;
    for (const QString &name : entries)
        widest = std::max(widest, metrics.horizontalAdvance(name));
    // Set ahead of the source, because the root item is created with these values.
    setInitialProperties({{QStringLiteral("entries"), entries}, {QStringLiteral("namesWidth"), widest}});
    setSource(QUrl(QStringLiteral("qrc:/Pellori/ShareChooser.qml")));
    // Without a root the window keeps its size, and the lookups below find no entries.
    if (QQuickItem *root = rootObject())
        resize(root->size().toSize());
}

// Deletes the root item before this class's part of the object is gone.
ShareChooser::~ShareChooser() { setSource(QUrl()); }

void ShareChooser::popup(QPoint at)
{
    QRect frame(at, size());
    if (const QScreen *screen = QGuiApplication::screenAt(at)) {
        const QRect area = screen->availableGeometry();
        if (frame.right() > area.right())
            frame.moveRight(area.right());
        // No room below: the menu flips above the point. 90 high at y 1000, with the area ending
        // at 1039, it covers rows 910 to 999.
        if (frame.bottom() > area.bottom())
            frame.moveBottom(at.y() - 1);
    }
    setPosition(frame.topLeft());
    // The window has to exist on the platform before it can grab.
    show();
    requestActivate();
    // A popup takes the keys and the pointer, so that a press elsewhere closes it.
    setKeyboardGrabEnabled(true);
    setMouseGrabEnabled(true);
}

QQuickItem *ShareChooser::entry(int index) const
{
    QQuickItem *root = rootObject();
    if (!root)
        return nullptr;
    // Names count from 0, as the indexes in picked() do.
    const QString name = QStringLiteral("entry.") + QString::number(index);
    const QList<QQuickItem *> columns = root->childItems();
    for (QQuickItem *column : columns)
        for (QQuickItem *child : column->childItems())
            if (child->objectName() == name)
                return child;
    return nullptr;
}

QStringList ShareChooser::shownEntries() const
{
    QStringList shown;
    for (int i = 0; i < m_count; ++i) {
        const QQuickItem *item = entry(i);
        const QList<QQuickItem *> children = item ? item->childItems() : QList<QQuickItem *>();
        for (const QQuickItem *child : children)
            if (child->objectName() == QLatin1String("label"))
                shown << child->property("text").toString();
    }
    return shown;
}

QRect ShareChooser::entryGeometry(int index) const
{
    const QQuickItem *item = entry(index);
    if (!item)
        return {};
    // The item's rectangle in the window, widened to whole pixels and shifted by the window's
    // position.
    const QRectF local = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return local.toAlignedRect().translated(position());
}

int ShareChooser::current() const { return rootObject() ? rootObject()->property("current").toInt() : -1; }

void ShareChooser::setCurrent(int index)
{
    if (QQuickItem *root = rootObject())
        root->setProperty("current", index);
}

void ShareChooser::keyPressEvent(QKeyEvent *event)
{
    const int now = current();
    switch (event->key()) {
    case Qt::Key_Down:
        // No highlight and the last name both lead to the first: of 3 names, -1 and 2 go to 0, and
        // 1 goes to 2.
        setCurrent(now < 0 || now + 1 >= m_count ? 0 : now + 1);
        break;
    case Qt::Key_Up:
        // The mirror case: -1 and 0 both go to the last name.
        setCurrent(now <= 0 ? m_count - 1 : now - 1);
        break;
    case Qt::Key_Home:
        setCurrent(0);
        break;
    case Qt::Key_End:
        setCurrent(m_count - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With nothing highlighted the key is swallowed and the menu stays open.
        if (now >= 0)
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

int ShareChooser::entryAt(QPointF pos) const
{
    // Compared in screen coordinates, which is what entryGeometry() returns.
    for (int i = 0; i < m_count; ++i)
        if (entryGeometry(i).contains(mapToGlobal(pos).toPoint()))
            return i;
    return -1;
}

// As a menu: the entry under the pointer lights up once the pointer moves, and the release takes it.
void ShareChooser::mouseMoveEvent(QMouseEvent *event)
{
    if (const int index = entryAt(event->position()); index >= 0)
        setCurrent(index);
    event->accept();
}

void ShareChooser::mousePressEvent(QMouseEvent *event)
{
    // Reached for presses beyond the window because of the mouse grab.
    if (!QRectF(QPointF(), size()).contains(event->position()))
        finish(-1);
    event->accept();
}

void ShareChooser::mouseReleaseEvent(QMouseEvent *event)
{
    // A release off the names does nothing, so the menu stays open until a later press or key.
    if (const int index = entryAt(event->position()); index >= 0)
        finish(index);
    event->accept();
}

void ShareChooser::finish(int index)
{
    if (m_done)
        return;
    // Set first, so that nothing set off by releasing the grabs or hiding can report a second
    // time.
    m_done = true;
    setMouseGrabEnabled(false);
    setKeyboardGrabEnabled(false);
    hide();
    // The upper bound matters for an empty list: Down still sets 0 there, and Enter then ends as
    // dismissed().
    if (index >= 0 && index < m_count)
        emit picked(index);
    else
        emit dismissed();
}
