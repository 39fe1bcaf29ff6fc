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
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

struct FileShelfStore::PendingLoad {
    std::thread thread;
    // Written by the thread; read here only once it has been joined.
    Loaded result;
};

FileShelfStore::FileShelfStore(const QString &filePath, Workspace *workspace, SharingService *sharing,
                               QObject *parent)
    : QAbstractListModel(parent)
    , m_filePath(filePath.isEmpty() ? Storage::url(QStringLiteral("shelf.json")).toLocalFile() : filePath)
    , m_workspace(workspace)
    , m_sharing(sharing)
{
    m_pending = std::make_unique<PendingLoad>();
    try {
        m_pending->thread = std::thread([pending = m_pending.get(), path = m_filePath, self = this] {
            pending->result = load(path);
            QMetaObject::invokeMethod(self, &FileShelfStore::loadEnded, Qt::QueuedConnection);
        });
    } catch (const std::system_error &) {
        // No thread to be had: load here, as a slower start is better than an empty shelf.
        m_pending->result = load(m_filePath);
        QMetaObject::invokeMethod(this, &FileShelfStore::loadEnded, Qt::QueuedConnection);
    }
}

// Takes the result as soon as the event loop turns, so the thread does not outlive its work. The
// line comes from the event loop also when a caller took the result before: it never comes
// between the start's own lines.
void FileShelfStore::loadEnded()
{
    settle();
    if (qEnvironmentVariableIsSet("PELLORI_DEBUG"))
        qDebug("shelf loaded items=%d", int(m_items.size()));
}

FileShelfStore::~FileShelfStore() { settle(); }

void FileShelfStore::settle() const
{
    if (!m_pending)
        return;
    if (m_pending->thread.joinable())
        m_pending->thread.join();
    m_items = std::move(m_pending->result.items);
    m_mustSetAside = m_pending->result.mustSetAside;
    m_pending.reset();
}

namespace {
// Random (version 4) ids, `count` of them. Shelf ids live for one run and name chips in the views
// only, so the seeded global generator serves; QUuid::createUuid asks the system's generator
// each time, which costs most of a long shelf's load.
std::vector<QUuid> newItemIds(qsizetype count)
{
    std::vector<quint64> bits(size_t(count) * 2);
    QRandomGenerator::global()->fillRange(bits.data(), qsizetype(bits.size()));
    std::vector<QUuid> ids;
    ids.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        uchar bytes[16];
        std::memcpy(bytes, &bits[size_t(i) * 2], sizeof bytes);
        bytes[6] = uchar((bytes[6] & 0x0f) | 0x40);
        bytes[8] = uchar((bytes[8] & 0x3f) | 0x80);
        ids.push_back(QUuid::fromRfc4122(QByteArrayView(bytes, sizeof bytes)));
    }
    return ids;
}

QUuid newItemId() { return newItemIds(1).front(); }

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

// The path the shelf keeps for each stored path, null for one that is gone. A long shelf is
// checked on a few threads, as its stats are most of the load; each writes its own part only.
std::vector<QString> shelfPathsFor(const QStringList &paths)
{
    std::vector<QString> kept(size_t(paths.size()));
    const auto check = [&paths, &kept](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const Kind kind = kindOf(paths.at(i));
            if (kind != Kind::missing)
                kept[size_t(i)] = shelfPathFor(paths.at(i), kind);
        }
    };
    constexpr qsizetype pathsPerThread = 4096;
    const qsizetype threads = std::min<qsizetype>({paths.size() / pathsPerThread,
                                                   qsizetype(std::thread::hardware_concurrency()), 8});
    if (threads < 2) {
        check(0, paths.size());
        return kept;
    }
    std::vector<std::thread> workers;
    const qsizetype share = (paths.size() + threads - 1) / threads;
    for (qsizetype from = share; from < paths.size(); from += share) {
        const qsizetype to = std::min(from + share, paths.size());
        try {
            workers.emplace_back(check, from, to);
        } catch (const std::system_error &) {
            check(from, to); // no thread to be had: this one does that part too
        }
    }
    check(0, share);
    for (std::thread &worker : workers)
        worker.join();
    return kept;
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

