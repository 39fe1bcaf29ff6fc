#include "NotchGeometry.h"

NotchGeometry::NotchGeometry(std::shared_ptr<const Screen> s)
    : screen(std::move(s))
    , size(190, 24)
{
}

std::shared_ptr<const Screen> NotchGeometry::preferredScreen(const Screens &screens) { return screens.mainScreen(); }

QRectF NotchGeometry::notchRect() const
{
    const QRectF f = screen->frame();
    return QRectF(f.center().x() - size.width() / 2, f.bottom() - size.height(), size.width(), size.height());
}
