// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/FakeSharingService.h"
#include "support/ViewItems.h"

#include "model/Preferences.h"
#include "shelf/FileShelfStore.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Real files in a temporary folder, a shelf over them (with a sharing service that only
// remembers) and the preferences, for tests that load the shelf's views.
struct ShelfObjects {
    QTemporaryDir dir;
    QSettings defaults{dir.filePath(QStringLiteral("Pellori.json")), Preferences::jsonFormat()};
    Preferences preferences{defaults};
    FakeSharingService sharing;
    FileShelfStore shelf{dir.filePath(QStringLiteral("shelf.json")), nullptr, &sharing};

    QString make(const QString &name) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }
    void addFiles(const QStringList &names)
    {
        QList<QUrl> urls;
        for (const QString &name : names)
            urls << QUrl::fromLocalFile(make(name));
        shelf.add(urls);
    }
};

// A QML file in a window of its own, shown and exposed.
inline std::unique_ptr<QQuickView> showQml(const QUrl &source, const QVariantMap &properties, QSize size)
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->setColor(Qt::black);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setInitialProperties(properties);
    view->setSource(source);
    if (view->status() != QQuickView::Ready) {
        qWarning() << view->errors();
        return nullptr;
    }
    view->resize(size);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

// One view of the module.
inline std::unique_ptr<QQuickView> showView(const QString &file, const QVariantMap &properties, QSize size)
{
    return showQml(QUrl(QStringLiteral("qrc:/Pellori/") + file), properties, size);
}

// The chips left to right, as the page lays them out: the list keeps its delegates in no order.
inline QList<QQuickItem *> shelfChips(QQuickView *view)
{
    QList<QQuickItem *> found = ViewItems::all(view, QStringLiteral("shelfChip"));
    std::stable_sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
    });
    return found;
}

// The paths on the shelf, in its order.
inline QStringList shelfPaths(const FileShelfStore &shelf)
{
    QStringList list;
    for (const auto &item : shelf.items())
        list << FileShelfStore::storedPath(item.localPath());
    return list;
}

// Where an item sits in its window.
inline QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}
