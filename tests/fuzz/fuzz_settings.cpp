// SPDX-License-Identifier: GPL-3.0-or-later
// Pellori.json through QSettings and its JSON format: whatever the file holds, every key read from
// it is written back by the next save and reads back the same in a new QSettings; a file that is
// not a JSON object is set aside unchanged. The preferences over it stay consistent.
#include "FuzzCheck.h"
#include "model/Preferences.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

using TestFiles::contents;

// Each key's value as JSON, which is how the file holds it.
QMap<QString, QJsonValue> snapshot(QSettings &settings)
{
    QMap<QString, QJsonValue> map;
    for (const QString &key : settings.allKeys())
        map.insert(key, QJsonValue::fromVariant(settings.value(key)));
    return map;
}

QString show(const QMap<QString, QJsonValue> &map)
{
    QString text;
    for (auto it = map.begin(); it != map.end(); ++it)
        text += it.key() + QLatin1Char('=') + QString::fromUtf8(QJsonDocument(QJsonArray{*it}).toJson(QJsonDocument::Compact)) + QLatin1Char(' ');
    return text;
}

int g_run = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // A new name each run: QSettings keeps what it read of a path for the whole process.
    const QString path = inputFile(QStringLiteral("Pellori-%1.json").arg(++g_run), bytes);
    const QDir folder(scratchFolder());
    QMap<QString, QJsonValue> before;
    {
        auto settings = Preferences::openDefaults(path);
        Preferences preferences(*settings);
        FUZZ_CHECK(!preferences.configuredModules().isEmpty(), bytes.toHex());
        FUZZ_CHECK(preferences.configuredModules().contains(preferences.lastModule()), bytes.toHex());
        const QStringList aside = folder.entryList({QFileInfo(path).fileName() + QStringLiteral(".unreadable-*")});
        if (!aside.isEmpty())
            FUZZ_CHECK(contents(folder.filePath(aside.first())) == bytes, bytes.toHex());
        // An assignment saves every key the store holds.
        preferences.setLastModule(preferences.lastModule());
        before = snapshot(*settings);
    }
    const QString copy = folder.filePath(QStringLiteral("copy-%1.json").arg(g_run));
    FUZZ_CHECK(QFile::copy(path, copy), bytes.toHex());
    auto settings = Preferences::openDefaults(copy);
    const QMap<QString, QJsonValue> after = snapshot(*settings);
    FUZZ_CHECK(after == before, bytes.toHex() << "\nbefore:" << show(before) << "\nafter: " << show(after));
    return 0;
}
