// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The system's general pasteboard, as the clipboard history sees it: a change counter that is
// cheap to read, and the offered types and plain text, which cost round trips to the owner and
// are therefore read without waiting for it.
class Pasteboard
{
public:
    // What one read found.
    struct Content {
        QStringList types;            // empty when there is no content or the owner did not answer
        std::optional<QString> text;  // absent when not text, not asked for, or not read whole
    };
    // Decides from the types whether the text is read at all; may run on any thread.
    using WantsText = std::function<bool(const QStringList &types)>;
    using Done = std::function<void(Content)>;
    using Changed = std::function<void()>;

    virtual ~Pasteboard() = default;

    // Grows on every change of the pasteboard's content; reading it never talks to the owner.
    virtual qint64 changeCount() const = 0;
    // Asks to be told when changeCount() grows, so that it need not be read while nothing
    // changes. `changed` runs on the thread that made the pasteboard, soon after each growth
    // (also for this program's own writes, and now and then for nothing); it replaces the one
    // given before, and an empty function ends the calls. False when this pasteboard cannot
    // tell: the count must then be polled.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): a sink, which overrides move from
    virtual bool setChangeHandler(Changed /*changed*/) { return false; }
    // Asks the current owner for its types and, when `wantsText` agrees, its plain text. A text
    // longer than `maximumTextBytes` in UTF-8 may be left unread (it then comes back absent).
    // Never waits for the owner: `done` runs once on the calling thread, at once or later; an
    // owner that does not answer gives empty content.
    virtual void read(qsizetype maximumTextBytes, WantsText wantsText, Done done) = 0;

    virtual void clearContents() = 0;
    virtual void setString(const QString &text) = 0;
};
