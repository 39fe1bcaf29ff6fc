// SPDX-License-Identifier: GPL-3.0-or-later
#include "MusicController.h"

#include "platform/ArtworkLoader.h"
#include "platform/Clock.h"
#include "platform/MusicScripts.h"
#include "platform/RunningApplications.h"
#include "platform/ScriptRunner.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// A decimal number as the POSIX locale writes it: no blanks, nothing left over, no hex, inf or nan.
bool isDecimalNumber(const QByteArray &text)
{
    int i = 0;
    const int n = int(text.size());
    auto digits = [&] {
        const int start = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    int mantissa = digits();
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

// A number field of the reply; a comma counts as the decimal point; 0 when it does not parse.
double parseNumber(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    QByteArray bytes = text.toLatin1();
    if (text.size() != bytes.size() || !isDecimalNumber(bytes))
        return 0;
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    if (*begin == '+')
        ++begin; // from_chars takes no plus sign
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return 0;
    return value;
}

} // namespace

using namespace MusicScripts;

MusicController::MusicController(Clock &clock, RunningApplications &applications, ScriptRunner &scripts,
                                 ArtworkLoader &artworkLoader, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_applications(applications)
    , m_scripts(scripts)
    , m_artworkLoader(artworkLoader)
    , m_debug(qEnvironmentVariableIsSet("PELLORI_DEBUG"))
{
    m_thread.setObjectName(QStringLiteral("com.pellori.music"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    m_thread.start(QThread::LowPriority);
    QPointer<MusicController> self(this);
    m_hearsApplications = m_applications.setChangeHandler([self] {
        if (self && self->m_pollInterval)
            self->refresh();
    });
}

MusicController::~MusicController()
{
    if (m_hearsApplications)
        m_applications.setChangeHandler({});
    // Work not yet started is dropped; a script in progress is waited for (its calls are bounded).
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void MusicController::onQueue(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_worker, std::move(work), Qt::QueuedConnection);
}

void MusicController::startPolling(double interval)
{
    if (m_pollInterval)
        return;
    m_pollInterval = interval;
    refresh();
}

void MusicController::stopPolling()
{
    m_pollInterval.reset();
    m_timer.reset();
}

// Polls while a player runs, or always where the applications cannot tell when one starts.
void MusicController::keepPolling(bool anyRunning)
{
    if (!m_pollInterval)
        return;
    if (m_hearsApplications && !anyRunning) {
        // Stopped, not destroyed: this may run inside the timer's own call.
        if (m_timer)
            m_timer->cancel();
        return;
    }
    if (m_timer && m_timer->isActive())
        return;
    QPointer<MusicController> self(this);
    m_timer = m_clock.repeating(
        *m_pollInterval,
        [self] {
            if (self)
                self->refresh();
        },
        Clock::Precision::coarse);
}

void MusicController::refresh()
{
    QList<Source> sources;
    for (Source source : allSources) {
        if (m_applications.isRunning(bundleIdentifier(source)))
            sources.append(source);
    }
    keepPolling(!sources.isEmpty());
    // A poll behind one that still waits on a hung player would only queue up: drop it.
    if (m_isPollPending)
        return;
    if (sources.isEmpty()) {
        if (m_track) {
            setTrack(std::nullopt);
            setArtwork(std::nullopt);
            m_artworkURL.reset();
        }
        return;
    }
    m_isPollPending = true;
    onQueue([this, sources] {
        std::optional<Track> chosen;
        for (Source source : sources) {
            std::optional<Track> track = readTrack(source);
            if (!track)
                continue;
            if (!chosen || (track->isPlaying && !chosen->isPlaying))
                chosen = std::move(track);
        }
        QMetaObject::invokeMethod(
            this,
            [this, chosen]() mutable {
                m_isPollPending = false;
                // Stamped as it reaches this thread: the clock is not shared with the worker.
                if (chosen) {
                    chosen->sampledAt = m_clock.currentDateTime();
                    continuePosition(*chosen, m_track);
                }
                const std::optional<QUrl> url = chosen ? chosen->artworkURL : std::nullopt;
                setTrack(std::move(chosen));
                loadArtwork(url);
            },
            Qt::QueuedConnection);
    });
}

// Spotify's Linux client reports Position 0 whatever the truth. So a 0 from it, for the track
// already shown, is no reading: the shown position carries on by the time that passed since it was
// sampled, while it played (a pause holds it still). A track first seen counts from 0 at that
// moment, its start as far as we can know; any reading above 0 replaces the estimate.
void MusicController::continuePosition(Track &fresh, const std::optional<Track> &shown)
{
    if (fresh.source != Source::spotify || fresh.position != 0 || !shown || shown->source != fresh.source
        || shown->title != fresh.title || shown->artist != fresh.artist || shown->duration != fresh.duration
        || shown->artworkURL != fresh.artworkURL)
        return;
    const double elapsed = shown->isPlaying ? double(shown->sampledAt.msecsTo(fresh.sampledAt)) / 1000.0 : 0.0;
    fresh.position = shown->position + std::max(0.0, elapsed);
    if (fresh.duration > 0)
        fresh.position = std::min(fresh.position, fresh.duration);
}

std::optional<MusicController::Track> MusicController::readTrack(Source source) const
{
    const std::optional<QString> reply = run(statusScript(source));
    return reply ? parseStatusReply(source, *reply) : std::nullopt;
}

std::optional<MusicController::Track> MusicController::parseStatusReply(Source source, const QString &reply)
{
    if (reply.isEmpty())
        return std::nullopt;
    const QStringList fields = reply.split(QLatin1Char('\t'));
    if (fields.size() < 7 || fields[1].isEmpty())
        return std::nullopt;
    Track track;
    track.source = source;
    track.isPlaying = fields[0] == QLatin1String("playing");
    track.title = fields[1];
    track.artist = fields[2];
    if (!fields[3].isEmpty()) {
        QUrl url(fields[3], QUrl::StrictMode);
        if (url.isValid())
            track.artworkURL = url;
    }
    track.position = parseNumber(fields[4]);
    track.duration = parseNumber(fields[5]);
    if (source == Source::spotify)
        track.duration /= 1000.0;
    track.isShuffling = fields[6] == QLatin1String("true");
    return track;
}

std::optional<QString> MusicController::run(const QString &source) const
{
    ScriptResult result = m_scripts.run(source);
    if (result.error) {
        if (m_debug) {
            const QByteArray line = "applescript error: " + result.error->toUtf8() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
            std::fflush(stderr);
        }
        return std::nullopt;
    }
    return result.text;
}

void MusicController::send(Command command)
{
    if (!m_track)
        return;
    const QString script = commandScript(m_track->source, command);
    onQueue([this, script] {
        run(script);
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::erase_if(m_pendingRefreshes, [](const auto &timer) { return !timer->isActive(); });
                m_pendingRefreshes.push_back(m_clock.singleShot(0.2, [this] { refresh(); }));
            },
            Qt::QueuedConnection);
    });
}

void MusicController::loadArtwork(const std::optional<QUrl> &url)
{
    if (url == m_artworkURL)
        return;
    m_artworkURL = url;
    setArtwork(std::nullopt);
    if (!url)
        return;
    QPointer<MusicController> self(this);
    const QUrl &requested = *url;
    m_artworkLoader.load(requested, [self, requested](std::optional<QByteArray> data) {
        if (!self || !data)
            return;
        // Decoding a large cover would stall the page; it happens on a pool thread, which touches
        // nothing of the controller and hands the image back through the application object.
        QThreadPool::globalInstance()->start([self, requested, data = std::move(*data)] {
            QImage image = QImage::fromData(data);
            if (image.isNull())
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, requested, image = std::move(image)]() mutable {
                    // A late answer for an address that is no longer current is dropped.
                    if (!self || self->m_artworkURL != requested)
                        return;
                    self->setArtwork(std::move(image));
                },
                Qt::QueuedConnection);
        });
    });
}

void MusicController::setTrack(std::optional<Track> track)
{
    m_track = std::move(track);
    emit trackChanged();
}

void MusicController::setArtwork(std::optional<QImage> artwork)
{
    m_artwork = std::move(artwork);
    emit artworkChanged();
}
