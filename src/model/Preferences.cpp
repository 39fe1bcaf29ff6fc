// SPDX-License-Identifier: GPL-3.0-or-later
#include "Preferences.h"

#include "StoredText.h"
#include "model/Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

const QString kEnabledModules = QStringLiteral("enabledModules");
const QString kEnabledComponents = QStringLiteral("enabledComponents");
const QString kLastModule = QStringLiteral("lastModule");

// A stored list counts only when it is an array of strings; anything else is absent.
std::optional<QStringList> readStringArray(const QSettings &defaults, const QString &key)
{
    const QVariant value = defaults.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList strings;
    for (const QVariant &element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        strings << element.toString();
    }
    return strings;
}

// A settings file's keys; nothing when it is not a JSON object. Blank counts as empty.
std::optional<QSettings::SettingsMap> decodeSettings(const QByteArray &bytes)
{
    QSettings::SettingsMap map;
    if (bytes.trimmed().isEmpty())
        return map;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return map;
}

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    std::optional<QSettings::SettingsMap> read = decodeSettings(device.readAll());
    if (!read) {
        // Spoilt while we ran: move it aside so the next write cannot replace it.
        if (auto *file = qobject_cast<QFile *>(&device))
            Storage::setAside(file->fileName());
        return true;
    }
    map = std::move(*read);
    return true;
}

// Whether the last sync in the JSON format reached the file; QSettings reports every one of
// them as failed (see writeJson).
bool lastSyncWritten = false;

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    const QByteArray bytes = StoredText::toJson(QJsonDocument(object), QJsonDocument::Indented);
    auto *file = qobject_cast<QSaveFile *>(&device);
    if (!file)
        return device.write(bytes) == bytes.size();
    // QSaveFile follows a symlink in the file's place, makes its copy at the umask's mode and, on
    // a full disk, still renames a short copy into place. So the file is written here and QSettings'
    // own copy is dropped; reporting failure keeps its changes pending, and the next sync writes
    // all of them again.
    lastSyncWritten = Storage::writeAtomically(file->fileName(), bytes);
    file->cancelWriting();
    return false;
}

// What QSettings leaves when it is killed while it syncs: its empty QSaveFile or QTemporaryFile
// copies (NAME.XXXXXX; ours are never written into) and its lock file.
void removeSettingsLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QLatin1Char('.');
    // Matched by hand: a name filter would compile a regular expression (and map its library)
    // at every start.
    const QFileInfoList entries = info.dir().entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.size() == prefix.size() + 6 && name.startsWith(prefix) && !entry.isSymLink() && entry.size() == 0)
            QFile::remove(entry.filePath());
    }
    // A lock file killed before its owner wrote into it never looks stale to QLockFile, and the
    // next sync would wait for it.
    const QString lockPath = path + QStringLiteral(".lock");
    if (const QFileInfo lockInfo(lockPath); lockInfo.isFile() && !lockInfo.isSymLink() && lockInfo.size() == 0)
        QFile::remove(lockPath);
    // One left by a process that died is stale: taking it removes it. Taking a lock nobody left
    // would write and sync a file for nothing, at every start.
    if (!QFileInfo::exists(lockPath))
        return;
    QLockFile lock(lockPath);
    if (lock.tryLock(0))
        lock.unlock();
}

template<typename E>
QStringList names(const EnumSet<E> &set, const QList<E> &canonical)
{
    QStringList l;
    for (E v : set.toList(canonical))
        l << Notch::rawValue(v);
    return l;
}

} // namespace

QSettings::Format Preferences::jsonFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

std::unique_ptr<QSettings> Preferences::standardDefaults()
{
    return openDefaults(Storage::configUrl(QStringLiteral("Pellori.json")).toLocalFile());
}

std::unique_ptr<QSettings> Preferences::openDefaults(const QString &path)
{
    // Read as the stores read their files, before QSettings does: it would follow a symlink, and
    // it never writes over a file it cannot open, so the user's changes would be lost.
    const Storage::Loaded file = Storage::load(path);
    const bool readable = file.found == Storage::Loaded::Found::file && decodeSettings(file.bytes);
    if (file.found != Storage::Loaded::Found::nothing && !readable)
        Storage::setAside(path);
    removeSettingsLeftovers(path);
    return std::make_unique<QSettings>(path, jsonFormat());
}

