#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The focus countdown. (Filled in by the tasks work.)
class FocusTimer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
public:
    explicit FocusTimer(QObject *parent = nullptr);
};
