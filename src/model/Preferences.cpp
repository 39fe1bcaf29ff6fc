#include "Preferences.h"

#include "shelf/Storage.h"

#include <QFile>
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

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Keep what the user had: move it aside so the next write cannot replace it.
        if (auto *file = qobject_cast<QFile *>(&device))
            Storage::setAside(file->fileName());
        return true;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return true;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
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
    return std::make_unique<QSettings>(jsonFormat(), QSettings::UserScope, QStringLiteral("Pellori"),
                                       QStringLiteral("Pellori"));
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
    m_defaults.setValue(key, value);
    m_defaults.sync();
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
