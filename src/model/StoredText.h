// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

// Rules the stores share for the texts they keep and the files they write.
namespace StoredText {

// Without the white space and line breaks at both ends (Unicode separators, U+000A to U+000D, U+0085).
QStringView trimmed(QStringView text);

// Appends `text` as a JSON string, as QJsonDocument writes it, at a fraction of its cost; lone
// surrogates and U+FEFF are escaped so that they read back.
void appendJsonString(QByteArray &out, QStringView text);
// QJsonDocument's text with U+FEFF escaped, so that every string reads back as it was.
QByteArray toJson(const QJsonDocument &document, QJsonDocument::JsonFormat format);

// Only the canonical 36-character form, either case; QUuid alone would also take braces.
std::optional<QUuid> parseId(const QString &text);
// Upper-case canonical text, as the files hold ids.
QString idText(const QUuid &id);

} // namespace StoredText
