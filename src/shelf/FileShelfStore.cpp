// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileShelfStore.h"

#include "model/Storage.h"
#include "model/StoredText.h"
#include "platform/SharingService.h"
#include "platform/Workspace.h"
#include "shelf/DropSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <sys/stat.h>
#include <thread>
#include <vector>

FileShelfStore::FileShelfStore(const QString &filePath, Workspace *workspace, SharingService *sharing,
                               QObject *parent)
    : QAbstractListModel(parent)
    , m_filePath(filePath.isEmpty() ? Storage::url(QStringLiteral("shelf.json")).toLocalFile() : filePath)
    , m_workspace(workspace)
    , m_sharing(sharing)
{
    m_items = load();
}

namespace {
// A random (version 4) id. Shelf ids live for one run and name chips in the views only, so the
// seeded global generator serves; QUuid::createUuid asks the system's generator each time,
// which costs most of a long shelf's start.
QUuid newItemId()
{
    quint64 bits[2];
    QRandomGenerator::global()->fillRange(bits);
    QByteArray bytes(reinterpret_cast<const char *>(bits), sizeof bits);
    bytes[6] = char((bytes[6] & 0x0f) | 0x40);
    bytes[8] = char((bytes[8] & 0x3f) | 0x80);
    return QUuid::fromRfc4122(bytes);
}

enum class Kind : char { missing, file, folder };

// One stat per path: a long shelf is checked path by path at every start, and QFileInfo asks
// the file system four times for what one call answers.
Kind kindOf(const QString &path)
{
    struct stat status;
    if (!path.startsWith(QLatin1Char('/')) || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return Kind::missing;
    return S_ISDIR(status.st_mode) ? Kind::folder : Kind::file;
}

// The local path the shelf keeps for an existing file or folder: clean, a folder's with a slash.
QString shelfPathFor(const QString &path, Kind kind)
{
    QString clean = QDir::cleanPath(path);
    if (clean == path)
        clean = path; // shares the stored string instead of keeping a second copy
    if (kind == Kind::folder && !clean.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    return clean;
}

// What each stored path is now. A long shelf is checked on a few threads: the stats are most of
// its start, which waits for them. The threads only read; every string is made on this one.
std::vector<Kind> kindsOf(const QStringList &paths)
{
    std::vector<Kind> kinds(size_t(paths.size()), Kind::missing);
    const auto check = [&paths, &kinds](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            kinds[size_t(i)] = kindOf(paths.at(i));
    };
    constexpr qsizetype pathsPerThread = 4096;
    const qsizetype threads = std::min<qsizetype>({paths.size() / pathsPerThread,
                                                   qsizetype(std::thread::hardware_concurrency()), 8});
    if (threads < 2) {
        check(0, paths.size());
        return kinds;
    }
    std::vector<std::thread> workers;
    const qsizetype share = (paths.size() + threads - 1) / threads;
    for (qsizetype from = share; from < paths.size(); from += share)
        workers.emplace_back(check, from, std::min(from + share, paths.size()));
    check(0, share);
    for (std::thread &worker : workers)
        worker.join();
    return kinds;
}
}

QUrl FileShelfStore::shelfURL(const QUrl &url)
{
    if (!url.isValid() || !url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    const Kind kind = kindOf(path);
    return kind == Kind::missing ? QUrl() : QUrl::fromLocalFile(shelfPathFor(path, kind));
}

QString FileShelfStore::storedPath(const QUrl &url)
{
    return storedPath(url.toLocalFile());
}

QString FileShelfStore::storedPath(QString path)
{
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
    for (const QJsonValue value : array) {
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
    items.reserve(paths->size());
    // A stored path that is gone is dropped here and stays in the file until the next save.
    const std::vector<Kind> kinds = kindsOf(*paths);
    for (qsizetype i = 0; i < paths->size(); ++i) {
        if (kinds[size_t(i)] != Kind::missing)
            items.append(Item(newItemId(), shelfPathFor(paths->at(i), kinds[size_t(i)]), Item::FromPath{}));
    }
    return items;
}

void FileShelfStore::save()
{
    QStringList paths;
    paths.reserve(m_items.size());
    for (const Item &item : m_items)
        paths.append(storedPath(item.localPath()));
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
    QSet<QString> seen;
    seen.reserve(m_items.size());
    for (const Item &item : m_items)
        seen.insert(item.localPath());
    QList<Item> fresh;
    for (const QUrl &given : urls) {
        const QUrl url = shelfURL(given);
        const QString path = url.toLocalFile();
        // Also drops a second copy within one drop: two chips for one file help nobody.
        if (url.isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);
        fresh.append(Item(newItemId(), path, Item::FromPath{}));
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
    remove(Item(QUuid::fromString(id), QUrl()));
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
        m_workspace->activateFileViewerSelecting(m_items.at(row).url());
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
        urls << item.url();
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
        return item.url();
    case PathRole:
        return storedPath(item.localPath());
    case Qt::DisplayRole:
    case NameRole: {
        const QString path = storedPath(item.localPath());
        const QString name = QFileInfo(path).fileName();
        return name.isEmpty() ? path : name;
    }
    case MimeTypeRole:
        return QMimeDatabase().mimeTypeForFile(storedPath(item.localPath())).name();
    case UriListRole:
        // What a drag of the chip carries: one encoded URL, as text/uri-list wants it.
        return QString::fromLatin1(item.url().toEncoded() + "\r\n");
    default:
        return {};
    }
}

QHash<int, QByteArray> FileShelfStore::roleNames() const
{
    return {{IdRole, "itemId"}, {UrlRole, "url"}, {PathRole, "path"}, {NameRole, "name"}, {MimeTypeRole, "mimeType"}, {UriListRole, "uriList"}};
}
