// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "music/MusicController.h"
#include "platform/ArtworkLoader.h"
#include "platform/RunningApplications.h"
#include "platform/ScriptRunner.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>

// Fakes of the music controller's ports: which players run, what their scripts answer, the downloads.

class FakeRunningApplications : public RunningApplications
{
public:
    QSet<QString> running;
    int lookups = 0;
    // Whether it tells the controller when an application starts or ends; set before the
    // controller is made.
    bool reportsChanges = false;
    Changed changed;

    bool isRunning(const QString &bundleIdentifier) override
    {
        ++lookups;
        return running.contains(bundleIdentifier);
    }
    bool setChangeHandler(Changed handler) override
    {
        if (reportsChanges)
            changed = std::move(handler);
        return reportsChanges;
    }
    // An application started or ended.
    void report()
    {
        if (changed)
            changed();
    }
};

// Answers scripts from a table; called on the controller's worker thread, read by the test.
class FakeScriptRunner : public ScriptRunner
{
public:
    void setResult(const QString &script, const ScriptResult &result)
    {
        QMutexLocker lock(&m_mutex);
        m_results.insert(script, result);
    }
    void setReply(MusicController::Source source, const QString &reply)
    {
        setResult(MusicScripts::statusScript(source), {reply, std::nullopt});
    }
    QStringList scripts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_ran;
    }
    bool ranOnlyOffThread(QThread *thread) const
    {
        QMutexLocker lock(&m_mutex);
        return !m_threads.contains(thread);
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_ran.clear();
    }

    ScriptResult run(const QString &source) override
    {
        QMutexLocker lock(&m_mutex);
        m_ran.append(source);
        m_threads.insert(QThread::currentThread());
        return m_results.value(source);
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, ScriptResult> m_results;
    QStringList m_ran;
    QSet<QThread *> m_threads;
};

// Keeps every request; the test answers them, in any order.
class FakeArtworkLoader : public ArtworkLoader
{
public:
    struct Request {
        QUrl url;
        Done done;
    };
    QList<Request> requests;

    void load(const QUrl &url, Done done) override { requests.append({url, std::move(done)}); }
};

// A cover loader that never answers, for tests that do not look at covers.
class NoArtwork : public ArtworkLoader
{
public:
    void load(const QUrl &, Done) override {}
};

struct FakeMusicPorts {
    FakeRunningApplications applications;
    FakeScriptRunner scripts;
    FakeArtworkLoader artwork;

    // Makes `source` run and answer its status script with a track; after the controller's next
    // refresh() (and the event loop), its isPlaying follows `playing`.
    void play(MusicController::Source source, bool playing = true, const QString &title = QStringLiteral("Song"))
    {
        applications.running.insert(MusicScripts::bundleIdentifier(source));
        scripts.setReply(source, QStringList{playing ? QStringLiteral("playing") : QStringLiteral("paused"), title,
                                             QStringLiteral("Artist"), QString(), QStringLiteral("12"),
                                             QStringLiteral("180"), QStringLiteral("false")}
                                     .join(QLatin1Char('\t')));
    }
    void quit(MusicController::Source source)
    {
        applications.running.remove(MusicScripts::bundleIdentifier(source));
    }
};
