// SPDX-License-Identifier: GPL-3.0-or-later
#include "FocusTimer.h"

#include "platform/Clock.h"
#include "platform/SoundPlayer.h"

#include <QPointer>
#include <cmath>
#include <limits>

namespace {

// Counts a typed length down to zero on a repeating one-second timer. parse() turns the text into
// seconds, setTyped() puts them in both the duration and the remaining time, start() arms the
// timer, and tick() takes off a second at a time until it pauses the countdown and plays a sound.
// State changes go through three setters, which emit their signal even when the value stays the
// same.
constexpr qint64 longestLength = 356400; // 99 hours

// A no-break space counts too, being in the same Unicode category. A line break does not, so
// parseInteger() refuses a text that ends in one.
bool isTypedSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// An optional sign and one or more ASCII digits, within the signed 64-bit range.
std::optional<qint64> parseInteger(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulated on the negative side, which holds one more value than the positive.
    qint64 value = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        // "42" goes through 0, -4 and -42 and is negated at the end; an overflow in either step
        // refuses the text.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, qint64(u - '0'), &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    // The lowest value has no positive counterpart, so negating it would overflow.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

} // namespace

FocusTimer::FocusTimer(Clock &clock, SoundPlayer &sound, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sound(sound)
{
}

FocusTimer::~FocusTimer() = default;

bool FocusTimer::setTyped(const QString &text)
{
    if (m_isRunning)
        return false;
    const std::optional<double> seconds = parse(text);
    if (!seconds)
        return false;
    setDuration(*seconds);
    setRemaining(*seconds);
    return true;
}

void FocusTimer::start()
{
    if (m_isRunning)
        return;
    // After a pause the countdown goes on from what is left; only one that has run out starts
    // again from the full duration.
    if (!(m_remaining > 0))
        setRemaining(m_duration);
    setRunning(true);
    // A tick that arrives after this object is gone finds a null pointer and does nothing.
    QPointer<FocusTimer> self(this);
    m_timer = m_clock.repeating(1.0, [self] {
        if (self)
            self->tick();
    });
}

void FocusTimer::pause()
{
    setRunning(false);
    m_timer.reset();
}

void FocusTimer::reset()
{
    pause();
    setRemaining(m_duration);
}

void FocusTimer::tick()
{
    // Stopping at exactly 0.0 is what lets the next line compare with equality.
    setRemaining(std::max(m_remaining - 1, 0.0));
    if (m_remaining == 0) {
        pause();
        m_sound.play(QStringLiteral("Glass"));
    }
}

QString FocusTimer::format(double seconds)
{
    // Clamped so that no value can overflow the conversion; far beyond anything parse() gives.
    const double whole = std::ceil(std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, 1e15));
    const qint64 total = qint64(whole);
    // Seconds are padded to two digits: 61.2 was rounded up to 62 and shows as "1:02".
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString FocusTimer::trimmedTyped(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTypedSpace(text.at(begin)))
        ++begin;
    while (end > begin && isTypedSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<double> FocusTimer::parse(const QString &text)
{
    const QString trimmed = trimmedTyped(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QList<QStringView> pieces = QStringView(trimmed).split(QLatin1Char(':'));

    qint64 total = 0;
    if (pieces.size() == 1) {
        const std::optional<qint64> minutes = parseInteger(pieces.at(0));
        if (!minutes || __builtin_mul_overflow(*minutes, qint64(60), &total))
            return std::nullopt;
    } else if (pieces.size() == 2) {
        const QStringView minutesText = pieces.at(0);
        const QStringView secondsText = pieces.at(1);
        if (secondsText.size() > 2)
            return std::nullopt;
        // An empty side counts as zero: ":30" is 30 seconds and "5:" is 300. A lone ":" gives 0,
        // which the range check below refuses.
        const std::optional<qint64> minutes = minutesText.isEmpty() ? std::optional<qint64>(0) : parseInteger(minutesText);
        const std::optional<qint64> seconds = secondsText.isEmpty() ? std::optional<qint64>(0) : parseInteger(secondsText);
        if (!minutes || !seconds || *seconds > 59)
            return std::nullopt;
        if (__builtin_mul_overflow(*minutes, qint64(60), &total) || __builtin_add_overflow(total, *seconds, &total))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Negative totals end here as well, since parseInteger() accepts a sign: "-5" gives -300. At
    // the top, "5940:00" is exactly the limit and passes, while "5940:01" does not.
    if (total < 1 || total > longestLength)
        return std::nullopt;
    return double(total);
}

void FocusTimer::setDuration(double value)
{
    m_duration = value;
    emit durationChanged();
}

void FocusTimer::setRemaining(double value)
{
    m_remaining = value;
    emit remainingChanged();
}

void FocusTimer::setRunning(bool value)
{
    m_isRunning = value;
    emit isRunningChanged();
}
