// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinuxScriptRunner.h"

#include "LinuxMprisPlayers.h"
#include "platform/MusicScripts.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <malloc.h>
#include <mutex>

namespace {

// Answers a fixed set of script texts by talking to MPRIS players on the session bus. The
// constructor fills a table from each text to a Script; run() looks the text up, settles on a
// player and hands over to status() or command(). Spotify is addressed by its own bus name, while
// chooseOther() picks among the rest and remembers what it saw for the next call. Bus calls block
// the caller until the reply or the timeout, and a failure comes back as the result's error text.
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A timeout or a refusal also comes back as a message, so callers pass the result through
// errorOf() before using it.
QDBusMessage call(const QDBusConnection &connection, const QString &busName, const QString &interface,
                  const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(busName, objectPath, interface, method);
    message.setArguments(arguments);
    return connection.call(message, QDBus::Block, LinuxMprisPlayers::callTimeoutMs);
}

// One GetAll brings status, metadata, position and shuffle in a single round trip. The same
// message serves the blocking call to Spotify and the parallel calls in chooseOther().
QDBusMessage getAllMessage(const QString &busName)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busName, objectPath, propertiesInterface,
                                                          QStringLiteral("GetAll"));
    message.setArguments({playerInterface});
    return message;
}

// Nothing means success. Any message that is neither a reply nor an error, such as a
// default-constructed one, counts as a failure too.
std::optional<QString> errorOf(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ReplyMessage)
        return std::nullopt;
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return QStringLiteral("no reply from ") + reply.service();
}

// Nested containers arrive still marshalled; plain values arrive as themselves.
QVariantMap toMap(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

QStringList toStringList(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QStringList>(value.value<QDBusArgument>());
    // A player may send a single string where a list is expected; it becomes a list of one.
    if (value.metaType().id() == QMetaType::QString)
        return {value.toString()};
    return value.toStringList();
}

// Cuts at most `limit` units off the front of `text`, where a character (a whole grapheme) ends.
QStringView cut(QStringView text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // Enough beyond the cut for the finder to see the character that straddles it.
    const QStringView window = text.first(std::min(text.size(), limit + 64));
    // With a limit of 4096 and a character covering units 4095 to 4097, position 4096 is no
    // boundary, so the cut falls back to 4095.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(limit);
    if (finder.isAtBoundary())
        return text.first(limit);
    const qsizetype boundary = finder.toPreviousBoundary();
    // A first character longer than the whole limit has its boundary at 0; it is split at the
    // limit rather than giving an empty text.
    return text.first(boundary > 0 ? boundary : limit);
}

// Tab is a control character, so this also keeps values from containing the separator that
// status() joins its fields with.
bool breaksTheLine(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

// 1500000 becomes "1.500"; QString::number writes a point whatever the locale.
QString seconds(qint64 microseconds) { return QString::number(double(microseconds) / 1e6, 'f', 3); }

} // namespace

// Cutting comes first, so only the bounded part is copied and scanned. Each replacement is one
// unit for one, so the length stays within the limit.
QString LinuxScriptRunner::oneLine(QStringView text)
{
    QString line = cut(text, maximumTextLength).toString();
    for (QChar &c : line) {
        if (breaksTheLine(c))
            c = QLatin1Char(' ');
    }
    return line;
}

QString LinuxScriptRunner::boundedUrl(const QString &url)
{
    const qsizetype limit =
        url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) ? maximumDataUrlLength : maximumUrlLength;
    if (url.size() > limit || std::any_of(url.cbegin(), url.cend(), breaksTheLine))
        return {};
    return url;
}

