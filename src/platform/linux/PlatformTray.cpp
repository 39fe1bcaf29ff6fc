// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlatformTray.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformmenu.h>
#include <qpa/qplatformsystemtrayicon.h>
#include <qpa/qplatformtheme.h>

// Shows a tray icon and its menu through the tray support of Qt's platform theme. A caller can ask
// over D-Bus whether a tray host is registered, and creation gives null when the theme supplies no
// tray icon. One list of entries feeds both the native menu, filled once in the constructor, and
// the popup built anew for each popUpMenu() call. Either way a pick arrives as triggered() with
// the entry's index in that list.
bool PlatformTray::hostPresent()
{
    // A connection of its own, closed again: the program's session bus is made with the application.
    const QString name = QStringLiteral("pellori-tray-probe");
    bool present = false;
    {
        // The inner block ends this handle before disconnectFromBus(), since a connection stays
        // open while a QDBusConnection still refers to it.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        if (bus.isConnected() && bus.interface())
            present = bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    QDBusConnection::disconnectFromBus(name);
    return present;
}

std::unique_ptr<PlatformTray> PlatformTray::create(const QList<PopupMenu::Entry> &entries)
{
    QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    std::unique_ptr<QPlatformSystemTrayIcon> tray(theme ? theme->createPlatformSystemTrayIcon() : nullptr);
    if (!tray)
        return nullptr;
    return std::unique_ptr<PlatformTray>(new PlatformTray(std::move(tray), entries));
}

PlatformTray::PlatformTray(std::unique_ptr<QPlatformSystemTrayIcon> tray, const QList<PopupMenu::Entry> &entries)
    : m_entries(entries)
    , m_tray(std::move(tray))
{
    m_tray->init();
    m_menu.reset(m_tray->createMenu());
    if (m_menu) {
        for (int i = 0; i < entries.size(); ++i) {
            const PopupMenu::Entry &entry = entries[i];
            std::unique_ptr<QPlatformMenuItem> item(m_menu->createMenuItem());
            // Skipping an entry doesn't shift the others: triggered() carries i, not the position
            // in m_items.
            if (!item)
                continue;
            // Tags start at 1, so entry 0 gets tag 1 and no item has tag 0.
            item->setTag(quintptr(i) + 1);
            item->setText(entry.text);
            item->setIsSeparator(entry.separator);
            item->setEnabled(entry.enabled);
            item->setVisible(true);
            item->setShortcut(entry.shortcut);
            connect(item.get(), &QPlatformMenuItem::activated, this, [this, i] { emit triggered(i); });
            // A null "before" item appends, which keeps the order of the entries.
            m_menu->insertMenuItem(item.get(), nullptr);
            m_menu->syncMenuItem(item.get());
            m_items.push_back(std::move(item));
        }
        connect(m_menu.get(), &QPlatformMenu::aboutToShow, this, &PlatformTray::menuAboutToShow);
    }
    connect(m_tray.get(), &QPlatformSystemTrayIcon::activated, this,
            [this](QPlatformSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as a context-menu request or a double click, don't emit
                // activated().
                if (reason == QPlatformSystemTrayIcon::Trigger)
                    emit activated();
            });
    // Passes null when the backend made no native menu.
    m_tray->updateMenu(m_menu.get());
}

// The items go before their menu, the menu before the icon that shows it.
PlatformTray::~PlatformTray()
{
    delete m_popup;
    m_tray->cleanup();
    m_items.clear();
    m_menu.reset();
    m_tray.reset();
}

void PlatformTray::setIcon(const QIcon &icon)
{
    m_icon = icon;
    m_tray->updateIcon(icon);
}

void PlatformTray::setToolTip(const QString &toolTip) { m_tray->updateToolTip(toolTip); }

void PlatformTray::popUpMenu(QPoint at)
{
    // A popup left from an earlier call goes first, so two never show together.
    delete m_popup;
    auto *popup = new PopupMenu(m_entries);
    popup->setObjectName(QStringLiteral("trayMenu"));
    connect(popup, &PopupMenu::picked, this, [this, popup](int index) {
        // Deletion waits for the event loop because the popup is still emitting picked() here.
        popup->deleteLater();
        emit triggered(index);
    });
    connect(popup, &PopupMenu::dismissed, popup, &QObject::deleteLater);
    m_popup = popup;
    popup->popup(at);
}
