#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The system's general pasteboard, as the clipboard history sees it: a change counter that is
// cheap to read, and the offered types and plain text, which may cost a round trip to the owner.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;

    // Grows on every change of the pasteboard's content; reading it never talks to the owner.
    virtual qint64 changeCount() const = 0;
    // The type identifiers of the current content (empty when there is none).
    virtual QStringList types() const = 0;
    // The plain text of the current content, or nothing when the content is not text.
    virtual std::optional<QString> string() const = 0;

    virtual void clearContents() = 0;
    virtual void setString(const QString &text) = 0;
};
