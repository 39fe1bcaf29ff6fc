// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMimeData>
#include <QUrl>
#include <QWindow>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

// Drives a window's drag and drop the way the platform layer does (enter, move, leave, drop),
// without a second program: what the window's drop targets see is a real drag event.
struct WindowDrag {
    QWindow *window;
    QMimeData data;

    static QMimeData *urls(QMimeData *data, const QList<QUrl> &urls)
    {
        data->setUrls(urls);
        return data;
    }

    // True when a target under the point accepts the drag.
    bool moveTo(QPointF point)
    {
        return QWindowSystemInterface::handleDrag(window, &data, point.toPoint(), Qt::CopyAction | Qt::MoveAction,
                                                  Qt::LeftButton, {})
            .isAccepted();
    }
    void leave() { QWindowSystemInterface::handleDrag(window, nullptr, QPoint(), Qt::IgnoreAction, {}, {}); }
    bool drop(QPointF point)
    {
        return QWindowSystemInterface::handleDrop(window, &data, point.toPoint(), Qt::CopyAction | Qt::MoveAction,
                                                  Qt::LeftButton, {})
            .isAccepted();
    }
};
