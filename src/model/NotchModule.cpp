// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotchModule.h"

namespace {

// What one module is called: raw is the name used in settings and QML, title and symbol are for
// display.
struct ModuleRow {
    NotchModule value;
    const char *raw;
    const char *title;
    const char *symbol;
};

// The owner is the only record of which module a component belongs to; components() and module()
// both read it.
struct ComponentRow {
    NotchComponent value;
    const char *raw;
    const char *title;
    NotchModule owner;
};

// Rows must stand in the enum's declaration order, since row() uses the value as an index: music
// is 2, so it reads kModules[2]. Preferences stores the raw names, and a renamed one would no
// longer be recognised in an existing settings file.
constexpr ModuleRow kModules[] = {
    {NotchModule::tasks, "tasks", "Tasks", "checklist"},
    {NotchModule::files, "files", "Tray", "tray.full"},
    {NotchModule::music, "music", "Music", "music.note"},
    {NotchModule::clipboard, "clipboard", "Clipboard", "doc.on.clipboard"},
};

// The same order rule holds here, and it also sets the order of components within a module.
constexpr ComponentRow kComponents[] = {
    {NotchComponent::todos, "todos", "To-do list", NotchModule::tasks},
    {NotchComponent::focusTimer, "focusTimer", "Focus timer", NotchModule::tasks},
    {NotchComponent::airdrop, "airdrop", "AirDrop", NotchModule::files},
    {NotchComponent::shelf, "shelf", "File shelf", NotchModule::files},
    {NotchComponent::nowPlaying, "nowPlaying", "Now playing", NotchModule::music},
    {NotchComponent::transport, "transport", "Playback controls", NotchModule::music},
    {NotchComponent::clipboardHistory, "clipboardHistory", "History", NotchModule::clipboard},
};

// There is no range check, so the value must be a declared enumerator with a row in the table.
const ModuleRow &row(NotchModule m) { return kModules[static_cast<int>(m)]; }
const ComponentRow &row(NotchComponent c) { return kComponents[static_cast<int>(c)]; }

} // namespace

namespace Notch {

const QList<NotchModule> &allModules()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<NotchModule> list = [] {
        QList<NotchModule> l;
        for (const auto &r : kModules)
            l.append(r.value);
        return l;
    }();
    return list;
}

const QList<NotchComponent> &allComponents()
{
    static const QList<NotchComponent> list = [] {
        QList<NotchComponent> l;
        for (const auto &r : kComponents)
            l.append(r.value);
        return l;
    }();
    return list;
}

QString rawValue(NotchModule m) { return QString::fromLatin1(row(m).raw); }
QString title(NotchModule m) { return QString::fromUtf8(row(m).title); }
QString symbol(NotchModule m) { return QString::fromLatin1(row(m).symbol); }

// Scans the whole table, so an owner's rows need not be adjacent. For files it gives airdrop, then
// shelf.
QList<NotchComponent> components(NotchModule m)
{
    QList<NotchComponent> result;
    for (const auto &r : kComponents)
        if (r.owner == m)
            result.append(r.value);
    return result;
}

// The match is exact and case-sensitive: "music" is found, "Music" is not. Callers must handle the
// empty result, as stored names can be unknown.
std::optional<NotchModule> moduleFromRaw(const QString &raw)
{
    for (const auto &r : kModules)
        if (raw == QLatin1String(r.raw))
            return r.value;
    return std::nullopt;
}

QString rawValue(NotchComponent c) { return QString::fromLatin1(row(c).raw); }
QString title(NotchComponent c) { return QString::fromUtf8(row(c).title); }
NotchModule module(NotchComponent c) { return row(c).owner; }

std::optional<NotchComponent> componentFromRaw(const QString &raw)
{
    for (const auto &r : kComponents)
        if (raw == QLatin1String(r.raw))
            return r.value;
    return std::nullopt;
}

} // namespace Notch

QStringList ModuleInfo::allModules() const
{
    QStringList l;
    for (auto m : Notch::allModules())
        l << Notch::rawValue(m);
    return l;
}

QStringList ModuleInfo::allComponents() const
{
    QStringList l;
    for (auto c : Notch::allComponents())
        l << Notch::rawValue(c);
    return l;
}

// QML passes plain strings, so an unknown name gives an empty title and no error.
QString ModuleInfo::title(const QString &raw) const
{
    auto m = Notch::moduleFromRaw(raw);
    return m ? Notch::title(*m) : QString();
}

QString ModuleInfo::symbol(const QString &raw) const
{
    auto m = Notch::moduleFromRaw(raw);
    return m ? Notch::symbol(*m) : QString();
}

// Lists what the module is made of, whether enabled or not; Preferences::componentsOf gives only
// the enabled ones. An unknown name gives an empty list.
QStringList ModuleInfo::components(const QString &raw) const
{
    QStringList l;
    if (auto m = Notch::moduleFromRaw(raw))
        for (auto c : Notch::components(*m))
            l << Notch::rawValue(c);
    return l;
}

// Takes a component's raw name; a module's name such as "tasks" finds nothing and gives an empty
// string.
QString ModuleInfo::componentTitle(const QString &raw) const
{
    auto c = Notch::componentFromRaw(raw);
    return c ? Notch::title(*c) : QString();
}
