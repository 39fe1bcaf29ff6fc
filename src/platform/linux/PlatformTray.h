// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/PopupMenu.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QPlatformMenu;
class QPlatformMenuItem;
class QPlatformSystemTrayIcon;

// The tray icon through the platform's own tray (a StatusNotifierItem with a dbusmenu over the
// session bus), without widgets: the host draws the menu from the entries; where it only says
// the icon was activated, the same entries come up as a popup menu at the pointer.
class PlatformTray : public QObject
{
    Q_OBJECT
public:
    // Whether a StatusNotifierItem watcher is on the session bus; may be asked before the
    // application exists.
    static bool hostPresent();
    // Null where the platform has no tray of its own.
    static std::unique_ptr<PlatformTray> create(const QList<PopupMenu::Entry> &entries);
    ~PlatformTray() override;

    void setIcon(const QIcon &icon);
    QIcon icon() const { return m_icon; }
    void setToolTip(const QString &toolTip);

    // The popup menu while it is up, else null.
    PopupMenu *popupMenu() const { return m_popup; }
    void popUpMenu(QPoint at);

signals:
    // The entry of that index was chosen, in the host's menu or in the popup.
    void triggered(int index);
    // The host activated the icon (a left click).
    void activated();
    // The host is about to show its menu.
    void menuAboutToShow();

private:
    PlatformTray(std::unique_ptr<QPlatformSystemTrayIcon> tray, const QList<PopupMenu::Entry> &entries);

    QList<PopupMenu::Entry> m_entries;
    std::unique_ptr<QPlatformSystemTrayIcon> m_tray;
    std::unique_ptr<QPlatformMenu> m_menu;
    std::vector<std::unique_ptr<QPlatformMenuItem>> m_items;
    QIcon m_icon;
    QPointer<PopupMenu> m_popup;
};
