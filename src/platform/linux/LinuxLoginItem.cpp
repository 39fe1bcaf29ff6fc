// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinuxLoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

// A value of type string in a desktop entry: escapes that the file format reads back.
QString escapeString(const QString &value)
{
    // One pass over the input, so a backslash added here is never escaped again. A real newline
    // becomes a backslash and n, while a backslash already followed by n becomes two backslashes
    // and n, which keeps the two apart when read back.
    QString out;
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

LinuxLoginItem::LinuxLoginItem(const QString &entryName, const QString &program, const QString &icon)
    : m_entryName(entryName)
    , m_program(program)
    , m_icon(icon)
{
}

QString LinuxLoginItem::path() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/")
        + m_entryName;
}

QString LinuxLoginItem::linkPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pellori/bin/")
        + QFileInfo(m_program).fileName();
}

bool LinuxLoginItem::needsLink(const QString &program)
{
    // A space is not in this set: the quotes that execValue() adds are enough for it, so such a
    // path runs without a link.
    return std::any_of(program.cbegin(), program.cend(), [](QChar c) {
        return c.unicode() < 0x20 || c == QLatin1Char('%') || c == QLatin1Char('"') || c == QLatin1Char('`')
            || c == QLatin1Char('$') || c == QLatin1Char('\\');
    });
}

QString LinuxLoginItem::execValue(const QString &program)
{
    // Field codes start with %, so a literal one is doubled, quoted or not.
    QString argument = program;
    argument.replace(QLatin1Char('%'), QLatin1String("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // A percent sign is not in the reserved set, so on its own it does not bring quotes:
    // /opt/50%off becomes /opt/50%%off.
    const bool needsQuotes = std::any_of(argument.cbegin(), argument.cend(),
                                         [](QChar c) { return reserved.contains(c); });
    if (needsQuotes) {
        QString quoted;
        for (QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        argument = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // Two layers, undone in reverse by the reader: first the string escapes, then the quoting. For
    // /opt/a$b the quoting gives "/opt/a\$b", and this step doubles its backslash to "/opt/a\\$b".
    return escapeString(argument);
}

bool LinuxLoginItem::isEnabled() const
{
    // A missing or unreadable entry counts as switched off.
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // An entry the user switched off in the desktop's own tool stays there, marked.
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

bool LinuxLoginItem::setEnabled(bool enabled)
{
    const QString file = path();
    // A link of ours from an earlier entry; QFileInfo::exists() would follow it.
    const QString link = linkPath();
    // isSymLink() is also true for a link whose target is gone, and false for an ordinary file,
    // which is left alone. This runs when enabling too, because QFile::link() fails if the name is
    // already taken.
    if (QFileInfo(link).isSymLink())
        QFile::remove(link);
    // Switching off what is already off succeeds.
    if (!enabled)
        return !QFileInfo::exists(file) || QFile::remove(file);

    if (!QDir().mkpath(QFileInfo(file).path()))
        return false;
    QString program = m_program;
    // A data folder that is odd itself gains nothing from a link: the program's path as it is.
    if (needsLink(m_program) && !needsLink(link)) {
        // The link is made before the entry is written, so a failure here returns without an entry
        // that names a link that does not exist.
        if (!QDir().mkpath(QFileInfo(link).path()) || !QFile::link(m_program, link))
            return false;
        program = link;
    }
    // Both values go in through one arg() call, which fills the places in a single pass. Chained
    // calls would take a %2 inside the program's path for the place of the icon. The icon is no
    // command, so it gets the string escapes but no quoting.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Pellori\n"
                                         "Comment=Start Pellori at login\n"
                                         "Exec=%1\n"
                                         "Icon=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(program), escapeString(m_icon));
    // QSaveFile writes to a temporary file that replaces the entry only in commit(), so a return
    // before that leaves any earlier entry as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = entry.toUtf8();
    if (out.write(bytes) != bytes.size() || !out.flush())
        return false;
    return out.commit();
}
