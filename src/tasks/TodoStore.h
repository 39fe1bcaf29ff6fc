#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The user's to-do list, persisted in todos.json. (Filled in by the tasks work.)
class TodoStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
public:
    explicit TodoStore(const QString &filePath = QString(), QObject *parent = nullptr);
};
