// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoredText.h"

#include <QJsonDocument>

#include <algorithm>

namespace StoredText {

namespace {

bool isTrimmed(QChar c)
{
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return (c.unicode() >= 0x0A && c.unicode() <= 0x0D) || c.unicode() == 0x85;
    }
}

} // namespace

// The text between the white space and line breaks at both ends, without copying it.
QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

// JSON string text, as QJsonDocument writes it (lone surrogates escaped, so they read back), at
// a fraction of its cost: a history of large texts is written after every change.
void appendJsonString(QByteArray &out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const qsizetype used = out.size();
    out.resize(used + text.size() + 16);
    char *base = out.data();
    char *limit = base + out.size();
    char *w = base + used;
    const auto reserve = [&](qsizetype extra) {
        if (limit - w < extra) {
            const qsizetype at = w - base;
            out.resize(std::max(out.size() * 3 / 2, at + extra));
            base = out.data();
            limit = base + out.size();
            w = base + at;
        }
    };
    const auto escapeUnit = [&](char16_t c) {
        *w++ = '\\';
        *w++ = 'u';
        *w++ = hex[(c >> 12) & 0xF];
        *w++ = hex[(c >> 8) & 0xF];
        *w++ = hex[(c >> 4) & 0xF];
        *w++ = hex[c & 0xF];
    };
    *w++ = '"';
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    // Room for the worst case (six bytes a unit) once per block, not once per unit.
    constexpr qsizetype block = 4096;
    const char16_t *blockEnd = p;
    for (; p < end; ++p) {
        if (p >= blockEnd) {
            blockEnd = p + std::min<qsizetype>(end - p, block);
            reserve(6 * (blockEnd - p) + 8);
        }
        const char16_t c = *p;
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            *w++ = char(c);
        } else if (c < 0x80) {
            *w++ = '\\';
            switch (c) {
            case '"': *w++ = '"'; break;
            case '\\': *w++ = '\\'; break;
            case '\b': *w++ = 'b'; break;
            case '\f': *w++ = 'f'; break;
            case '\n': *w++ = 'n'; break;
            case '\r': *w++ = 'r'; break;
            case '\t': *w++ = 't'; break;
            default: --w; escapeUnit(c); break;
            }
        } else if (c < 0x800) {
            *w++ = char(0xC0 | (c >> 6));
            *w++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
            const char32_t u = QChar::surrogateToUcs4(c, p[1]);
            ++p;
            *w++ = char(0xF0 | (u >> 18));
            *w++ = char(0x80 | ((u >> 12) & 0x3F));
            *w++ = char(0x80 | ((u >> 6) & 0x3F));
            *w++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c) || c == 0xFEFF) {
            // Qt's reader drops a raw U+FEFF at the start of a string; escaped it reads back.
            escapeUnit(c);
        } else {
            *w++ = char(0xE0 | (c >> 12));
            *w++ = char(0x80 | ((c >> 6) & 0x3F));
            *w++ = char(0x80 | (c & 0x3F));
        }
    }
    reserve(1);
    *w++ = '"';
    out.resize(w - base);
}

QByteArray toJson(const QJsonDocument &document, QJsonDocument::JsonFormat format)
{
    // Outside its strings the text is ASCII, so every EF BB BF in it is a U+FEFF inside one.
    return document.toJson(format).replace(QByteArrayLiteral("\xEF\xBB\xBF"), QByteArrayLiteral("\\ufeff"));
}

// Only the 36-character form, in either case; QUuid alone would also take braces.
std::optional<QUuid> parseId(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (hyphen ? c != '-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace StoredText
