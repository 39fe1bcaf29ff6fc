/*
 * Keeps a list of copied texts, newest first, by watching the pasteboard's change counter, and
 * offers it as a Qt list model. A timer drives the poll, which filters a new text and puts it at
 * the front; copying an entry back takes the same path to the front without the filter. Each row
 * carries its text's NFC form beside the text, so duplicates are found without normalising the
 * stored rows again. Edits to the rows end in one step that signals the change and then writes the
 * whole list to the file. The constructor notes the counter before it loads the file, and polling
 * begins only with start().
 */
#include "ClipboardStore.h"

#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "shelf/Storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace {

QString nfc(const QString &text)
{
    // Text below U+0300 is in NFC already. Checked block by block without an early exit inside
    // a block, so that the loop vectorises; Qt's own check is several times slower.
    const QChar *p = text.constData();
    const QChar *end = p + text.size();
    while (p < end) {
        const QChar *blockEnd = p + std::min<qsizetype>(end - p, 4096);
        char16_t highest = 0;
        for (; p < blockEnd; ++p)
            highest = std::max(highest, p->unicode());
        // Surrogates lie above U+0300 too, so a text with an emoji takes the slow path, which
        // stays correct and only costs time.
        if (highest >= 0x300)
            return text.normalized(QString::NormalizationForm_C);
    }
    return text;
}

// The plain comparison settles the common case; the keys catch texts that differ only in
// composition, such as U+00E9 against "e" followed by U+0301.
bool sameText(const QString &a, const QString &keyA, const QString &b, const QString &keyB)
{
    return a == b || keyA == keyB;
}

// Covers the Unicode separators, U+000A to U+000D and U+0085. A tab (U+0009) is a control
// character outside that range, so it is not trimmed, and a text of tabs alone does not count as
// blank.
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

// The text between the white space and line breaks at both ends, without copying it.
QStringView trimmedView(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    // The view points into the caller's string, which must outlive it. For a text of nothing but
    // white space begin meets end, and the view is empty.
    return QStringView(text).sliced(begin, end - begin);
}

// JSON string text, as QJsonDocument writes it (lone surrogates escaped, so they read back), at
// a fraction of its cost: a history of large texts is written after every change.
void appendJsonString(QByteArray &out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const qsizetype used = out.size();
    // A first guess of one byte per unit, enough for plain ASCII; reserve() enlarges it where the
    // text needs more.
    out.resize(used + text.size() + 16);
    char *base = out.data();
    char *limit = base + out.size();
    char *w = base + used;
    const auto reserve = [&](qsizetype extra) {
        if (limit - w < extra) {
            // Resizing may move the buffer, so the write position is kept as an offset and all
            // three pointers are set again.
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
        // A surrogate pair may straddle the block's end and leave p one past blockEnd, hence >=
        // and not ==. Its four bytes still fit the six reserved for its first unit.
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
            // Other control characters need the long form. escapeUnit writes its own backslash, so
            // the one written above is taken back.
            default: --w; escapeUnit(c); break;
            }
        } else if (c < 0x800) {
            *w++ = char(0xC0 | (c >> 6));
            *w++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
            // A pair becomes one four-byte UTF-8 sequence: D83D DE00 is U+1F600, written as F0 9F
            // 98 80. The extra step of p consumes the second half.
            const char32_t u = QChar::surrogateToUcs4(c, p[1]);
            ++p;
            *w++ = char(0xF0 | (u >> 18));
            *w++ = char(0x80 | ((u >> 12) & 0x3F));
            *w++ = char(0x80 | ((u >> 6) & 0x3F));
            *w++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            escapeUnit(c);
        } else {
            *w++ = char(0xE0 | (c >> 12));
            *w++ = char(0x80 | ((c >> 6) & 0x3F));
            *w++ = char(0x80 | (c & 0x3F));
        }
    }
    reserve(1);
    *w++ = '"';
    // Drops the unused tail; without this the bytes after the closing quote would end up in the
    // file.
    out.resize(w - base);
}

