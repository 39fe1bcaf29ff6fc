// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

// One task of the to-do list; found by `id`, which never changes.
struct Todo {
    Q_GADGET
    QML_VALUE_TYPE(todo)
    Q_PROPERTY(QString id READ idText CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(bool isDone MEMBER isDone CONSTANT)

public:
    QUuid id;
    QString title;
    bool isDone = false;

    // The 36-character upper-case form used in files and handed to QML.
    QString idText() const { return id.toString(QUuid::WithoutBraces).toUpper(); }

    friend bool operator==(const Todo &, const Todo &) = default;
};

Q_DECLARE_METATYPE(Todo)
