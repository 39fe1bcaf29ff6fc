// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/ControllerFixture.h"

#include "platform/linux/NotchPanel.h"
#include "platform/linux/LinuxPanelHost.h"

#include <QTest>

// A real panel over the notch of a 1512 x 982 screen, hosting `view` with the program's objects.
struct PanelUnderTest {
    static constexpr QRectF notchRect{661, 958, 190, 24};

    ControllerFixture objects;
    LinuxPanelHost host;
    std::unique_ptr<PanelWindow> panel;
    NotchPanel *window = nullptr;

    explicit PanelUnderTest(QUrl view = testView()) : host(nullptr, std::move(view))
    {
        panel = host.createPanel(notchRect, QSizeF(190, 24), false,
                                 ViewObjects{&objects.store, &objects.shelf, &objects.music, &objects.clipboard,
                                             &objects.focusTimer, &objects.preferences, &objects.controller});
        window = static_cast<LinuxPanelWindow *>(panel.get())->window();
    }

    static QUrl testView() { return QUrl::fromLocalFile(QStringLiteral(PELLORI_PLATFORM_TESTS "/TestPanelView.qml")); }

    // As the controller starts it: taking mouse events, ordered in.
    bool show()
    {
        panel->setIgnoresMouseEvents(false);
        panel->orderFront();
        return QTest::qWaitForWindowExposed(window);
    }
};
