// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryWriter.h"

HistoryWriter::HistoryWriter(QString path, Write write)
    : m_path(std::move(path))
    , m_write(std::move(write))
    , m_thread([this] { run(); })
{
}

HistoryWriter::~HistoryWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void HistoryWriter::submit(Encode encode)
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting = std::move(encode);
    }
    m_changed.notify_all();
}

void HistoryWriter::flush()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_waiting && !m_writing; });
}

void HistoryWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_waiting || m_stopping; });
        // Stopping still writes what waits: quitting must leave the last state on disk.
        if (!m_waiting)
            return;
        Encode encode = std::move(*m_waiting);
        m_waiting.reset();
        m_writing = true;
        lock.unlock();
        m_write(m_path, encode());
        // The state's own data goes here, not under the lock.
        encode = nullptr;
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}
