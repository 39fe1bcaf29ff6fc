#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The shelf of files dropped on the notch, persisted in shelf.json. (Filled in by the files work.)
class FileShelfStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
public:
    explicit FileShelfStore(const QString &filePath = QString(), QObject *parent = nullptr);
};
