// SPDX-License-Identifier: GPL-3.0-or-later
// A small MPRIS player for the script runner's tests. It owns the bus name given on the command
// line and answers the player interface from its arguments:
//   --name NAME          bus name suffix (org.mpris.MediaPlayer2.NAME)
//   --status S           Playing, Paused or Stopped
//   --title T --artist A[,B...] --art URL --length-us N --position-us N
//   --title-file F --art-file F   the title or the cover address read from a file (UTF-8), for
//                                 values longer than a command line may be
//   --shuffle true|false | --no-shuffle
//   --hang               never answer the player's properties
// org.pellori.TestPlayer.Calls on the same object returns the player methods called so far.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <cstdio>

namespace {

// The options are copied into a Player, which is put on the bus before the process enters its
// event loop. From then on each message goes through handleMessage(), which answers from the
// fields and changes some of them. The property map is built anew for every query, so a PlayPause
// or a new Shuffle value shows in the next answer.
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The fields are filled before the object is registered. Afterwards only status, shuffle and calls
// change, and title, position and the rest stay fixed even while the status is Playing.
class Player : public QDBusVirtualObject
{
public:
    QString status;
    QString title;
    QStringList artists;
    QString art;
    qint64 length = 0;
    qint64 position = 0;
    // Kept apart from the value of shuffle: if false, the property is missing from GetAll, and
    // both Get and Set answer with an error.
    bool hasShuffle = true;
    bool shuffle = false;
    bool hang = false;
    QStringList calls;

    QString introspect(const QString &) const override { return {}; }

    // Returning true tells Qt that the message is dealt with, whether a reply was sent or held
    // back on purpose. Returning false leaves it to Qt to answer with an error.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString interface = message.interface();
        const QString member = message.member();
        const QVariantList args = message.arguments();

        // Comes before the check for hang, so a test can still ask a hanging player for its calls.
        if (interface == QLatin1String("org.pellori.TestPlayer") && member == QLatin1String("Calls")) {
            connection.send(message.createReply(QVariant(calls)));
            return true;
        }
        if (interface == propertiesInterface) {
            if (hang)
                return true; // swallowed: the caller waits for its timeout
            // The first argument names the interface asked for. A missing argument reads as an
            // empty string and is refused as well.
            if (args.value(0).toString() != playerInterface) {
                connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such interface")));
                return true;
            }
            if (member == QLatin1String("GetAll")) {
                connection.send(message.createReply(QVariant(properties())));
                return true;
            }
            if (member == QLatin1String("Get")) {
                const QVariantMap all = properties();
                const QString name = args.value(1).toString();
                if (!all.contains(name)) {
                    connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
                    return true;
                }
                // Get returns a D-Bus variant, hence the QDBusVariant around the value; without it
                // the bare type would be sent.
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(name)))));
                return true;
            }
            if (member == QLatin1String("Set")) {
                // Shuffle is the only writable property, and only if the player has it.
                if (args.value(1).toString() != QLatin1String("Shuffle") || !hasShuffle) {
                    connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("read-only")));
                    return true;
                }
                // The new value arrives inside a D-Bus variant and is unwrapped before the
                // conversion. The call is recorded with its value, for example "Shuffle=true".
                shuffle = args.value(2).value<QDBusVariant>().variant().toBool();
                calls.append(QStringLiteral("Shuffle=") + (shuffle ? QStringLiteral("true") : QStringLiteral("false")));
                connection.send(message.createReply());
                return true;
            }
        }
        if (interface == playerInterface) {
            // Playing becomes Paused; any other status, Stopped included, becomes Playing. Next
            // and Previous are only recorded, and other members are refused before they reach the
            // list.
            if (member == QLatin1String("PlayPause"))
                status = status == QLatin1String("Playing") ? QStringLiteral("Paused") : QStringLiteral("Playing");
            else if (member != QLatin1String("Next") && member != QLatin1String("Previous"))
                return false;
            calls.append(member);
            connection.send(message.createReply());
            return true;
        }
        // Also reached by an unknown member of the properties interface, which matches none of the
        // cases above.
        return false;
    }

private:
    QVariantMap properties() const
    {
        QVariantMap metadata;
        // Wrapped as an object path because MPRIS defines the track id with that D-Bus type; a
        // plain string would have another signature.
        metadata.insert(QStringLiteral("mpris:trackid"),
                        QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/pellori/track/1"))));
        metadata.insert(QStringLiteral("xesam:title"), title);
        metadata.insert(QStringLiteral("xesam:artist"), artists);
        // Without a cover the key is left out altogether, while an empty title or artist list is
        // still sent.
        if (!art.isEmpty())
            metadata.insert(QStringLiteral("mpris:artUrl"), art);
        metadata.insert(QStringLiteral("mpris:length"), length);
        QVariantMap all;
        all.insert(QStringLiteral("PlaybackStatus"), status);
        all.insert(QStringLiteral("Metadata"), metadata);
        all.insert(QStringLiteral("Position"), position);
        all.insert(QStringLiteral("CanControl"), true);
        if (hasShuffle)
            all.insert(QStringLiteral("Shuffle"), shuffle);
        return all;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QStringList valued = {"name",      "status",      "title",   "artist",     "art",
                                "length-us", "position-us", "shuffle", "title-file", "art-file"};
    for (const QString &option : valued)
        parser.addOption(QCommandLineOption(option, option, QStringLiteral("value")));
    parser.addOption(QCommandLineOption(QStringLiteral("no-shuffle")));
    parser.addOption(QCommandLineOption(QStringLiteral("hang")));
    parser.process(app);

    Player player;
    player.status = parser.value(QStringLiteral("status"));
    player.title = parser.value(QStringLiteral("title"));
    // Splitting an empty string would give one empty artist, so without the option the list is
    // left empty. "A,B" gives two artists.
    if (parser.isSet(QStringLiteral("artist")))
        player.artists = parser.value(QStringLiteral("artist")).split(QLatin1Char(','));
    player.art = parser.value(QStringLiteral("art"));
    // An absent option counts as success and leaves the value alone. If it is given, the file's
    // text replaces what --title or --art had set; only a file that cannot be opened gives false.
    auto fromFile = [&](const QString &option, QString &value) {
        if (!parser.isSet(option))
            return true;
        QFile file(parser.value(option));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        value = QString::fromUtf8(file.readAll());
        return true;
    };
    if (!fromFile(QStringLiteral("title-file"), player.title) || !fromFile(QStringLiteral("art-file"), player.art)) {
        std::fprintf(stderr, "test player: cannot read a value file\n");
        return 1;
    }
    // A missing or malformed number becomes 0.
    player.length = parser.value(QStringLiteral("length-us")).toLongLong();
    player.position = parser.value(QStringLiteral("position-us")).toLongLong();
    player.hasShuffle = !parser.isSet(QStringLiteral("no-shuffle"));
    // Only the exact word "true" switches it on.
    player.shuffle = parser.value(QStringLiteral("shuffle")) == QLatin1String("true");
    player.hang = parser.isSet(QStringLiteral("hang"));

    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object comes first, so whoever sees the name appear can call it at once. If either step
    // fails, for instance because the name is taken, the process ends with 1 instead of running
    // unreachable.
    if (!bus.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), &player)
        || !bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + parser.value(QStringLiteral("name")))) {
        std::fprintf(stderr, "test player: cannot register on the session bus\n");
        return 1;
    }
    return app.exec();
}
