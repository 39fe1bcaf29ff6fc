// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Pasteboard.h"

#include <QElapsedTimer>

#include <algorithm>

// Passes reads on to a real pasteboard and counts those that have come back, so that a test can
// wait for the read a tick started.
class CountingPasteboard : public Pasteboard
{
public:
    explicit CountingPasteboard(Pasteboard &inner) : m_inner(inner) {}
    int started = 0;
    int finished = 0;
    // The longest the store took on this thread to handle an answer.
    double longestAnswerMs = 0;
    bool settled() const { return started == finished; }

    qint64 changeCount() const override { return m_inner.changeCount(); }
    bool setChangeHandler(Changed changed) override { return m_inner.setChangeHandler(std::move(changed)); }
    void read(qsizetype maximumTextBytes, WantsText wantsText, Done done) override
    {
        ++started;
        m_inner.read(maximumTextBytes, std::move(wantsText), [this, done](Content content) {
            ++finished;
            QElapsedTimer timer;
            timer.start();
            done(std::move(content));
            longestAnswerMs = std::max(longestAnswerMs, double(timer.nsecsElapsed()) / 1e6);
        });
    }
    void clearContents() override { m_inner.clearContents(); }
    void setString(const QString &text) override { m_inner.setString(text); }

private:
    Pasteboard &m_inner;
};
