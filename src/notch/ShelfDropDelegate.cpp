// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShelfDropDelegate.h"

#include "shelf/DropSupport.h"

// Turns a file drag over the panel into calls on the controller and the shelf. validateDrop gates
// the drag, dropEntered and dropExited bracket it, and performDrop hands the files over and ends
// the drag itself. Both targets are held as QPointers, so each use tests for null first.
ShelfDropDelegate::ShelfDropDelegate(QObject *parent) : QObject(parent) {}

ShelfDropDelegate::ShelfDropDelegate(NotchController *controller, FileShelfStore *shelf, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_shelf(shelf)
{
}

void ShelfDropDelegate::setController(NotchController *controller)
{
    m_controller = controller;
    emit controllerChanged();
}

void ShelfDropDelegate::setShelf(FileShelfStore *shelf)
{
    m_shelf = shelf;
    emit shelfChanged();
}

bool ShelfDropDelegate::validateDrop(const QList<QUrl> &urls) const
{
    if (!m_controller || !m_controller->isFileTrayAvailable())
        return false;
    return FileShelfStore::hasFileURLs(urls);
}

void ShelfDropDelegate::dropEntered()
{
    if (m_controller)
        m_controller->beginFileDrag();
}

void ShelfDropDelegate::dropExited()
{
    if (m_controller)
        m_controller->endFileDrag();
}

bool ShelfDropDelegate::performDrop(const QList<QUrl> &urls)
{
    QList<QUrl> files;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files.append(url);
    }
    // The lambda holds its own QPointer copies, not this, so it can outlive the delegate. Files
    // are added before the drag state ends.
    DropSupport::loadURLs(files, [controller = m_controller, shelf = m_shelf](const QList<QUrl> &loaded) {
        if (shelf)
            shelf->add(loaded);
        if (controller)
            controller->endFileDrag();
    });
    return true;
}
