// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "notch/NotchController.h"
#include "shelf/FileShelfStore.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The drop target behind the whole panel: a file drag pins the panel open on the files mode,
// and the dropped files land at the front of the shelf.
class ShelfDropDelegate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(NotchController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(FileShelfStore *shelf READ shelf WRITE setShelf NOTIFY shelfChanged)

public:
    explicit ShelfDropDelegate(QObject *parent = nullptr);
    ShelfDropDelegate(NotchController *controller, FileShelfStore *shelf, QObject *parent = nullptr);

    NotchController *controller() const { return m_controller; }
    void setController(NotchController *controller);
    FileShelfStore *shelf() const { return m_shelf; }
    void setShelf(FileShelfStore *shelf);

    // The URLs are those of the drag's text/uri-list.
    Q_INVOKABLE bool validateDrop(const QList<QUrl> &urls) const;
    Q_INVOKABLE void dropEntered();
    Q_INVOKABLE void dropExited();
    Q_INVOKABLE bool performDrop(const QList<QUrl> &urls);

signals:
    void controllerChanged();
    void shelfChanged();

private:
    QPointer<NotchController> m_controller;
    QPointer<FileShelfStore> m_shelf;
};
