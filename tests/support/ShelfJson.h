// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <optional>

// What Qt's JSON parser reads from a shelf file: the meaning every shelf file has had, against
// which the store's own quicker reading is held.
inline std::optional<QStringList> jsonPaths(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QStringList paths;
    for (const QJsonValue &value : doc.array()) {
        if (!value.isString())
            return std::nullopt;
        paths << value.toString();
    }
    return paths;
}
