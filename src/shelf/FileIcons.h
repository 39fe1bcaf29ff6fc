// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QQuickImageProvider>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// File icons from the desktop's icon theme, by MIME type: "image://fileicon/<type>".
class FileIconImageProvider : public QQuickImageProvider
{
public:
    FileIconImageProvider();
    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The theme icon for a MIME type, falling back to its generic icon and then to a plain one.
    static QIcon icon(const QString &mimeType);
    // Without a desktop session Qt knows no icon theme; the one the program depends on is used then.
    static void ensureTheme();
};

// Gives views the address of a file icon; creating it installs the image provider in its engine.
class FileIcons : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Qt 6.4 ignores create() for a type that has a default constructor, hence the argument.
    explicit FileIcons(QQmlEngine *engine);
    static FileIcons *create(QQmlEngine *engine, QJSEngine *);
    Q_INVOKABLE QUrl source(const QString &mimeType) const;
};
