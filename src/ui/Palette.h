// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The six fixed colours of the dark panel.
// QtQuick has a Palette type too and, for a name in a binding, the first import that has it wins:
// a view that uses these colours imports Pellori before QtQuick.
class Palette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor primaryText READ primaryText CONSTANT)
    Q_PROPERTY(QColor secondaryText READ secondaryText CONSTANT)
    Q_PROPERTY(QColor mutedText READ mutedText CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
public:
    using QObject::QObject;
    static QColor surface() { return QColor::fromRgbF(0, 0, 0, 1); }
    static QColor primaryText() { return QColor::fromRgbF(1, 1, 1, 1); }
    static QColor secondaryText() { return QColor::fromRgbF(1, 1, 1, 0.45f); }
    static QColor mutedText() { return QColor::fromRgbF(1, 1, 1, 0.3f); }
    static QColor hairline() { return QColor::fromRgbF(1, 1, 1, 0.1f); }
    static QColor accent() { return QColor::fromRgbF(0.42f, 0.85f, 0.66f, 1); }
};
