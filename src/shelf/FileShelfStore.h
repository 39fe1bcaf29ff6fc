// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

class SharingService;
class Workspace;

// The shelf of files dropped on the notch: references only (files are never copied, moved or
// deleted), most recent batch first, persisted in shelf.json as a list of paths. It is also the
// list model the shelf page draws its chips from.
class FileShelfStore : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)

public:
    // One file on the shelf. It keeps the URL's local path rather than a QUrl, which costs twice
    // the memory: a long shelf holds one for every file all day.
    class Item
    {
    public:
        Item() = default;
        Item(const QUuid &id, const QUrl &url) : id(id), m_path(url.toLocalFile()) {}

        QUuid id;
        // A local file URL; a folder's ends in a slash.
        QUrl url() const { return QUrl::fromLocalFile(m_path); }
        // The URL's local path (a folder's ends in a slash).
        const QString &localPath() const { return m_path; }
        bool operator==(const Item &other) const { return id == other.id && m_path == other.m_path; }

    private:
        friend class FileShelfStore;
        struct FromPath {};
        Item(const QUuid &id, QString path, FromPath) : id(id), m_path(std::move(path)) {}
        QString m_path;
    };

    enum Role { IdRole = Qt::UserRole + 1, UrlRole, PathRole, NameRole, MimeTypeRole, UriListRole };

    // filePath empty: shelf.json in the per-user data folder. The workspace reveals files in the
    // file viewer, the sharing service sends them to other devices; without them, revealing and
    // sending do nothing.
    explicit FileShelfStore(const QString &filePath = QString(), Workspace *workspace = nullptr,
                            SharingService *sharing = nullptr, QObject *parent = nullptr);
    ~FileShelfStore() override;

    const QList<Item> &items() const
    {
        settle();
        return m_items;
    }
    int count() const { return int(items().size()); }
    QString filePath() const { return m_filePath; }

    // Puts the files that exist and are not on the shelf yet at the front, in the given order,
    // and saves; writes nothing when none is new.
    Q_INVOKABLE void add(const QList<QUrl> &urls);
    void remove(const Item &item);
    Q_INVOKABLE void remove(const QString &id);
    // Shows the item in the desktop's file viewer.
    Q_INVOKABLE void reveal(const QString &id) const;
    // The AirDrop zone's two ways of sending: the files of a drop on it (the shelf is left as it
    // is), and everything on the shelf in shelf order. Nothing is sent when there is nothing.
    Q_INVOKABLE void sendByAirDrop(const QList<QUrl> &dropped);
    Q_INVOKABLE void sendShelfByAirDrop() const;

    // The file URL of an existing local file or folder, in the form the shelf keeps it; empty
    // for anything else (other schemes, relative or missing paths).
    static QUrl shelfURL(const QUrl &url);
    // The path written to the file: no scheme, no escapes, no trailing slash.
    static QString storedPath(const QUrl &url);
    static QString storedPath(QString localPath);
    // The stored paths in a file's bytes (nothing when it is unreadable), and the file's text.
    static std::optional<QStringList> decode(const QByteArray &bytes);
    static QByteArray encode(const QStringList &paths);
    // Whether a drag carries anything the shelf could take: at least one local file URL.
    Q_INVOKABLE static bool hasFileURLs(const QList<QUrl> &urls);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void itemsChanged();

private:
    struct Loaded {
        QList<Item> items;
        // The file was there but could not be read.
        bool mustSetAside = false;
    };
    struct PendingLoad;
    static Loaded load(const QString &filePath);
    // Waits for the load and takes its result, once. Everything that reads or changes the list
    // calls it first, so nothing ever sees the shelf before its load has ended.
    void settle() const;
    void loadEnded();
    void save();
    int indexOf(const QString &id) const;

    // The load runs on a thread of its own while the program starts, so that a long shelf does
    // not hold back the first frame: its stat of every stored path is most of it.
    mutable std::unique_ptr<PendingLoad> m_pending;
    mutable QList<Item> m_items;
    QString m_filePath;
    Workspace *m_workspace = nullptr;
    SharingService *m_sharing = nullptr;
    // The file was there but could not be read; it is moved aside before it is replaced.
    mutable bool m_mustSetAside = false;
};
