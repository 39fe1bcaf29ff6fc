// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Clock.h"

#include <map>
#include <memory>

// A clock that moves only when a test calls advance(); timers fire in deadline order.
class ManualClock : public Clock
{
public:
    double now() const override { return m_now; }
    QDateTime currentDateTime() const override
    {
        // Wall time is the epoch plus the elapsed seconds, cut to whole milliseconds: 1.5 s past
        // noon reads 12:00:01.500.
        return m_epoch.addMSecs(qint64(m_now * 1000.0));
    }
    void setEpoch(const QDateTime &epoch) { m_epoch = epoch; }

    std::unique_ptr<ClockTimer> singleShot(double seconds, std::function<void()> callback) override
    {
        // An interval of zero is what marks an entry as firing once.
        return add(seconds, 0.0, std::move(callback));
    }
    std::unique_ptr<ClockTimer> repeating(double seconds, std::function<void()> callback, Precision) override
    {
        // The first call comes one full period from now. The precision is ignored, since deadlines
        // here are exact.
        return add(seconds, seconds, std::move(callback));
    }

    // Moves time forward, firing every timer that comes due on the way, each at its own deadline.
    void advance(double seconds)
    {
        const double end = m_now + seconds;
        for (;;) {
            // The map is sorted by deadline, so its first active entry is the next to fire.
            // Cancelled ones are dropped when they reach the front.
            auto it = m_entries.begin();
            while (it != m_entries.end() && !it->second->active)
                it = m_entries.erase(it);
            // The small tolerance absorbs rounding: three steps of 0.1 add up to slightly more
            // than 0.3, and advance(0.3) should still fire that timer.
            if (it == m_entries.end() || it->second->deadline > end + 1e-9)
                break;
            auto entry = it->second;
            m_entries.erase(it);
            // Keeps the clock from running backwards for an entry whose deadline is already past.
            m_now = std::max(m_now, entry->deadline);
            if (entry->interval > 0) {
                // Queued again before its callback runs, so the callback can cancel its own timer.
                // A 1 s timer under advance(2.5) fires at 1 and 2, then waits for 3.
                entry->deadline += entry->interval;
                m_entries.emplace(std::make_pair(entry->deadline, m_seq++), entry);
            } else {
                // Cleared before the call, so the handle already reads inactive inside its own
                // callback.
                entry->active = false;
            }
            auto callback = entry->callback;
            callback();
        }
        m_now = end;
    }

    // Timers still waiting to fire.
    int pendingTimers() const
    {
        // Cancelled entries may linger in the map, so its size would count too many.
        int n = 0;
        for (const auto &e : m_entries)
            n += e.second->active ? 1 : 0;
        return n;
    }

private:
    // Shared by the queue and the handle, which lets either one go first.
    struct Entry {
        double deadline = 0;
        double interval = 0;
        bool active = true;
        std::function<void()> callback;
    };
    class Handle : public ClockTimer
    {
    public:
        explicit Handle(std::shared_ptr<Entry> e) : m_entry(std::move(e)) {}
        // The caller has to keep the handle: dropping it cancels the timer.
        ~Handle() override { cancel(); }
        void cancel() override { m_entry->active = false; }
        bool isActive() const override { return m_entry->active; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    std::unique_ptr<ClockTimer> add(double delay, double interval, std::function<void()> callback)
    {
        auto entry = std::make_shared<Entry>();
        entry->deadline = m_now + delay;
        entry->interval = interval;
        entry->callback = std::move(callback);
        m_entries.emplace(std::make_pair(entry->deadline, m_seq++), entry);
        return std::make_unique<Handle>(entry);
    }

    double m_now = 0;
    // Breaks ties between equal deadlines, so timers due together fire in the order they were
    // queued.
    quint64 m_seq = 0;
    QDateTime m_epoch = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    std::multimap<std::pair<double, quint64>, std::shared_ptr<Entry>> m_entries;
};
