// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsWindow.h"

#include "SettingsView.h"

#include <QGuiApplication>
#include <QScreen>

SettingsWindow::SettingsWindow(LoginItem *loginItem, QObject *parent)
    : QObject(parent)
    , m_loginItem(loginItem)
{
}

SettingsWindow::~SettingsWindow() = default;

SettingsView *SettingsWindow::window() const
{
    return m_window.get();
}

void SettingsWindow::show(Preferences &preferences)
{
    if (!m_window) {
        m_window = std::make_unique<SettingsView>(preferences, m_loginItem);
        m_window->setObjectName(QStringLiteral("settingsWindow"));
        // Title and close button only: no minimise, no maximise.
        m_window->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        m_window->setTitle(QStringLiteral("Pellori Settings"));
        // As large as its content needs, so nothing is cut off; fixed, so it cannot be resized.
        m_window->setMinimumSize(m_window->size());
        m_window->setMaximumSize(m_window->size());
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), m_window->size());
            frame.moveCenter(screen->availableGeometry().center());
            m_window->setFramePosition(frame.topLeft());
        }
    } else if (!m_window->handle() && m_window->closedFramePosition()) {
        // Closed: back where the frame was left.
        m_window->setFramePosition(*m_window->closedFramePosition());
    }
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}