// Only the 36-character form, in either case; QUuid alone would also take braces.
std::optional<QUuid> parseId(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // The hyphens of the 8-4-4-4-12 grouping; every other position must be a hex digit.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (hyphen ? c != '-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

// The one spelling used for both the file and the model's id role; parseId reads it back.
QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Wider than any row can show, however narrow the glyphs.
constexpr qsizetype displayCut = 1000;

} // namespace

// One of these among the offered types is enough for poll() to pass over a copy without reading
// its text.
const QStringList ClipboardStore::privateTypes = {
    QStringLiteral("org.nspasteboard.ConcealedType"),
    QStringLiteral("org.nspasteboard.TransientType"),
    QStringLiteral("org.nspasteboard.AutoGeneratedType"),
    QStringLiteral("com.agilebits.onepassword"),
};

// The id must match as well, so two entries with the same text are still different. Normalising is
// left until the plain comparison fails.
bool operator==(const ClipboardStore::Entry &a, const ClipboardStore::Entry &b)
{
    return a.id == b.id && (a.text == b.text || nfc(a.text) == nfc(b.text));
}

ClipboardStore::ClipboardStore(Pasteboard &pasteboard, Clock &clock, const QString &filePath, QObject *parent)
    : QAbstractListModel(parent)
    , m_pasteboard(pasteboard)
    , m_clock(clock)
    , m_filePath(filePath.isEmpty() ? Storage::url(QStringLiteral("clipboard.json")).toLocalFile() : filePath)
{
    // Whatever is on the pasteboard at launch is not recorded.
    m_changeCount = m_pasteboard.changeCount();
    // Loading ends in a save, so constructing the store also writes the file. The path must be set
    // by now.
    load();
}

ClipboardStore::~ClipboardStore() = default;

void ClipboardStore::start(double interval)
{
    if (m_timer)
        return;
    m_timer = m_clock.repeating(
        interval,
        [self = QPointer<ClipboardStore>(this)] {
            // The callback holds only a guarded pointer, so a tick that arrives after the store is
            // gone does nothing.
            if (self)
                self->poll();
        },
        Clock::Precision::coarse);
}

void ClipboardStore::stop()
{
    // An empty m_timer is also what lets a later start() set up a new one.
    m_timer.reset();
}

void ClipboardStore::poll()
{
    // An idle tick reads the counter and nothing else: the owner may be slow to answer.
    if (m_pasteboard.changeCount() == m_changeCount)
        return;
    // Whatever follows decides, this change is never looked at again.
    m_changeCount = m_pasteboard.changeCount();

    const QStringList types = m_pasteboard.types();
    for (const QString &type : types) {
        if (privateTypes.contains(type))
            return;
    }
    const std::optional<QString> text = m_pasteboard.string();
    if (!text || trimmedView(*text).isEmpty())
        return;

    const QString key = nfc(*text);
    // Copying the newest text again leaves the row, its id and the file untouched.
    if (!m_rows.isEmpty() && sameText(m_rows.first().entry.text, m_rows.first().key, *text, key))
        return;

    // An older row with this text goes, and the text returns at the front under a new id and in
    // its latest spelling.
    removeWhere([&](const Row &row) { return sameText(row.entry.text, row.key, *text, key); });
    insertFront(Row{Entry{QUuid::createUuid(), *text}, key});
    if (m_rows.size() > limit) {
        // With 21 rows and a limit of 20 this removes row 20, the oldest.
        beginRemoveRows({}, limit, int(m_rows.size()) - 1);
        m_rows.resize(limit);
        endRemoveRows();
        assigned();
    }
}

void ClipboardStore::copy(const Entry &entry)
{
    m_pasteboard.clearContents();
    m_pasteboard.setString(entry.text);
    // Our own write is not a copy to record.
    m_changeCount = m_pasteboard.changeCount();

    const QString key = nfc(entry.text);
    // Id and text must both match, so a row that shares only one of them stays. An entry no longer
    // in the list is simply inserted.
    removeWhere([&](const Row &row) {
        return row.entry.id == entry.id && sameText(row.entry.text, row.key, entry.text, key);
    });
    insertFront(Row{entry, key});
}

