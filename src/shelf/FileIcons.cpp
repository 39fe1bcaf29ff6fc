// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileIcons.h"

#include <QIcon>
#include <QMimeDatabase>
#include <QQmlEngine>
#include <QStandardPaths>

namespace {
// Serves file type icons to QML as pixmaps. source() only builds an image URL with the MIME type
// in it; when a view loads that URL, the engine passes the part after the provider's name to
// requestPixmap(), which looks the icon up in the theme and fits it to the wanted size.
// Constructing a FileIcons registers the provider, whose own constructor first sees to a usable
// theme.
const QString providerId = QStringLiteral("fileicon");
constexpr int defaultSize = 28;
}

FileIconImageProvider::FileIconImageProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap)
{
    ensureTheme();
}

void FileIconImageProvider::ensureTheme()
{
    const QString probe = QStringLiteral("text-x-generic");
    if (!QIcon::fromTheme(probe).isNull())
        return;
    // Without a desktop's platform theme Qt looks for themes in its resources only.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList shared = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                         QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    for (const QString &dir : shared) {
        if (!paths.contains(dir))
            paths.append(dir);
    }
    QIcon::setThemeSearchPaths(paths);
    // The longer search path alone may be enough, so the theme name changes only if the probe
    // still fails.
    if (QIcon::fromTheme(probe).isNull())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QIcon FileIconImageProvider::icon(const QString &mimeType)
{
    const QMimeDatabase db;
    QMimeType type = db.mimeTypeForName(mimeType);
    if (!type.isValid())
        type = db.mimeTypeForName(QStringLiteral("application/octet-stream"));
    const bool isFolder = type.inherits(QStringLiteral("inode/directory"));
    const QString plain = isFolder ? QStringLiteral("folder") : QStringLiteral("text-x-generic");
    // The fallbacks are arguments, so all three lookups run even when the first name is found.
    return QIcon::fromTheme(type.iconName(),
                            QIcon::fromTheme(type.genericIconName(), QIcon::fromTheme(plain)));
}

QPixmap FileIconImageProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QSize wanted = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize
                                                                              : QSize(defaultSize, defaultSize);
    QPixmap pixmap = icon(id).pixmap(wanted);
    // An icon may give a smaller pixmap than asked for: 16x16 is enlarged to a wanted 28x28, while
    // one that is not square stays short on one side.
    if (!pixmap.isNull() && pixmap.size() != wanted)
        pixmap = pixmap.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = pixmap.size();
    return pixmap;
}

FileIcons::FileIcons(QQmlEngine *engine) : QObject(nullptr)
{
    // The engine owns the provider, and a second FileIcons in the same engine keeps the one
    // already there.
    if (engine && !engine->imageProvider(providerId))
        engine->addImageProvider(providerId, new FileIconImageProvider);
}

FileIcons *FileIcons::create(QQmlEngine *engine, QJSEngine *)
{
    return new FileIcons(engine);
}

QUrl FileIcons::source(const QString &mimeType) const
{
    return QUrl(QStringLiteral("image://") + providerId + QLatin1Char('/') + mimeType);
}
