#pragma once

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

// Real files in a temporary folder, a shelf over them and the preferences, for tests that load
// the shelf's views.
struct ShelfObjects {
    QTemporaryDir dir;
    QSettings defaults{dir.filePath(QStringLiteral("Pellori.json")), Preferences::jsonFormat()};
    Preferences preferences{defaults};
    FileShelfStore shelf{dir.filePath(QStringLiteral("shelf.json"))};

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

// Items by objectName, through the visual tree (a Repeater's chips are not QObject children).
inline void collectItems(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (item->objectName() == name)
        found << item;
    for (QQuickItem *child : item->childItems())
        collectItems(child, name, found);
}

inline QList<QQuickItem *> findItems(QQuickView *view, const QString &name)
{
    QList<QQuickItem *> found;
    collectItems(view->rootObject(), name, found);
    // Left to right, as the page lays them out.
    std::stable_sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
    });
    return found;
}

inline QQuickItem *findItem(QQuickView *view, const QString &name)
{
    const QList<QQuickItem *> found = findItems(view, name);
    return found.isEmpty() ? nullptr : found.first();
}

// Where an item sits in its window.
inline QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}
