#pragma once

#include "platform/Screens.h"

#include <QRectF>
#include <QSizeF>
#include <memory>

// The chosen screen and the notch measured on it; the closed panel's frame and hover area.
struct NotchGeometry {
    std::shared_ptr<const Screen> screen;
    QSizeF size;
    bool isRealNotch = false;

    explicit NotchGeometry(std::shared_ptr<const Screen> screen);

    // The first screen with a camera notch, else the main screen, else none.
    static std::shared_ptr<const Screen> preferredScreen(const Screens &screens);

    // Centred on the screen's current frame and touching its top edge.
    QRectF notchRect() const;
};