namespace {
// The whole text through Qt's JSON parser: the one that says what a shelf file holds.
std::optional<QStringList> decodeJson(const QByteArray &bytes)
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

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The shelf file as the store writes it, an array of strings, read without building a JSON
// document: a long shelf is mostly plain ASCII paths, and the document with a string made from
// each of its values costs three times the reading. Strings with anything else in them (escapes,
// other UTF-8, control characters) go through Qt's parser all together, in one array, so they
// mean what they always meant. Nothing when the text is anything else: the caller asks Qt then.
std::optional<QStringList> decodePlain(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    const auto skipSpace = [&p, end] {
        while (p < end && isJsonSpace(*p))
            ++p;
    };
    skipSpace();
    if (p == end || *p != '[')
        return std::nullopt;
    ++p;
    skipSpace();
    QStringList paths;
    QByteArray others = "[";
    std::vector<qsizetype> otherAt;
    if (p < end && *p == ']') {
        ++p;
    } else {
        for (;;) {
            if (p == end || *p != '"')
                return std::nullopt;
            const char *const open = p++;
            bool plain = true;
            while (p < end && *p != '"') {
                const uchar c = uchar(*p);
                if (c == '\\') {
                    plain = false;
                    ++p; // the escaped character, also a quote
                } else if (c < 0x20 || c > 0x7e) {
                    plain = false;
                }
                if (p < end)
                    ++p;
            }
            if (p == end)
                return std::nullopt;
            ++p; // the closing quote
            if (plain) {
                paths.append(QString::fromLatin1(open + 1, p - open - 2));
            } else {
                if (!otherAt.empty())
                    others += ',';
                others.append(open, p - open);
                otherAt.push_back(paths.size());
                paths.append(QString());
            }
            skipSpace();
            if (p < end && *p == ',') {
                ++p;
                skipSpace();
                continue;
            }
            if (p < end && *p == ']') {
                ++p;
                break;
            }
            return std::nullopt;
        }
    }
    skipSpace();
    if (p != end)
        return std::nullopt;
    if (!otherAt.empty()) {
        others += ']';
        const std::optional<QStringList> decoded = decodeJson(others);
        if (!decoded || size_t(decoded->size()) != otherAt.size())
            return std::nullopt;
        for (size_t i = 0; i < otherAt.size(); ++i)
            paths[otherAt[i]] = decoded->at(qsizetype(i));
    }
    return paths;
}
} // namespace

std::optional<QStringList> FileShelfStore::decode(const QByteArray &bytes)
{
    if (std::optional<QStringList> paths = decodePlain(bytes))
        return paths;
    return decodeJson(bytes);
}

QByteArray FileShelfStore::encode(const QStringList &paths)
{
    QByteArray out = "[";
    for (const QString &path : paths) {
        // Anything beyond the opening bracket means an entry came before, so a comma is due; an
        // empty list gives "[]".
        if (out.size() > 1)
            out += ',';
        StoredText::appendJsonString(out, path);
    }
    out += ']';
    return out;
}

// Runs on the load's own thread: it touches nothing of the store's.
FileShelfStore::Loaded FileShelfStore::load(const QString &filePath)
{
    const Storage::Loaded file = Storage::load(filePath);
    if (file.found == Storage::Loaded::Found::nothing)
        return {};
    const std::optional<QStringList> paths =
        file.found == Storage::Loaded::Found::file ? decode(file.bytes) : std::nullopt;
    if (!paths)
        return {{}, true};
    // A stored path that is gone is dropped here and stays in the file until the next save.
    std::vector<QString> kept = shelfPathsFor(*paths);
    const std::vector<QUuid> ids = newItemIds(paths->size());
    QList<Item> items;
    items.reserve(paths->size());
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!kept[i].isNull())
            items.append(Item(ids[i], std::move(kept[i]), Item::FromPath{}));
    }
    return {std::move(items), false};
}

void FileShelfStore::save()
{
    settle();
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
    settle();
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
    settle();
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
    settle();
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
    if (!m_sharing || items().isEmpty())
        return;
    QList<QUrl> urls;
    urls.reserve(m_items.size());
    for (const Item &item : m_items)
        urls << item.url();
    m_sharing->perform(urls);
}

int FileShelfStore::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant FileShelfStore::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= items().size())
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
