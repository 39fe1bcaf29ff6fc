// SPDX-License-Identifier: GPL-3.0-or-later
// shelf.json: whatever a file holds, it reads as Qt's JSON parser reads it, and the paths read
// from it save and read back the same; and any path text at all survives.
#include "FuzzCheck.h"
#include "shelf/FileShelfStore.h"
#include "support/ShelfJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    FUZZ_CHECK(FileShelfStore::decode(bytes) == jsonPaths(bytes), bytes.toHex());
    if (const auto paths = FileShelfStore::decode(bytes)) {
        const auto again = FileShelfStore::decode(FileShelfStore::encode(*paths));
        FUZZ_CHECK(again && *again == *paths, bytes.toHex());
    }
    const QStringList made{utf16Text(data, size), QString::fromUtf8(bytes)};
    const auto loaded = FileShelfStore::decode(FileShelfStore::encode(made));
    FUZZ_CHECK(loaded && *loaded == made, bytes.toHex());
    return 0;
}
