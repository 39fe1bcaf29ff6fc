#include "StatusItem.h"

#include "ui/Symbols.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

namespace {

constexpr int kIconSize = 18;

QPixmap tinted(const QImage &image, const QColor &color)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), color);
    painter.end();
    return QPixmap::fromImage(out);
}

} // namespace

StatusItem::StatusItem(QObject *parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_tray(std::make_unique<QSystemTrayIcon>())
{
    QAction *hint = m_menu->addAction(QStringLiteral("Hover the notch to open"));
    hint->setEnabled(false);
    m_menu->addSeparator();
    m_settings = m_menu->addAction(QStringLiteral("Settings\u2026"));
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(m_settings, &QAction::triggered, this, &StatusItem::openSettings);
    m_quit = m_menu->addAction(QStringLiteral("Quit Pellori"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_quit, &QAction::triggered, qApp, &QCoreApplication::quit);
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
    qApp->installEventFilter(this);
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
    if (watched == m_menu.get() && event->type() == QEvent::ApplicationPaletteChange)
        m_tray->setIcon(icon(glyphColor()));
    return QObject::eventFilter(watched, event);
}

QColor StatusItem::glyphColor() { return QApplication::palette().color(QPalette::Active, QPalette::WindowText); }

QIcon StatusItem::icon(const QColor &color, const QString &imagePath)
{
    QIcon icon;
    const QImage image(imagePath);
    if (!image.isNull()) {
        icon.addPixmap(tinted(image.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation), color));
        // A sharper copy for scaled screens, when there is one.
        if (const qsizetype dot = imagePath.lastIndexOf(QLatin1Char('.')); dot > 0) {
            const QImage image2x(QString(imagePath).insert(dot, QStringLiteral("@2x")));
            if (!image2x.isNull())
                icon.addPixmap(tinted(image2x, color));
        }
    } else {
        icon.addPixmap(Symbols::pixmap(QStringLiteral("chevron.down.circle"), kIconSize, color));
        icon.addPixmap(Symbols::pixmap(QStringLiteral("chevron.down.circle"), kIconSize, color, 2.0));
    }
    icon.setIsMask(true);
    return icon;
}
