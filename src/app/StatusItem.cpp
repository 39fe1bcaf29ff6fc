// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusItem.h"

#include "platform/linux/PlatformTray.h"
#include "ui/Symbols.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIconEngine>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <algorithm>

namespace {

constexpr int kIconSize = 18;

QImage filled(const QImage &mask, const QColor &color)
{
    QImage out = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), color);
    painter.end();
    return out;
}

// The mask grown by one pixel all round.
QImage grown(const QImage &mask)
{
    const QImage in = mask.convertToFormat(QImage::Format_ARGB32);
    QImage out(in.size(), QImage::Format_ARGB32);
    for (int y = 0; y < in.height(); ++y) {
        for (int x = 0; x < in.width(); ++x) {
            int alpha = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (in.valid(x + dx, y + dy))
                        alpha = std::max(alpha, qAlpha(in.pixel(x + dx, y + dy)));
            out.setPixel(x, y, qRgba(0, 0, 0, alpha));
        }
    }
    out.setDevicePixelRatio(mask.devicePixelRatio());
    return out;
}

// A host that draws our pixels may sit on a panel of either tone: the glyph in `color` keeps a
// one-pixel rim of the opposite tone, so it shows on both.
QPixmap glyph(const QImage &mask, const QColor &color)
{
    QImage out = filled(grown(mask), StatusItem::rimColor(color));
    QPainter painter(&out);
    painter.drawImage(0, 0, filled(mask, color));
    painter.end();
    return QPixmap::fromImage(out);
}

// Our pixmaps under the theme's name of the mark: a StatusNotifierItem host that finds the name
// in the icon theme draws it recoloured for its panel, the others take the pixmaps.
class NamedIconEngine : public QIconEngine
{
public:
    NamedIconEngine(const QIcon &pixmaps, const QString &name) : m_pixmaps(pixmaps), m_name(name) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_pixmaps.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_pixmaps.pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return m_pixmaps.pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_pixmaps.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_pixmaps.availableSizes(mode, state);
    }
    QString iconName() override { return m_name; }
    bool isNull() override { return m_pixmaps.isNull(); }
    QString key() const override { return QStringLiteral("PelloriNamedIconEngine"); }
    QIconEngine *clone() const override { return new NamedIconEngine(m_pixmaps, m_name); }

private:
    QIcon m_pixmaps;
    QString m_name;
};

} // namespace

namespace {

constexpr int kSettingsEntry = 2;
constexpr int kQuitEntry = 3;

QList<PopupMenu::Entry> menuEntries()
{
    return {{QStringLiteral("Hover the notch to open"), {}, false, false},
            {{}, {}, true, true},
            {QStringLiteral("Settings\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma), true, false},
            {QStringLiteral("Quit Pellori"), QKeySequence(Qt::CTRL | Qt::Key_Q), true, false}};
}

} // namespace

bool StatusItem::platformTrayExpected() { return PlatformTray::hostPresent(); }

StatusItem::StatusItem(QObject *parent)
    : QObject(parent)
    , m_platform(PlatformTray::create(menuEntries()))
{
    if (m_platform) {
        m_platform->setIcon(icon(glyphColor()));
        m_platform->setToolTip(QStringLiteral("Pellori"));
        connect(m_platform.get(), &PlatformTray::triggered, this, &StatusItem::choose);
        connect(m_platform.get(), &PlatformTray::activated, this, [this] {
            emit clicked();
            // The host only says that it was clicked, and the pointer is on the icon then.
            m_platform->popUpMenu(QCursor::pos());
        });
        // A host that draws the menu itself only asks for its entries.
        connect(m_platform.get(), &PlatformTray::menuAboutToShow, this, &StatusItem::clicked);
        // A light or dark desktop theme chosen while we run.
        QCoreApplication::instance()->installEventFilter(this);
        return;
    }
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        installWidgetTray();
}

void StatusItem::choose(int index)
{
    if (index == kSettingsEntry)
        emit openSettings();
    else if (index == kQuitEntry)
        QCoreApplication::quit();
}

QIcon StatusItem::currentIcon() const
{
    if (m_platform)
        return m_platform->icon();
    return m_tray ? m_tray->icon() : QIcon();
}

void StatusItem::installWidgetTray()
{
    m_menu = std::make_unique<QMenu>();
    m_tray = std::make_unique<QSystemTrayIcon>();
    const QList<PopupMenu::Entry> entries = menuEntries();
    QAction *hint = m_menu->addAction(entries[0].text);
    hint->setEnabled(false);
    m_menu->addSeparator();
    m_settings = m_menu->addAction(entries[kSettingsEntry].text);
    m_settings->setShortcut(entries[kSettingsEntry].shortcut);
    connect(m_settings, &QAction::triggered, this, [this] { choose(kSettingsEntry); });
    m_quit = m_menu->addAction(entries[kQuitEntry].text);
    m_quit->setShortcut(entries[kQuitEntry].shortcut);
    connect(m_quit, &QAction::triggered, this, [this] { choose(kQuitEntry); });
    // The actions' shortcuts belong to no window while the menu stands alone, and an open menu
    // takes every key: it hands them on itself.
    m_menu->installEventFilter(this);

    m_tray->setIcon(icon(glyphColor()));
    m_tray->setToolTip(QStringLiteral("Pellori"));
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        emit clicked();
        if (reason == QSystemTrayIcon::Trigger)
            popUpMenu();
    });
    // A host that draws the menu itself only asks for its entries.
    connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusItem::clicked);
    m_tray->show();
    // The icon an XEmbed tray holds is a widget of Qt's own, made again when the tray restarts.
    QCoreApplication::instance()->installEventFilter(this);
}

