// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Todo.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The user's to-do list, newest first, saved to todos.json after every change. It is also the
// list model the views scroll through, so a long list only builds the rows on screen.
class TodoStore : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(int count READ count NOTIFY todosChanged)

public:
    enum Role { TodoRole = Qt::UserRole + 1, TitleRole, IsDoneRole };

    // An empty path means the default file, todos.json in the data folder.
    explicit TodoStore(const QString &filePath = QString(), QObject *parent = nullptr);

    const QList<Todo> &todos() const { return m_todos; }
    // Every assignment notifies and saves, also one that leaves the list as it was.
    void setTodos(const QList<Todo> &todos);
    int count() const { return int(m_todos.size()); }
    QString filePath() const { return m_filePath; }

    Q_INVOKABLE void add(const QString &title);
    Q_INVOKABLE void toggle(const Todo &todo);
    Q_INVOKABLE void remove(const Todo &todo);

    // The file's text for a list, and the list from a file's bytes (nothing when unreadable).
    static QByteArray encode(const QList<Todo> &todos);
    static std::optional<QList<Todo>> decode(const QByteArray &bytes);
    // Trims the Unicode separators (category Z) and the line breaks U+000A to U+000D and U+0085.
    static QString trimmedTitle(const QString &title);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void todosChanged();

private:
    void changed();
    void save();

    QList<Todo> m_todos;
    QString m_filePath;
};
