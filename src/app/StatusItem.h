// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

class PlatformTray;
class QAction;
class QMenu;
class QSystemTrayIcon;

// The tray icon and its menu: a hint, "Settings…" and "Quit Pellori". Shown from construction
// for the rest of the run; a left click opens the same menu as a right click. Through the
// platform's own tray where it has one (no widgets), else through Qt's widget tray icon, which
// an XEmbed tray holds and which needs a QApplication.
class StatusItem : public QObject
{
    Q_OBJECT
public:
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    // The monochrome "menubar" image at 18 x 18 in `color` with a rim in rimColor(), or the
    // "chevron.down.circle" symbol when the image cannot be loaded; named themedIconName().
    static QIcon icon(const QColor &color, const QString &imagePath = QStringLiteral(":/menubar.png"));
    // The glyph's colour: the desktop's text colour, which contrasts with its panels.
    static QColor glyphColor();
    // The one-pixel rim around a glyph of that colour: the opposite tone.
    static QColor rimColor(const QColor &glyph);
    // The symbolic icon of the mark in the hicolor theme, or empty where it is not installed.
    static QString themedIconName();

    // The menu and the icon of the widget path, else null.
    QMenu *menu() const { return m_menu.get(); }
    QSystemTrayIcon *trayIcon() const { return m_tray.get(); }
    // The platform's tray where it is used, else null.
    PlatformTray *platformTray() const { return m_platform.get(); }
    // The icon shown now.
    QIcon currentIcon() const;

    // Whether the platform offers a tray of its own here, asked before the application exists:
    // only then can the program do without a QApplication.
    static bool platformTrayExpected();

signals:
    // "Settings…" was chosen.
    void openSettings();
    // The icon was clicked: the tray host activated it or opened its menu.
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void popUpMenu();
    void installWidgetTray();
    void choose(int index);

    std::unique_ptr<PlatformTray> m_platform;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray; // after the menu: it goes first
    QAction *m_settings = nullptr;
    QAction *m_quit = nullptr;
};
