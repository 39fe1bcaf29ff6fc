// SPDX-License-Identifier: GPL-3.0-or-later
#include "TodoStore.h"

#include "model/StoredText.h"
#include "model/Storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>


// Keeps the tasks in memory and mirrors them to one JSON file. Construction reads and decodes that
// file, and anything that does not decode is set aside before the list starts empty. Each edit
// changes the list inside the matching model signals or a reset, then goes through changed(),
// which notifies and writes the whole list. encode() and decode() are a pair: the constructor
// compares encoded text with the file's bytes, so a change in the output format rewrites existing
// files at the next start.
TodoStore::TodoStore(const QString &filePath, QObject *parent)
    : QAbstractListModel(parent)
    , m_filePath(filePath.isEmpty() ? Storage::url(QStringLiteral("todos.json")).toLocalFile() : filePath)
{
    const Storage::Loaded file = Storage::load(m_filePath);
    std::optional<QList<Todo>> loaded = file.found == Storage::Loaded::Found::file ? decode(file.bytes) : std::nullopt;
    // The save below replaces the file with an empty list; keep what could not be read.
    if (file.found != Storage::Loaded::Found::nothing && !loaded)
        Storage::setAside(m_filePath);
    m_todos = loaded.value_or(QList<Todo>());
    // A file that holds the list as it would be written stays: a synced rewrite of the same bytes
    // would hold up every start by milliseconds.
    if (!loaded || encode(m_todos) != file.bytes)
        save();
}

void TodoStore::setTodos(const QList<Todo> &todos)
{
    // A reset makes attached views drop their delegates, so single edits use the narrower row
    // signals instead.
    beginResetModel();
    m_todos = todos;
    endResetModel();
    changed();
}

void TodoStore::add(const QString &title)
{
    const QString trimmed = trimmedTitle(title);
    if (trimmed.isEmpty())
        return;
    // Row 0 is announced before the list changes, as QAbstractItemModel requires; the prepend must
    // put the task at exactly that row.
    beginInsertRows(QModelIndex(), 0, 0);
    m_todos.prepend(Todo{QUuid::createUuid(), trimmed, false});
    endInsertRows();
    changed();
}

void TodoStore::toggle(const Todo &todo)
{
    for (qsizetype i = 0; i < m_todos.size(); ++i) {
        if (m_todos.at(i).id == todo.id) {
            // Flips the stored flag, not the one in the argument, which is a copy and may be out
            // of date.
            m_todos[i].isDone = !m_todos.at(i).isDone;
            const QModelIndex at = index(int(i));
            emit dataChanged(at, at);
            changed();
            return;
        }
    }
}

void TodoStore::remove(const Todo &todo)
{
    // From the back, one run of neighbours at a time, so the rows left keep their delegates.
    for (qsizetype last = m_todos.size() - 1; last >= 0; --last) {
        if (m_todos.at(last).id != todo.id)
            continue;
        // Widens the run towards the front. With ids A B B C B, removing B takes row 4 first, then
        // rows 1 to 2 in one step.
        qsizetype first = last;
        while (first > 0 && m_todos.at(first - 1).id == todo.id)
            --first;
        beginRemoveRows(QModelIndex(), int(first), int(last));
        m_todos.remove(first, last - first + 1);
        endRemoveRows();
        // Rows behind the run were already checked, so the loop goes on just before it.
        last = first;
    }
    changed();
}

void TodoStore::changed()
{
    emit todosChanged();
    save();
}

void TodoStore::save()
{
    // A failed write leaves the list in memory as the truth; the next change writes it all again.
    Storage::writeAtomically(m_filePath, encode(m_todos));
}

QByteArray TodoStore::encode(const QList<Todo> &todos)
{
    // Without this case an empty list would come out as two lines, a bracket on each.
    if (todos.isEmpty())
        return QByteArrayLiteral("[]\n");
    QByteArray out;
    // Only an estimate to save reallocations; longer titles still fit because the array grows.
    out.reserve(todos.size() * 120);
    out += "[\n";
    for (qsizetype i = 0; i < todos.size(); ++i) {
        const Todo &todo = todos.at(i);
        out += "  {\n    \"id\" : \"";
        out += StoredText::idText(todo.id).toLatin1();
        out += "\",\n    \"title\" : ";
        StoredText::appendJsonString(out, todo.title);
        out += ",\n    \"isDone\" : ";
        out += todo.isDone ? "true" : "false";
        // The last entry gets no comma, since JSON does not allow a trailing one.
        out += i + 1 < todos.size() ? "\n  },\n" : "\n  }\n";
    }
    out += "]\n";
    return out;
}

std::optional<QList<Todo>> TodoStore::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    QList<Todo> todos;
    todos.reserve(array.size());
    for (const QJsonValue value : array) {
        // One bad entry rejects the whole list, so the constructor sets the file aside instead of
        // saving a shortened list over it.
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        const QJsonValue id = object.value(QLatin1String("id"));
        const QJsonValue title = object.value(QLatin1String("title"));
        const QJsonValue isDone = object.value(QLatin1String("isDone"));
        if (!id.isString() || !title.isString() || !isDone.isBool())
            return std::nullopt;
        const std::optional<QUuid> uuid = StoredText::parseId(id.toString());
        if (!uuid)
            return std::nullopt;
        todos.append(Todo{*uuid, title.toString(), isDone.toBool()});
    }
    return todos;
}

QString TodoStore::trimmedTitle(const QString &title) { return StoredText::trimmed(title).toString(); }

int TodoStore::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_todos.size());
}

QVariant TodoStore::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_todos.size())
        return {};
    const Todo &todo = m_todos.at(index.row());
    switch (role) {
    case TodoRole: return QVariant::fromValue(todo);
    case TitleRole:
    case Qt::DisplayRole: return todo.title;
    case IsDoneRole: return todo.isDone;
    default: return {};
    }
}

QHash<int, QByteArray> TodoStore::roleNames() const
{
    // Replaces the base class's names, so QML delegates can use just these three; DisplayRole
    // still works through data().
    return {{TodoRole, "todo"}, {TitleRole, "title"}, {IsDoneRole, "isDone"}};
}
