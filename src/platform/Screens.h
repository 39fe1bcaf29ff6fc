// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <memory>
#include <optional>

// One display, in global coordinates: points, origin at the bottom left of the primary screen, y up.
class Screen
{
public:
    virtual ~Screen() = default;
    virtual QRectF frame() const = 0;
    virtual double safeAreaTopInset() const = 0;
    // The strips of menu bar beside a camera notch; none on screens without one.
    virtual std::optional<QRectF> auxiliaryTopLeftArea() const = 0;
    virtual std::optional<QRectF> auxiliaryTopRightArea() const = 0;
    // How far down a desktop panel along the top edge reaches (its work area starts below the
    // frame's top), or 0 when none does.
    virtual double topPanelHeight() const { return 0; }
};

// The list of displays, and one signal for any change of it (coalesced by the implementation).
class Screens : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<std::shared_ptr<const Screen>> screens() const = 0;
    virtual std::shared_ptr<const Screen> mainScreen() const = 0;

signals:
    void parametersChanged();
};
