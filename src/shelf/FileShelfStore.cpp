#include "FileShelfStore.h"

#include "model/Storage.h"
#include "model/StoredText.h"
#include "platform/SharingService.h"
#include "platform/Workspace.h"
#include "shelf/DropSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QPointer>
#include <QSet>

FileShelfStore::FileShelfStore(const QString &filePath, Workspace *workspace, SharingService *sharing,
                               QObject *parent)
    : QAbstractListModel(parent)
    , m_filePath(filePath.isEmpty() ? Storage::url(QStringLiteral("shelf.json")).toLocalFile() : filePath)
    , m_workspace(workspace)
    , m_sharing(sharing)
{
    m_items = load();
}

QUrl FileShelfStore::shelfURL(const QUrl &url)
{
    if (!url.isValid() || !url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    if (!QDir::isAbsolutePath(path))
        return {};
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    QString clean = QDir::cleanPath(path);
    if (info.isDir() && !clean.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    return QUrl::fromLocalFile(clean);
}

QString FileShelfStore::storedPath(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool FileShelfStore::hasFileURLs(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            return true;
    }
    return false;
}

std::optional<QStringList> FileShelfStore::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    QStringList paths;
    paths.reserve(array.size());
    for (const QJsonValue &value : array) {
        if (!value.isString())
            return std::nullopt;
        paths.append(value.toString());
    }
    return paths;
}

QByteArray FileShelfStore::encode(const QStringList &paths)
{
    QByteArray out = "[";
    for (const QString &path : paths) {
        if (out.size() > 1)
            out += ',';
        StoredText::appendJsonString(out, path);
    }
    out += ']';
    return out;
}

QList<FileShelfStore::Item> FileShelfStore::load()
{
    const Storage::Loaded file = Storage::load(m_filePath);
    if (file.found == Storage::Loaded::Found::nothing)
        return {};
    const std::optional<QStringList> paths =
        file.found == Storage::Loaded::Found::file ? decode(file.bytes) : std::nullopt;
    if (!paths) {
        m_mustSetAside = true;
        return {};
    }
    QList<Item> items;
    for (const QString &path : *paths) {
        // A stored path that is gone is dropped here and stays in the file until the next save.
        const QUrl url = shelfURL(QUrl::fromLocalFile(path));
        if (!url.isEmpty())
            items.append(Item{QUuid::createUuid(), url});
    }
    return items;
}

void FileShelfStore::save()
{
    QStringList paths;
    paths.reserve(m_items.size());
    for (const Item &item : m_items)
        paths.append(storedPath(item.url));
    if (m_mustSetAside) {
        // Never write over a file we could not read: it may hold a shelf worth keeping.
        if (Storage::setAside(m_filePath).isEmpty() && QFileInfo::exists(m_filePath))
            return;
        m_mustSetAside = false;
    }
    Storage::writeAtomically(m_filePath, encode(paths));
}

void FileShelfStore::add(const QList<QUrl> &urls)
{
    QSet<QUrl> seen;
    for (const Item &item : m_items)
        seen.insert(item.url);
    QList<Item> fresh;
    for (const QUrl &given : urls) {
        const QUrl url = shelfURL(given);
        // Also drops a second copy within one drop: two chips for one file help nobody.
        if (url.isEmpty() || seen.contains(url))
            continue;
        seen.insert(url);
        fresh.append(Item{QUuid::createUuid(), url});
    }
    if (fresh.isEmpty())
        return;
    beginInsertRows(QModelIndex(), 0, int(fresh.size()) - 1);
    m_items = fresh + m_items;
    endInsertRows();
    emit itemsChanged();
    save();
}

void FileShelfStore::remove(const Item &item)
{
    for (int row = int(m_items.size()) - 1; row >= 0; --row) {
        if (m_items.at(row).id != item.id)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_items.removeAt(row);
        endRemoveRows();
    }
    emit itemsChanged();
    save();
}

void FileShelfStore::remove(const QString &id)
{
    remove(Item{QUuid::fromString(id), {}});
}

int FileShelfStore::indexOf(const QString &id) const
{
    const QUuid uuid = QUuid::fromString(id);
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id == uuid)
            return i;
    }
    return -1;
}

void FileShelfStore::reveal(const QString &id) const
{
    const int row = indexOf(id);
    if (row >= 0 && m_workspace)
        m_workspace->activateFileViewerSelecting(m_items.at(row).url);
}

void FileShelfStore::sendByAirDrop(const QList<QUrl> &dropped)
{
    if (!m_sharing)
        return;
    DropSupport::loadURLs(dropped, [self = QPointer<FileShelfStore>(this)](const QList<QUrl> &urls) {
        // Only files go out: the zone takes file drags, and a link beside them is no file.
        QList<QUrl> files;
        for (const QUrl &url : urls) {
            if (url.isLocalFile())
                files << url;
        }
        if (self && self->m_sharing && !files.isEmpty())
            self->m_sharing->perform(files);
    });
}

void FileShelfStore::sendShelfByAirDrop() const
{
    if (!m_sharing || m_items.isEmpty())
        return;
    QList<QUrl> urls;
    urls.reserve(m_items.size());
    for (const Item &item : m_items)
        urls << item.url;
    m_sharing->perform(urls);
}

int FileShelfStore::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant FileShelfStore::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const Item &item = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return item.id.toString(QUuid::WithoutBraces).toUpper();
    case UrlRole:
        return item.url;
    case PathRole:
        return storedPath(item.url);
    case Qt::DisplayRole:
    case NameRole: {
        const QString path = storedPath(item.url);
        const QString name = QFileInfo(path).fileName();
        return name.isEmpty() ? path : name;
    }
    case MimeTypeRole:
        return QMimeDatabase().mimeTypeForFile(storedPath(item.url)).name();
    case UriListRole:
        // What a drag of the chip carries: one encoded URL, as text/uri-list wants it.
        return QString::fromLatin1(item.url.toEncoded() + "\r\n");
    default:
        return {};
    }
}

QHash<int, QByteArray> FileShelfStore::roleNames() const
{
    return {{IdRole, "itemId"}, {UrlRole, "url"}, {PathRole, "path"}, {NameRole, "name"}, {MimeTypeRole, "mimeType"}, {UriListRole, "uriList"}};
}
