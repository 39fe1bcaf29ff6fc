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

QWidget *SettingsWindow::window() const
{
    return m_window.get();
}

void SettingsWindow::show(Preferences &preferences)
{
    if (!m_window) {
        m_window = std::make_unique<SettingsView>(preferences, m_loginItem);
        m_window->setObjectName(QStringLiteral("settingsWindow"));
        // Title and close button only: no minimise, no maximise.
        m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                 | Qt::WindowCloseButtonHint);
        m_window->setWindowTitle(QStringLiteral("Pellori Settings"));
        // As large as its content needs, so nothing is cut off; fixed, so it cannot be resized.
        m_window->setFixedSize(m_window->sizeHint());
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), m_window->size());
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    }
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}
