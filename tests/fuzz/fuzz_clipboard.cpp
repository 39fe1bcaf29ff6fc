// SPDX-License-Identifier: GPL-3.0-or-later
// clipboard.json through the store itself: it loads the file, saves what it loaded, and the file
// then reads back as the history in memory; a file it cannot read is set aside unchanged. Then
// any text copied back survives the store's save.
#include "FuzzCheck.h"
#include "clipboard/ClipboardStore.h"
#include "support/FakePasteboard.h"
#include "support/ManualClock.h"
#include "support/TestFiles.h"

#include <QFile>
#include <algorithm>

namespace {

using TestFiles::contents;

// Entry's own == takes canonically equivalent texts as equal; a round trip must keep every unit.
bool same(const QList<ClipboardStore::Entry> &a, const QList<ClipboardStore::Entry> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto &x, const auto &y) { return x.id == y.id && x.text == y.text; });
}

QList<ClipboardStore::Entry> reloaded(const QString &path)
{
    const auto entries = ClipboardStore::decode(contents(path));
    FUZZ_CHECK(entries, "the store wrote a file it cannot read:" << contents(path).toHex());
    return *entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = inputFile(QStringLiteral("clipboard.json"), bytes);
    const QDir folder(scratchFolder());
    FakePasteboard pasteboard;
    ManualClock clock;
    {
        ClipboardStore store(pasteboard, clock, path);
        store.flush();
        const auto decoded = ClipboardStore::decode(bytes);
        FUZZ_CHECK(same(store.entries(), decoded.value_or(QList<ClipboardStore::Entry>())), bytes.toHex());
        const QStringList aside = folder.entryList({QStringLiteral("clipboard.json.unreadable-*")});
        FUZZ_CHECK(aside.size() == (decoded ? 0 : 1), aside);
        if (!decoded)
            FUZZ_CHECK(contents(folder.filePath(aside.first())) == bytes, bytes.toHex());
        FUZZ_CHECK(same(reloaded(path), store.entries()), bytes.toHex());

        store.copy(ClipboardStore::Entry{QUuid::createUuid(), utf16Text(data, size)});
        store.copy(ClipboardStore::Entry{QUuid::createUuid(), QString::fromUtf8(bytes)});
        store.flush();
        FUZZ_CHECK(same(reloaded(path), store.entries()), bytes.toHex());
    }
    return 0;
}
