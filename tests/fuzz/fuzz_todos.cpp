// SPDX-License-Identifier: GPL-3.0-or-later
// todos.json: whatever a file holds, the list loaded from it saves and loads back the same; and
// any title at all survives a save and a load.
#include "FuzzCheck.h"
#include "tasks/TodoStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto todos = TodoStore::decode(bytes)) {
        const auto again = TodoStore::decode(TodoStore::encode(*todos));
        FUZZ_CHECK(again && *again == *todos, bytes.toHex());
    }
    const QList<Todo> made{Todo{QUuid::createUuid(), utf16Text(data, size), size % 2 == 1},
                           Todo{QUuid::createUuid(), QString::fromUtf8(bytes), false}};
    const auto loaded = TodoStore::decode(TodoStore::encode(made));
    FUZZ_CHECK(loaded && *loaded == made, bytes.toHex());
    return 0;
}
