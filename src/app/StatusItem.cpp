#include "StatusItem.h"

#include "settings/SettingsSymbol.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

constexpr int kIconSize = 18;
// The glyph's one colour: light, for the dark panels most trays sit on.
const QColor kGlyphColor(0xdc, 0xdc, 0xdc);

} // namespace

StatusItem::StatusItem(QObject *parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_tray(std::make_unique<QSystemTrayIcon>())
{
    QAction *hint = m_menu->addAction(QStringLiteral("Hover the notch to open"));
    hint->setEnabled(false);
    m_menu->addSeparator();
    QAction *settings = m_menu->addAction(QStringLiteral("Settings\u2026"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, &StatusItem::openSettings);
    QAction *quit = m_menu->addAction(QStringLiteral("Quit Pellori"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);

    m_tray->setIcon(icon());
    m_tray->setToolTip(QStringLiteral("Pellori"));
    m_tray->setContextMenu(m_menu.get());
    m_tray->show();
}

StatusItem::~StatusItem() = default;

QIcon StatusItem::icon(const QString &imagePath)
{
    QIcon icon;
    const QImage image(imagePath);
    if (!image.isNull()) {
        icon.addPixmap(QPixmap::fromImage(image.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation)));
        // A sharper copy for scaled screens, when there is one.
        if (const qsizetype dot = imagePath.lastIndexOf(QLatin1Char('.')); dot > 0) {
            const QImage image2x(QString(imagePath).insert(dot, QStringLiteral("@2x")));
            if (!image2x.isNull())
                icon.addPixmap(QPixmap::fromImage(image2x));
        }
    } else {
        icon.addPixmap(SettingsSymbol::pixmap(QStringLiteral("chevron.down.circle"), kIconSize, kGlyphColor));
        icon.addPixmap(SettingsSymbol::pixmap(QStringLiteral("chevron.down.circle"), kIconSize, kGlyphColor, 2.0));
    }
    icon.setIsMask(true);
    return icon;
}
