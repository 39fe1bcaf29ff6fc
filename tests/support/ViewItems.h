// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

// Finds view items by objectName. It walks the visual tree, not the QObject tree: what a Repeater
// or a list view made has no QObject parent there.
namespace ViewItems {

enum class Shown { Any, Only };

namespace detail {
inline void collect(QQuickItem *item, const QString &name, Shown shown, QList<QQuickItem *> &found)
{
    if (item->objectName() == name && (shown == Shown::Any || item->isVisible()))
        found << item;
    for (QQuickItem *child : item->childItems())
        collect(child, name, shown, found);
}
} // namespace detail

// Every item of that name under root (root included), parents before their children.
inline QList<QQuickItem *> all(QQuickItem *root, const QString &name, Shown shown = Shown::Any)
{
    QList<QQuickItem *> found;
    if (root)
        detail::collect(root, name, shown, found);
    return found;
}

// The first such item, or null.
inline QQuickItem *find(QQuickItem *root, const QString &name, Shown shown = Shown::Any)
{
    const QList<QQuickItem *> found = all(root, name, shown);
    return found.isEmpty() ? nullptr : found.first();
}

inline QList<QQuickItem *> all(QQuickWindow *window, const QString &name, Shown shown = Shown::Any)
{
    return all(window ? window->contentItem() : nullptr, name, shown);
}

inline QQuickItem *find(QQuickWindow *window, const QString &name, Shown shown = Shown::Any)
{
    return find(window ? window->contentItem() : nullptr, name, shown);
}

} // namespace ViewItems
