// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Pasteboard.h"

#include <vector>

// An in-memory pasteboard that counts how often each part of it is read. Reads answer at once
// unless `holdReads` is set; held reads wait in `heldReads` until the test answers them.
class FakePasteboard : public Pasteboard
{
public:
    qint64 count = 0;
    QStringList typeList;
    std::optional<QString> text;

    mutable int changeCountReads = 0;
    int typesReads = 0;
    int stringReads = 0;

    // Off: a pasteboard that cannot report its changes, which the store has to poll.
    bool reportsChanges = true;
    Changed changed;

    bool holdReads = false;
    // A read the owner has not answered yet: what it found, and the store's callback.
    struct HeldRead {
        Content content;
        Done done;
    };
    std::vector<HeldRead> heldReads;

    // Another application copies: a new owner with these contents.
    void copyFromElsewhere(std::optional<QString> newText, QStringList newTypes = {})
    {
        if (newText && newTypes.isEmpty())
            newTypes = {QStringLiteral("text/plain")};
        text = std::move(newText);
        typeList = std::move(newTypes);
        grow();
    }
    int contentReads() const { return typesReads + stringReads; }

    // Answers the held read at `index` with what it found when it was asked.
    void answer(size_t index)
    {
        HeldRead read = std::move(heldReads.at(index));
        heldReads.erase(heldReads.begin() + qsizetype(index));
        read.done(std::move(read.content));
    }

    qint64 changeCount() const override
    {
        ++changeCountReads;
        return count;
    }
    void read(qsizetype, WantsText wantsText, Done done) override
    {
        ++typesReads;
        Content content{typeList, std::nullopt};
        if (wantsText(typeList)) {
            ++stringReads;
            content.text = text;
        }
        if (holdReads)
            heldReads.push_back({std::move(content), std::move(done)});
        else
            done(std::move(content));
    }
    void clearContents() override
    {
        text.reset();
        typeList.clear();
        grow();
    }
    void setString(const QString &newText) override
    {
        text = newText;
        typeList = {QStringLiteral("text/plain")};
        grow();
    }
    bool setChangeHandler(Changed handler) override
    {
        if (!reportsChanges)
            return false;
        changed = std::move(handler);
        return true;
    }

private:
    void grow()
    {
        ++count;
        if (Changed handler = changed)
            handler();
    }
};
