#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

// The tray icon and its menu: a hint, "Settings…" and "Quit Pellori". Shown from construction
// for the rest of the run.
class StatusItem : public QObject
{
    Q_OBJECT
public:
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    // The monochrome "menubar" image at 18 x 18, or the "chevron.down.circle" symbol when the
    // image cannot be loaded.
    static QIcon icon(const QString &imagePath = QStringLiteral(":/menubar.png"));

    QMenu *menu() const { return m_menu.get(); }
    QSystemTrayIcon *trayIcon() const { return m_tray.get(); }

signals:
    // "Settings…" was chosen.
    void openSettings();

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray; // after the menu: it goes first
};