// An id that does not parse leaves both the pasteboard and the list alone.
void ClipboardStore::copy(const QString &id, const QString &text)
{
    if (const auto uuid = parseId(id))
        copy(Entry{*uuid, text});
}

QList<ClipboardStore::Entry> ClipboardStore::entries() const
{
    QList<Entry> list;
    list.reserve(m_rows.size());
    for (const Row &row : m_rows)
        list.append(row.entry);
    return list;
}

QString ClipboardStore::displayText(const QString &text)
{
    const QStringView trimmed = trimmedView(text);
    QString shown;
    if (trimmed.size() > displayCut) {
        qsizetype cut = displayCut;
        // A cut after unit 1000 could split a surrogate pair; if that unit is a first half, the
        // text ends at 999 units instead.
        if (trimmed.at(cut - 1).isHighSurrogate())
            --cut;
        shown = trimmed.first(cut).toString() + QChar(0x2026);
    } else {
        shown = trimmed.toString();
    }
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return shown;
}

int ClipboardStore::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ClipboardStore::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_rows.at(index.row()).entry;
    switch (role) {
    case IdRole:
        return idText(entry.id);
    case TextRole:
        return entry.text;
    case DisplayTextRole:
    case Qt::DisplayRole:
        return displayText(entry.text);
    default:
        return {};
    }
}

QHash<int, QByteArray> ClipboardStore::roleNames() const
{
    return {{IdRole, "entryId"}, {TextRole, "entryText"}, {DisplayTextRole, "displayText"}};
}

// Works from the back in runs, so each run of matches is one removal for the views and the lower
// indexes stay valid. If rows 2, 3 and 5 match, row 5 goes first, then 2 to 3 together.
template<typename Pred> void ClipboardStore::removeWhere(Pred pred)
{
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (!pred(m_rows.at(i)))
            continue;
        qsizetype first = i;
        while (first > 0 && pred(m_rows.at(first - 1)))
            --first;
        beginRemoveRows({}, int(first), int(i));
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }
    // Reached even when nothing matched, so recording a new text saves here and again after the
    // insertion.
    assigned();
}

void ClipboardStore::insertFront(Row row)
{
    beginInsertRows({}, 0, 0);
    m_rows.prepend(std::move(row));
    endInsertRows();
    assigned();
}

void ClipboardStore::assigned()
{
    // Directly connected slots run before the file is written, and they already see the new rows.
    emit entriesChanged();
    save();
}

void ClipboardStore::load()
{
    bool exists = false;
    const QByteArray bytes = Storage::read(m_filePath, &exists);
    QList<Row> rows;
    bool readable = false;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isArray()) {
        readable = true;
        const QJsonArray array = document.array();
        for (const QJsonValue &value : array) {
            const QJsonValue id = value.toObject().value(QLatin1String("id"));
            const QJsonValue text = value.toObject().value(QLatin1String("text"));
            const auto uuid = id.isString() ? parseId(id.toString()) : std::nullopt;
            // One bad element rejects the whole file: the rows read so far are dropped, so a
            // partly read history never replaces the full one.
            if (!value.isObject() || !uuid || !text.isString()) {
                readable = false;
                rows.clear();
                break;
            }
            const QString t = text.toString();
            rows.append(Row{Entry{*uuid, t}, nfc(t)});
        }
    }
    // The save below would replace it: keep what could not be read.
    if (exists && !readable)
        Storage::setAside(m_filePath);

    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    assigned();
}

void ClipboardStore::save()
{
    QByteArray bytes;
    // Brackets take 2 bytes, and each row 56 besides its text: 7 before the id, 36 for the id, 9
    // up to the text, 2 quotes, a brace and a comma.
    bytes.reserve(2 + m_rows.size() * 56);
    bytes += '[';
    for (const Row &row : std::as_const(m_rows)) {
        // More than the opening bracket means that a row came before.
        if (bytes.size() > 1)
            bytes += ',';
        bytes += "{\"id\":\"";
        bytes += idText(row.entry.id).toLatin1();
        bytes += "\",\"text\":";
        appendJsonString(bytes, row.entry.text);
        bytes += '}';
    }
    bytes += ']';
    Storage::writeAtomically(m_filePath, bytes);
}
