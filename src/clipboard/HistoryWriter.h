// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Saves one file on a thread of its own, so that encoding and writing a large history never
// holds up the main loop. Only the newest state matters: one that is still waiting when a
// newer one comes is dropped, and every write is one whole state.
class HistoryWriter
{
public:
    // Runs on the writer's thread and makes the bytes of one state.
    using Encode = std::function<QByteArray()>;
    // Called on the writer's thread; false when the write failed (the old file stays).
    using Write = std::function<bool(const QString &path, const QByteArray &bytes)>;

    explicit HistoryWriter(QString path, Write write);
    // Writes the state still waiting, then ends the thread.
    ~HistoryWriter();

    HistoryWriter(const HistoryWriter &) = delete;
    HistoryWriter &operator=(const HistoryWriter &) = delete;

    // Replaces the state waiting to be written, if any.
    void submit(Encode encode);
    // Returns once the newest state submitted so far has been written (or has failed to be).
    void flush();

private:
    void run();

    const QString m_path;
    const Write m_write;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Encode> m_waiting;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread;
};