LinuxScriptRunner::LinuxScriptRunner(const LinuxMprisPlayers &players)
    : m_players(players)
    , m_connection(players.connection())
{
    // A player's reply arrives whole however large its values (the bus and the demarshalled copy
    // on two threads), and is freed a moment later. The allocator's threshold for giving blocks
    // back to the system rises with each large block freed, so by default a player repeating a
    // 10 MB title every poll would keep some 30 MB resident for as long as it plays. A fixed
    // threshold maps every block of a megabyte or more on its own and unmaps it when freed.
    static std::once_flag fixedThreshold;
    // The threshold belongs to the whole process, so one call is enough however many runners are
    // made.
    std::call_once(fixedThreshold, [] { ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
    using MusicScripts::Command;
    for (MusicScripts::Source source : MusicScripts::allSources) {
        Script script;
        script.bundleIdentifier = MusicScripts::bundleIdentifier(source);
        script.isSpotify = source == MusicScripts::Source::spotify;
        // Inserted while `command` is still unset, which is what marks a status script. The loop
        // below reuses the same object, so this must stay ahead of it.
        m_scripts.insert(MusicScripts::statusScript(source), script);
        for (Command command : MusicScripts::allCommands) {
            script.command = command;
            script.times = MusicScripts::repeatCount(source, command);
            m_scripts.insert(MusicScripts::commandScript(source, command), script);
        }
    }
}

ScriptResult LinuxScriptRunner::run(const QString &source)
{
    // The whole text is the key: a script differing by one space is refused.
    const auto it = m_scripts.constFind(source);
    if (it == m_scripts.constEnd())
        return {std::nullopt, QStringLiteral("script refused: not one of the music player scripts")};
    // "if application ... is running": a player that is not on the bus is not asked anything.
    if (it->isSpotify) {
        if (!m_players.hasSpotify())
            return {};
        const QString &busName = LinuxMprisPlayers::spotifyName;
        if (it->command)
            return command(busName, *it);
        return status(m_connection.call(getAllMessage(busName), QDBus::Block, LinuxMprisPlayers::callTimeoutMs),
                      busName, *it);
    }
    const QStringList others = m_players.others();
    if (others.isEmpty())
        return {};
    // A command goes to the player chosen last, normally the one the last status described,
    // without asking all of them again. Only when that one has left the bus is a new choice made.
    if (it->command)
        return command(others.contains(m_chosen) ? m_chosen : chooseOther(others), *it);
    // The replies gathered for the choice are kept, so the chosen player's status needs no second
    // call and matches what the choice was based on.
    QHash<QString, QDBusMessage> replies;
    const QString busName = chooseOther(others, &replies);
    return status(replies.value(busName), busName, *it);
}

QString LinuxScriptRunner::chooseOther(const QStringList &names, QHash<QString, QDBusMessage> *replies)
{
    // All calls are sent before the first wait, so their timeouts run side by side.
    QList<QDBusPendingCall> calls;
    for (const QString &name : names)
        calls.append(m_connection.asyncCall(getAllMessage(name), LinuxMprisPlayers::callTimeoutMs));
    QList<LinuxMprisPlayers::Candidate> candidates;
    for (qsizetype i = 0; i < names.size(); ++i) {
        calls[i].waitForFinished();
        const QDBusMessage reply = calls[i].reply();
        if (replies)
            replies->insert(names[i], reply);
        // Stays empty when the player failed to answer.
        QString playback;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            playback = toMap(reply.arguments().first()).value(QStringLiteral("PlaybackStatus")).toString();
        // Creates a blank entry on the first look. The reference holds only until the next
        // insertion into m_seen, so it must not be kept across iterations.
        LinuxMprisPlayers::Candidate &seen = m_seen[names[i]];
        // A pause seen happen is dated; one found on the first look is older than any of those.
        if (playback == QLatin1String("Paused") && !seen.playbackStatus.isEmpty()
            && seen.playbackStatus != QLatin1String("Paused"))
            seen.pausedAt = ++m_ticks;
        // A missed answer keeps the older status: Playing, no reply, then Paused still counts as a
        // pause seen happen and gets the next tick.
        if (!playback.isEmpty())
            seen.playbackStatus = playback;
        seen.name = names[i];
        candidates.append({names[i], playback, seen.pausedAt});
    }
    // Players that left the bus are forgotten, so one that returns is on its first look again.
    for (auto it = m_seen.begin(); it != m_seen.end();)
        it = names.contains(it.key()) ? std::next(it) : m_seen.erase(it);
    m_chosen = LinuxMprisPlayers::choose(candidates, m_chosen);
    return m_chosen;
}

ScriptResult LinuxScriptRunner::status(const QDBusMessage &reply, const QString &busName, const Script &script)
{
    if (auto error = errorOf(reply))
        return {std::nullopt, error};
    if (reply.arguments().isEmpty())
        return {std::nullopt, QStringLiteral("empty reply from ") + busName};
    const QVariantMap properties = toMap(reply.arguments().first());

    const QString playback = properties.value(QStringLiteral("PlaybackStatus")).toString();
    QString state;
    if (playback == QLatin1String("Playing"))
        state = QStringLiteral("playing");
    else if (playback == QLatin1String("Paused"))
        state = QStringLiteral("paused");
    else
        return {QString(), std::nullopt}; // stopped: the script returns ""

    const QVariantMap metadata = toMap(properties.value(QStringLiteral("Metadata")));
    // A missing length or position reads as 0.
    const qint64 length = metadata.value(QStringLiteral("mpris:length")).toLongLong();
    const qint64 position = properties.value(QStringLiteral("Position")).toLongLong();
    // Artists are joined only as far as the field shows them.
    QString artists;
    for (const QString &artist : toStringList(metadata.value(QStringLiteral("xesam:artist")))) {
        if (artists.size() >= maximumTextLength)
            break;
        if (!artists.isEmpty())
            artists += QStringLiteral(", ");
        // The joined text can pass the limit: 4095 units, a separator and a further 4096 make
        // 8193. oneLine() trims it below.
        artists += cut(artist, maximumTextLength);
    }
    // The order is the reply's format, so a new or moved field changes what the reader of the
    // reply gets. A length of 215000000 microseconds is "215000" (milliseconds) for Spotify and
    // "215.000" (seconds) for the others.
    const QStringList fields = {
        state,
        oneLine(metadata.value(QStringLiteral("xesam:title")).toString()),
        oneLine(artists),
        boundedUrl(metadata.value(QStringLiteral("mpris:artUrl")).toString()),
        seconds(position),
        script.isSpotify ? QString::number(length / 1000) : seconds(length),
        properties.value(QStringLiteral("Shuffle")).toBool() ? QStringLiteral("true") : QStringLiteral("false"),
    };
    return {fields.join(QLatin1Char('\t')), std::nullopt};
}

ScriptResult LinuxScriptRunner::command(const QString &busName, const Script &script)
{
    using MusicScripts::Command;
    // run() comes here only when `command` is set; dereferencing an empty optional would be
    // undefined.
    switch (*script.command) {
    case Command::playPause:
    case Command::next:
    case Command::previous: {
        const QString method = script.command == Command::playPause ? QStringLiteral("PlayPause")
            : script.command == Command::next                       ? QStringLiteral("Next")
                                                                    : QStringLiteral("Previous");
        // Each press waits for its reply before the next is sent. The first failure ends the loop,
        // and presses already made stand.
        for (int i = 0; i < script.times; ++i) {
            if (auto error = errorOf(call(m_connection, busName, playerInterface, method)))
                return {std::nullopt, error};
        }
        break;
    }
    // MPRIS has no toggle for shuffle, so the current value is read and its opposite written.
    case Command::toggleShuffle: {
        const QDBusMessage reply = call(m_connection, busName, propertiesInterface, QStringLiteral("Get"),
                                        {playerInterface, QStringLiteral("Shuffle")});
        if (auto error = errorOf(reply))
            return {std::nullopt, error};
        if (reply.arguments().isEmpty())
            return {std::nullopt, QStringLiteral("empty reply from ") + busName};
        QVariant value = reply.arguments().first();
        // Get wraps the property in a variant, which must be opened before toBool() can read the
        // value.
        if (value.canConvert<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        const QDBusMessage set = call(m_connection, busName, propertiesInterface, QStringLiteral("Set"),
                                      {playerInterface, QStringLiteral("Shuffle"),
                                       QVariant::fromValue(QDBusVariant(!value.toBool()))});
        if (auto error = errorOf(set))
            return {std::nullopt, error};
        break;
    }
    }
    // Neither value nor error: a command that worked looks the same as one for which no player was
    // running.
    return {};
}
