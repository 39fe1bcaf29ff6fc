// SPDX-License-Identifier: GPL-3.0-or-later
#include "MutterInput.h"

#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QHash>

#include <algorithm>
#include <cstdlib>

namespace {

// Sends pointer and key events to mutter over D-Bus, as calls on one remote desktop session.
// start() has to succeed first: it creates that session, joins a screen cast to it, records a
// monitor and then starts it. The input methods translate buttons, key names and characters into
// the codes the service takes, and all end in call(), which blocks for the reply. A false result
// leaves its reason in m_error, which a later success does not clear.
const QString kRemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kRemoteSession = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
const QString kScreenCast = QStringLiteral("org.gnome.Mutter.ScreenCast");

// evdev's button codes, which the service takes.
int evdevButton(int button)
{
    // X counts middle before right and evdev the reverse, so a plain offset would swap them. Any
    // other number, 1 included, is left.
    switch (button) {
    case 2:
        return 0x112; // BTN_MIDDLE
    case 3:
        return 0x111; // BTN_RIGHT
    default:
        return 0x110; // BTN_LEFT
    }
}

quint32 namedKeysym(const QString &name)
{
    static const QHash<QString, quint32> names{
        {QStringLiteral("Escape"), 0xff1b}, {QStringLiteral("Return"), 0xff0d}, {QStringLiteral("BackSpace"), 0xff08},
        {QStringLiteral("Tab"), 0xff09},    {QStringLiteral("Left"), 0xff51},   {QStringLiteral("Up"), 0xff52},
        {QStringLiteral("Right"), 0xff53},  {QStringLiteral("Down"), 0xff54},   {QStringLiteral("space"), 0x20},
        {QStringLiteral("ctrl"), 0xffe3},   {QStringLiteral("shift"), 0xffe1},  {QStringLiteral("alt"), 0xffe9},
        {QStringLiteral("super"), 0xffeb},
    };
    if (const auto found = names.constFind(name); found != names.cend())
        return *found;
    // An unknown longer name or an empty part, as in "ctrl+", gives 0, which key() treats as an
    // error.
    return name.size() == 1 ? quint32(name.at(0).unicode()) : 0;
}

// Latin-1 characters are their own keysyms; the rest of Unicode is offset.
quint32 characterKeysym(char32_t c)
{
    // A newline's own code, 0x0a, is not the Return keysym. As an example of the offset, U+20AC
    // becomes 0x010020ac.
    if (c == '\n')
        return 0xff0d;
    return c < 0x100 ? quint32(c) : 0x01000000 + quint32(c);
}

} // namespace

MutterInput::MutterInput(const QDBusConnection &bus)
    : m_bus(bus)
{
}

MutterInput::~MutterInput()
{
    if (!m_session.isEmpty())
        call(QStringLiteral("Stop"), {});
}

bool MutterInput::start(const QString &connector)
{
    QDBusInterface remote(kRemoteDesktop, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kRemoteDesktop, m_bus);
    const QDBusReply<QDBusObjectPath> session = remote.call(QStringLiteral("CreateSession"));
    if (!session.isValid()) {
        m_error = session.error().message();
        return false;
    }
    // Kept before the remaining steps, so the destructor also stops a session whose start() failed
    // further on.
    m_session = session.value().path();
    QDBusInterface remoteSession(kRemoteDesktop, m_session, kRemoteSession, m_bus);
    const QString id = remoteSession.property("SessionId").toString();

    // The screen cast joined to it: absolute motion names a stream to place the pointer on.
    QDBusInterface cast(kScreenCast, QStringLiteral("/org/gnome/Mutter/ScreenCast"), kScreenCast, m_bus);
    const QDBusReply<QDBusObjectPath> castSession =
        cast.call(QStringLiteral("CreateSession"), QVariantMap{{QStringLiteral("remote-desktop-session-id"), id}});
    if (!castSession.isValid()) {
        m_error = castSession.error().message();
        return false;
    }
    QDBusInterface castCalls(kScreenCast, castSession.value().path(), kScreenCast + QStringLiteral(".Session"), m_bus);
    const QDBusReply<QDBusObjectPath> stream = castCalls.call(QStringLiteral("RecordMonitor"), connector, QVariantMap());
    if (!stream.isValid()) {
        m_error = stream.error().message();
        return false;
    }
    m_stream = stream.value().path();
    return call(QStringLiteral("Start"), {});
}

