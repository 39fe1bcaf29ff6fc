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

    virtual ~Pasteboard() = default;

    // Grows on every change of the pasteboard's content; reading it never talks to the owner.
    virtual qint64 changeCount() const = 0;
    // Asks the current owner for its types and, when `wantsText` agrees, its plain text. A text
    // longer than `maximumTextBytes` in UTF-8 may be left unread (it then comes back absent).
    // Never waits for the owner: `done` runs once on the calling thread, at once or later; an
    // owner that does not answer gives empty content.
    virtual void read(qsizetype maximumTextBytes, WantsText wantsText, Done done) = 0;

    virtual void clearContents() = 0;
    virtual void setString(const QString &text) = 0;
};