Preferences::Preferences(QSettings &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    const auto allModules = ModuleSet::fromRange(Notch::allModules());
    const auto allComponents = ComponentSet::fromRange(Notch::allComponents());

    if (auto stored = readStringArray(m_defaults, kEnabledModules)) {
        for (const QString &raw : *stored)
            if (auto m = Notch::moduleFromRaw(raw))
                m_enabledModules.insert(*m);
    } else {
        m_enabledModules = allModules;
    }

    if (auto stored = readStringArray(m_defaults, kEnabledComponents)) {
        for (const QString &raw : *stored)
            if (auto c = Notch::componentFromRaw(raw))
                m_enabledComponents.insert(*c);
    } else {
        m_enabledComponents = allComponents;
    }

    const QVariant last = m_defaults.value(kLastModule);
    const QString lastRaw = last.typeId() == QMetaType::QString ? last.toString() : QString();
    m_lastModule = Notch::moduleFromRaw(lastRaw).value_or(NotchModule::tasks);

    normalize();
}

void Preferences::write(const QString &key, const QVariant &value)
{
    // Every open selects a mode, mostly the one stored already: a synced rewrite of the same
    // file would hold up each open by milliseconds. After a failed write the value is retried.
    if (!m_unwritten && m_defaults.contains(key) && m_defaults.value(key) == value)
        return;
    m_defaults.setValue(key, value);
    lastSyncWritten = false;
    m_defaults.sync();
    // The JSON format's syncs all read as failed to QSettings, which keeps them pending.
    m_unwritten = m_defaults.format() == jsonFormat() ? !lastSyncWritten : m_defaults.status() != QSettings::NoError;
}

void Preferences::setEnabledModules(ModuleSet value)
{
    m_enabledModules = value;
    emit enabledModulesChanged();
    emit configurationChanged();
    normalize();
    write(kEnabledModules, enabledModuleNames());
}

void Preferences::setEnabledComponents(ComponentSet value)
{
    m_enabledComponents = value;
    emit enabledComponentsChanged();
    emit configurationChanged();
    normalize();
    write(kEnabledComponents, enabledComponentNames());
}

void Preferences::setLastModule(NotchModule value)
{
    m_lastModule = value;
    emit lastModuleChanged();
    write(kLastModule, lastModuleName());
}

QList<NotchModule> Preferences::configuredModules() const
{
    QList<NotchModule> result;
    for (NotchModule m : Notch::allModules())
        if (m_enabledModules.contains(m) && !components(m).isEmpty())
            result.append(m);
    return result;
}

QList<NotchComponent> Preferences::components(NotchModule module) const
{
    QList<NotchComponent> result;
    for (NotchComponent c : Notch::components(module))
        if (m_enabledComponents.contains(c))
            result.append(c);
    return result;
}

void Preferences::normalize()
{
    if (m_isNormalizing)
        return;
    m_isNormalizing = true;
    if (configuredModules().isEmpty()) {
        setEnabledModules(m_enabledModules.united(NotchModule::tasks));
        setEnabledComponents(m_enabledComponents.united(NotchComponent::todos));
    }
    const auto configured = configuredModules();
    if (!configured.contains(m_lastModule))
        setLastModule(configured.isEmpty() ? NotchModule::tasks : configured.first());
    m_isNormalizing = false;
}

void Preferences::setEnabled(NotchModule module, bool on)
{
    if (!on) {
        setEnabledModules(m_enabledModules.without(module));
        return;
    }
    setEnabledModules(m_enabledModules.united(module));
    if (components(module).isEmpty()) {
        ComponentSet all = m_enabledComponents;
        for (NotchComponent c : Notch::components(module))
            all.insert(c);
        setEnabledComponents(all);
    }
}

void Preferences::setEnabled(NotchComponent component, bool on)
{
    setEnabledComponents(on ? m_enabledComponents.united(component) : m_enabledComponents.without(component));
}

QStringList Preferences::enabledModuleNames() const { return names(m_enabledModules, Notch::allModules()); }
QStringList Preferences::enabledComponentNames() const { return names(m_enabledComponents, Notch::allComponents()); }
QString Preferences::lastModuleName() const { return Notch::rawValue(m_lastModule); }

QStringList Preferences::configuredModuleNames() const
{
    QStringList l;
    for (NotchModule m : configuredModules())
        l << Notch::rawValue(m);
    return l;
}

bool Preferences::isModuleEnabled(const QString &module) const
{
    auto m = Notch::moduleFromRaw(module);
    return m && m_enabledModules.contains(*m);
}

bool Preferences::isComponentEnabled(const QString &component) const
{
    auto c = Notch::componentFromRaw(component);
    return c && m_enabledComponents.contains(*c);
}

void Preferences::setModuleEnabled(const QString &module, bool on)
{
    if (auto m = Notch::moduleFromRaw(module))
        setEnabled(*m, on);
}

void Preferences::setComponentEnabled(const QString &component, bool on)
{
    if (auto c = Notch::componentFromRaw(component))
        setEnabled(*c, on);
}

QStringList Preferences::componentsOf(const QString &module) const
{
    QStringList l;
    if (auto m = Notch::moduleFromRaw(module))
        for (NotchComponent c : components(*m))
            l << Notch::rawValue(c);
    return l;
}
