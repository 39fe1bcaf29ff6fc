// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "HistoryWriter.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"

// The history of texts copied anywhere on the desktop, newest first, persisted in clipboard.json.
// It is also the list model the clipboard page shows.
class ClipboardStore : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(int count READ count NOTIFY entriesChanged)
public:
    struct Entry {
        QUuid id;
        QString text;
        // Texts compare under canonical equivalence.
        friend bool operator==(const Entry &a, const Entry &b);
    };

    enum Role { IdRole = Qt::UserRole + 1, TextRole, DisplayTextRole };

    static constexpr int limit = 20;
    // Longer texts (in UTF-8) are not recorded; the copy itself is left alone.
    static constexpr qsizetype maximumTextBytes = qsizetype{1024} * 1024;
    static const QStringList privateTypes;

    // An empty path means the default file in the per-user folder; no `write`, the atomic
    // write of the storage helper.
    ClipboardStore(Pasteboard &pasteboard, Clock &clock, const QString &filePath = QString(),
                   HistoryWriter::Write write = {}, QObject *parent = nullptr);
    ~ClipboardStore() override;

    // Looks at the pasteboard every `interval` seconds; does nothing while already polling. A
    // pasteboard that reports its changes is looked at only once, `interval` after a change.
    void start(double interval);
    // Invalidates the polling timer.
    void stop();
    bool isPolling() const { return m_polling; }
    // Whether a look at the pasteboard is scheduled now.
    bool isPollScheduled() const { return m_timer && m_timer->isActive(); }

    // Returns once the last change is on disk, or has failed to get there. Destroying the
    // store does the same, so quitting leaves the last state behind.
    void flush();

    // Puts the entry's text on the pasteboard and moves the entry to the front.
    void copy(const Entry &entry);
    Q_INVOKABLE void copy(const QString &id, const QString &text);

    QList<Entry> entries() const;
    int count() const { return int(m_rows.size()); }
    QString filePath() const { return m_filePath; }

    // The history in a file's bytes; nothing when the file is unreadable.
    static std::optional<QList<Entry>> decode(const QByteArray &bytes);

    // The row's one-line text: trimmed as the poll's white-space test trims, line feeds as
    // spaces, cut long before it could fill a row.
    static QString displayText(const QString &text);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // Every assignment of the list, also one that leaves it as it was; each is followed by a save.
    void entriesChanged();

private:
    struct Row {
        Entry entry;
        QString key;  // the text in NFC, for comparisons
    };

    void poll();
    // The pasteboard reported a change: look at it one interval from now.
    void changed();
    void received(quint64 serial, const Pasteboard::Content &content);
    void load();
    // Hands the list as it is now to the writer; one save per change of the history.
    void save();
    static QByteArray encode(const QList<Entry> &entries);
    void assigned();
    template<typename Pred> void removeWhere(Pred pred);
    void insertFront(Row row);

    Pasteboard &m_pasteboard;
    Clock &m_clock;
    QString m_filePath;
    qint64 m_changeCount = 0;
    // Reads are numbered; one that comes back after a newer one, or after a copy back, is stale.
    quint64 m_readSerial = 0;
    quint64 m_settledSerial = 0;
    QList<Row> m_rows;
    bool m_polling = false;
    double m_interval = 1.0;
    std::unique_ptr<ClockTimer> m_timer;
    std::unique_ptr<HistoryWriter> m_writer;
};
