// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsView.h"

#include "model/Preferences.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace {

// The visual tree, not the QObject tree: what a Repeater made has no QObject parent.
QQuickItem *findItem(QQuickItem *item, const QString &objectName)
{
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    return nullptr;
}

void settleLayouts(QQuickItem *item)
{
    for (QQuickItem *child : item->childItems())
        settleLayouts(child);
    item->ensurePolished();
}

} // namespace

SettingsView::SettingsView(Preferences &preferences, LoginItem *loginItem, QWindow *parent)
    : QQuickView(parent)
    , m_controls(loginItem)
{
    setResizeMode(QQuickView::SizeViewToRootObject);
    setInitialProperties({{QStringLiteral("preferences"), QVariant::fromValue(&preferences)},
                          {QStringLiteral("controls"), QVariant::fromValue(&m_controls)}});
    setSource(QUrl(QStringLiteral("qrc:/Pellori/SettingsContent.qml")));
    // The layouts settle at the first polish; the window's fixed size must be known before it shows.
    if (QQuickItem *root = rootObject()) {
        settleLayouts(root);
        resize(root->size().toSize());
    }
}


// The content goes before the controls it reads.
SettingsView::~SettingsView() { setSource(QUrl()); }

QQuickItem *SettingsView::item(const QString &objectName) const
{
    return rootObject() ? findItem(rootObject(), objectName) : nullptr;
}

bool SettingsView::event(QEvent *event)
{
    // A close lets the native window go, and with it the frame's extents: the place is kept here.
    if (event->type() == QEvent::Close && handle()) {
        const QMargins frame = frameMargins();
        m_closedFrame = position() - QPoint(frame.left(), frame.top());
    }
    return QQuickView::event(event);
}

// The autostart entry may have changed in the desktop's own tool since the window was last shown.
void SettingsView::showEvent(QShowEvent *event)
{
    m_controls.refresh();
    QQuickView::showEvent(event);
}
