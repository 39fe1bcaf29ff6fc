// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelFace.h"

// Ignores an equal rectangle and stores a new one first, so move and resize handlers read it.
PanelFace::PanelFace(QQuickItem *parent) : QQuickItem(parent) {}

void PanelFace::setRect(const QRectF &rect)
{
    if (rect == m_rect)
        return;
    m_rect = rect;
    setPosition(rect.topLeft());
    setSize(rect.size());
    emit rectChanged();
}
