// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Pasteboard.h"

#include <QObject>

#include <atomic>
#include <memory>

// The clipboard of a Wayland session through the compositor's data control
// (zwlr_data_control_v1, offered by KWin and the wlroots compositors to clipboard managers): it
// sees every new selection, whichever window has the keyboard. Everything Wayland runs on a
// worker thread over a connection of its own, so an owner that is slow to answer holds up
// only the reads queued behind it, never the main loop.
class DataControlPasteboard : public QObject, public Pasteboard
{
    Q_OBJECT
public:
    // How long a read waits for each piece of the owner's answer, and for all of it.
    static constexpr int silenceTimeoutMs = 5000;
    static constexpr int readTimeoutMs = 60000;

    // Null when the compositor offers no data control (or there is no compositor).
    static std::unique_ptr<DataControlPasteboard> connect();
    // Stops the reads under way at once; their callbacks never run.
    ~DataControlPasteboard() override;

    qint64 changeCount() const override { return m_changeCount.load(); }
    bool setChangeHandler(Changed changed) override;
    void read(qsizetype maximumTextBytes, WantsText wantsText, Done done) override;
    void clearContents() override;
    void setString(const QString &text) override;

    struct Worker;

private:
    explicit DataControlPasteboard(std::unique_ptr<Worker> worker);
    // From any thread: the handler runs on this object's, soon after.
    void reportChange();

    std::unique_ptr<Worker> m_worker;
    std::atomic<qint64> m_changeCount = 0;
    Changed m_changed;
};