bool MutterInput::moveTo(QPoint to)
{
    // The C++ types set the D-Bus signature, hence the casts to double.
    if (!call(QStringLiteral("NotifyPointerMotionAbsolute"), {m_stream, double(to.x()), double(to.y())}))
        return false;
    // Nothing reads the pointer back, so glide() counts from here; it begins at (0, 0) until a
    // first moveTo().
    m_position = to;
    return true;
}

bool MutterInput::glide(QPoint to)
{
    // Mutter does not accelerate a virtual pointer's relative motion.
    constexpr int kStep = 8;
    while (m_position != to) {
        const QPoint left = to - m_position;
        // The longer axis sets the count, rounded up. With (20, -5) left, 3 steps give (6, -1);
        // then (14, -4) gives (7, -2), and the last (7, -2) lands exactly. Recounting each round
        // absorbs the division's remainders, and the longer axis moves at least 1, so the loop
        // ends.
        const int steps = std::max({1, (std::abs(left.x()) + kStep - 1) / kStep, (std::abs(left.y()) + kStep - 1) / kStep});
        const QPoint step(left.x() / steps, left.y() / steps);
        if (!call(QStringLiteral("NotifyPointerMotionRelative"), {double(step.x()), double(step.y())}))
            return false;
        m_position += step;
    }
    return true;
}

bool MutterInput::press(int button)
{
    return call(QStringLiteral("NotifyPointerButton"), {evdevButton(button), true});
}

bool MutterInput::release(int button)
{
    return call(QStringLiteral("NotifyPointerButton"), {evdevButton(button), false});
}

bool MutterInput::click(int button) { return press(button) && release(button); }

bool MutterInput::key(const QString &chord)
{
    QList<quint32> syms;
    // The whole chord is resolved before a key goes down, so an unknown name leaves nothing held.
    for (const QString &part : chord.split(QLatin1Char('+'))) {
        const quint32 sym = namedKeysym(part);
        if (sym == 0) {
            m_error = QStringLiteral("no keysym for ") + part;
            return false;
        }
        syms.append(sym);
    }
    bool ok = true;
    for (const quint32 sym : std::as_const(syms))
        ok = keysym(sym, true) && ok;
    // Released in reverse, so "ctrl+Right" lets go of Right first. keysym() stands before ok so
    // that an earlier failure cannot skip a release.
    for (auto sym = syms.crbegin(); sym != syms.crend(); ++sym)
        ok = keysym(*sym, false) && ok;
    return ok;
}

bool MutterInput::type(const QString &text)
{
    // UCS-4 joins surrogate pairs, giving such a character one keysym instead of two halves.
    for (const char32_t c : text.toUcs4()) {
        if (!keysym(characterKeysym(c), true) || !keysym(characterKeysym(c), false))
            return false;
    }
    return true;
}

bool MutterInput::keysym(quint32 sym, bool pressed)
{
    return call(QStringLiteral("NotifyKeyboardKeysym"), {sym, pressed});
}

bool MutterInput::call(const QString &method, const QVariantList &arguments)
{
    if (m_session.isEmpty()) {
        m_error = QStringLiteral("no session");
        return false;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kRemoteDesktop, m_session, kRemoteSession, method);
    message.setArguments(arguments);
    // A timeout after 10 seconds also arrives as an error message, so it takes the same branch as
    // a refusal.
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        m_error = reply.errorMessage();
        return false;
    }
    return true;
}
