#pragma once

#include "platform/Pasteboard.h"

// An in-memory pasteboard that counts how often each part of it is read.
class FakePasteboard : public Pasteboard
{
public:
    qint64 count = 0;
    QStringList typeList;
    std::optional<QString> text;

    mutable int changeCountReads = 0;
    mutable int typesReads = 0;
    mutable int stringReads = 0;

    // Another application copies: a new owner with these contents.
    void copyFromElsewhere(std::optional<QString> newText, QStringList newTypes = {})
    {
        if (newText && newTypes.isEmpty())
            newTypes = {QStringLiteral("text/plain")};
        text = std::move(newText);
        typeList = std::move(newTypes);
        ++count;
    }
    int contentReads() const { return typesReads + stringReads; }

    qint64 changeCount() const override
    {
        ++changeCountReads;
        return count;
    }
    QStringList types() const override
    {
        ++typesReads;
        return typeList;
    }
    std::optional<QString> string() const override
    {
        ++stringReads;
        return text;
    }
    void clearContents() override
    {
        text.reset();
        typeList.clear();
        ++count;
    }
    void setString(const QString &newText) override
    {
        text = newText;
        typeList = {QStringLiteral("text/plain")};
        ++count;
    }
};