StatusItem::~StatusItem() = default;

void StatusItem::popUpMenu()
{
    // An XEmbed tray knows where the icon is; a StatusNotifierItem host only says that it was
    // clicked, and the pointer is on the icon then.
    const QRect icon = m_tray->geometry();
    m_menu->popup(icon.isValid() ? icon.bottomLeft() + QPoint(0, 1) : QCursor::pos());
}

bool StatusItem::eventFilter(QObject *watched, QEvent *event)
{
    // Qt's XEmbed icon gets a press within the double-click time of the last press only as a
    // double click, which opens no menu (and is dropped for the right button), so a quick click,
    // say soon after Escape closed the menu, was lost. Every press is a click here.
    if (event->type() == QEvent::MouseButtonDblClick && watched->inherits("QSystemTrayIconSys")) {
        const auto *second = static_cast<QMouseEvent *>(event);
        QMouseEvent press(QEvent::MouseButtonPress, second->position(), second->scenePosition(),
                          second->globalPosition(), second->button(), second->buttons(), second->modifiers(),
                          second->pointingDevice());
        press.setTimestamp(second->timestamp());
        QCoreApplication::sendEvent(watched, &press);
        return true;
    }
    if (watched == m_menu.get() && event->type() == QEvent::KeyPress) {
        const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
        for (QAction *action : {m_settings, m_quit}) {
            if (action->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
                m_menu->close();
                action->trigger();
                return true;
            }
        }
    }
    // A light or dark desktop theme chosen while we run.
    if (event->type() == QEvent::ApplicationPaletteChange) {
        if (m_tray && watched == m_menu.get())
            m_tray->setIcon(icon(glyphColor()));
        else if (m_platform && watched == QCoreApplication::instance())
            m_platform->setIcon(icon(glyphColor()));
    }
    return QObject::eventFilter(watched, event);
}

QColor StatusItem::glyphColor() { return QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText); }

QColor StatusItem::rimColor(const QColor &glyph) { return glyph.lightness() >= 128 ? QColor(0x24, 0x24, 0x24) : QColor(Qt::white); }

// Named only once installed where the hosts look: a name they cannot find shows as a broken icon.
QString StatusItem::themedIconName()
{
    const QString name = QStringLiteral(PELLORI_APP_ID "-symbolic");
    const QString path = QStringLiteral("icons/hicolor/symbolic/apps/") + name + QStringLiteral(".svg");
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, path).isEmpty() ? QString() : name;
}

QIcon StatusItem::icon(const QColor &color, const QString &imagePath)
{
    QIcon pixmaps;
    const QImage image(imagePath);
    if (!image.isNull()) {
        pixmaps.addPixmap(glyph(image.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation), color));
        // A sharper copy for scaled screens, when there is one.
        if (const qsizetype dot = imagePath.lastIndexOf(QLatin1Char('.')); dot > 0) {
            const QImage image2x(QString(imagePath).insert(dot, QStringLiteral("@2x")));
            if (!image2x.isNull())
                pixmaps.addPixmap(glyph(image2x, color));
        }
    } else {
        for (const qreal scale : {1.0, 2.0}) {
            const QPixmap symbol = Symbols::pixmap(QStringLiteral("chevron.down.circle"), kIconSize, color, scale);
            pixmaps.addPixmap(glyph(symbol.toImage(), color));
        }
    }
    const QString name = themedIconName();
    QIcon icon = name.isEmpty() ? pixmaps : QIcon(new NamedIconEngine(pixmaps, name));
    icon.setIsMask(true);
    return icon;
}
