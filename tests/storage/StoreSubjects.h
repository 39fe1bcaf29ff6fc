// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "clipboard/ClipboardStore.h"
#include "model/Preferences.h"
#include "shelf/FileShelfStore.h"
#include "support/FakePasteboard.h"
#include "support/ManualClock.h"
#include "tasks/TodoStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <memory>
#include <optional>

// The four files the program keeps, driven alike: open a store on its file, change it, and
// compare what it holds in memory with what its file holds.
class StoreSubject
{
public:
    virtual ~StoreSubject() = default;
    virtual QString fileName() const = 0;
    // Makes the store, which loads the file at `path` (empty: the store's default file).
    virtual void open(const QString &path) = 0;
    virtual void close() = 0;
    // The n-th change; each leaves the store different from before and saves.
    virtual void change(int n) = 0;
    // What the store holds, in the terms of decode().
    virtual QStringList memory() const = 0;
    // What a file holds; nothing when it is not a whole file of this kind.
    virtual std::optional<QStringList> decode(const QByteArray &bytes) const = 0;

    static QStringList names() { return {"todos.json", "shelf.json", "clipboard.json", "Pellori.json"}; }
    // `items` is a folder for the files that the shelf takes (they must exist).
    static std::unique_ptr<StoreSubject> make(const QString &fileName, const QString &items);
};

class TodoSubject : public StoreSubject
{
public:
    QString fileName() const override { return QStringLiteral("todos.json"); }
    void open(const QString &path) override { m_store = std::make_unique<TodoStore>(path); }
    void close() override { m_store.reset(); }
    void change(int n) override { m_store->add(QStringLiteral("\uFEFFtask %1").arg(n)); }
    QStringList memory() const override { return titles(m_store->todos()); }
    std::optional<QStringList> decode(const QByteArray &bytes) const override
    {
        const auto todos = TodoStore::decode(bytes);
        return todos ? std::optional(titles(*todos)) : std::nullopt;
    }

private:
    static QStringList titles(const QList<Todo> &todos)
    {
        QStringList l;
        for (const Todo &todo : todos)
            l << todo.title;
        return l;
    }
    std::unique_ptr<TodoStore> m_store;
};

class ShelfSubject : public StoreSubject
{
public:
    explicit ShelfSubject(const QString &items) : m_items(items) { QDir().mkpath(items); }
    QString fileName() const override { return QStringLiteral("shelf.json"); }
    void open(const QString &path) override { m_store = std::make_unique<FileShelfStore>(path); }
    void close() override { m_store.reset(); }
    void change(int n) override
    {
        const QString path = m_items + QStringLiteral("/\uFEFFitem %1").arg(n);
        QFile(path).open(QIODevice::WriteOnly);
        m_store->add({QUrl::fromLocalFile(path)});
    }
    QStringList memory() const override
    {
        QStringList l;
        for (const FileShelfStore::Item &item : m_store->items())
            l << FileShelfStore::storedPath(item.localPath());
        return l;
    }
    std::optional<QStringList> decode(const QByteArray &bytes) const override { return FileShelfStore::decode(bytes); }

private:
    QString m_items;
    std::unique_ptr<FileShelfStore> m_store;
};

class ClipboardSubject : public StoreSubject
{
public:
    QString fileName() const override { return QStringLiteral("clipboard.json"); }
    void open(const QString &path) override
    {
        m_store = std::make_unique<ClipboardStore>(m_pasteboard, m_clock, path);
        m_store->flush();
    }
    void close() override { m_store.reset(); }
    void change(int n) override
    {
        m_store->copy(ClipboardStore::Entry{QUuid::createUuid(), QStringLiteral("\uFEFFcopy %1").arg(n)});
        // The history saves on a thread of its own; the checks read the file next.
        m_store->flush();
    }
    QStringList memory() const override { return texts(m_store->entries()); }
    std::optional<QStringList> decode(const QByteArray &bytes) const override
    {
        const auto entries = ClipboardStore::decode(bytes);
        return entries ? std::optional(texts(*entries)) : std::nullopt;
    }

private:
    static QStringList texts(const QList<ClipboardStore::Entry> &entries)
    {
        QStringList l;
        for (const ClipboardStore::Entry &entry : entries)
            l << entry.text;
        return l;
    }
    FakePasteboard m_pasteboard;
    ManualClock m_clock;
    std::unique_ptr<ClipboardStore> m_store;
};

// The settings in the terms of the file: the three keys, lists sorted. The first change writes
// all three, so that a whole file always has them.
class PreferencesSubject : public StoreSubject
{
public:
    QString fileName() const override { return QStringLiteral("Pellori.json"); }
    void open(const QString &path) override
    {
        m_settings = path.isEmpty() ? Preferences::standardDefaults() : Preferences::openDefaults(path);
        m_preferences = std::make_unique<Preferences>(*m_settings);
    }
    void close() override
    {
        m_preferences.reset();
        m_settings.reset();
    }
    void change(int n) override
    {
        const QList<NotchComponent> all = Notch::allComponents();
        const NotchComponent component = all.at(n % all.size());
        m_preferences->setEnabledModules(m_preferences->enabledModules());
        m_preferences->setEnabled(component, !m_preferences->enabledComponents().contains(component));
        const QList<NotchModule> modules = m_preferences->configuredModules();
        m_preferences->setLastModule(modules.at(n % modules.size()));
    }
    QStringList memory() const override
    {
        return state(m_preferences->enabledModuleNames(), m_preferences->enabledComponentNames(),
                     m_preferences->lastModuleName());
    }
    std::optional<QStringList> decode(const QByteArray &bytes) const override
    {
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(bytes, &error).object();
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        const QJsonValue modules = object.value(QStringLiteral("enabledModules"));
        const QJsonValue components = object.value(QStringLiteral("enabledComponents"));
        const QJsonValue last = object.value(QStringLiteral("lastModule"));
        if (!modules.isArray() || !components.isArray() || !last.isString())
            return std::nullopt;
        return state(QVariant(modules.toVariant()).toStringList(), QVariant(components.toVariant()).toStringList(),
                     last.toString());
    }

private:
    static QStringList state(QStringList modules, QStringList components, const QString &last)
    {
        modules.sort();
        components.sort();
        return {modules.join(QLatin1Char(',')), components.join(QLatin1Char(',')), last};
    }
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<Preferences> m_preferences;
};

inline std::unique_ptr<StoreSubject> StoreSubject::make(const QString &fileName, const QString &items)
{
    if (fileName == QLatin1String("todos.json"))
        return std::make_unique<TodoSubject>();
    if (fileName == QLatin1String("shelf.json"))
        return std::make_unique<ShelfSubject>(items);
    if (fileName == QLatin1String("clipboard.json"))
        return std::make_unique<ClipboardSubject>();
    if (fileName == QLatin1String("Pellori.json"))
        return std::make_unique<PreferencesSubject>();
    return nullptr;
}
