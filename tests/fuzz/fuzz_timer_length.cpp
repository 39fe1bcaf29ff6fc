// SPDX-License-Identifier: GPL-3.0-or-later
// The typed timer length: any text is refused or gives whole seconds from 1 to 99 hours, and the
// length as the timer shows it types back to the same length.
#include "FuzzCheck.h"
#include "tasks/FocusTimer.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const QString &text : {QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)),
                                utf16Text(data, size)}) {
        const std::optional<double> seconds = FocusTimer::parse(text);
        if (!seconds)
            continue;
        FUZZ_CHECK(*seconds >= 1 && *seconds <= 356400 && std::floor(*seconds) == *seconds, text << *seconds);
        const QString shown = FocusTimer::format(*seconds);
        FUZZ_CHECK(FocusTimer::parse(shown) == seconds, text << *seconds << shown);
    }
    return 0;
}
