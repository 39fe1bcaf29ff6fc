// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QPoint>
#include <QString>

// The pointer and keys of a GNOME Wayland session, moved by the compositor itself through
// mutter's remote desktop service, as a remote-desktop client does: XTest moves only Xwayland's
// idea of the pointer, and Xwayland hears nothing of the pointer over native windows. The
// session holds a screen cast stream of the monitor, the frame its absolute motion is measured
// in. Calls return once mutter has taken the event; it handles them in order.
class MutterInput
{
public:
    explicit MutterInput(const QDBusConnection &bus = QDBusConnection::sessionBus());
    ~MutterInput();
    MutterInput(const MutterInput &) = delete;
    MutterInput &operator=(const MutterInput &) = delete;

    // Opens the session on the monitor named `connector` (mutter's virtual monitor is "Meta-0").
    bool start(const QString &connector = QStringLiteral("Meta-0"));
    bool moveTo(QPoint to);
    // Moves to `to` in relative steps of a few points, as a mouse does. Xwayland tells an X
    // window the pointer left it for a native window only when the pointer moves relatively.
    bool glide(QPoint to);
    // Buttons as X numbers them: 1 left, 2 middle, 3 right.
    bool press(int button = 1);
    bool release(int button = 1);
    bool click(int button = 1);
    // A key chord as X names its keys, modifiers joined with '+': "Escape", "ctrl+Right".
    bool key(const QString &chord);
    // Text as a keyboard types it, a keysym per character.
    bool type(const QString &text);
    // The last error mutter gave, for a failing test's message.
    QString error() const { return m_error; }

private:
    bool call(const QString &method, const QVariantList &arguments);
    bool keysym(quint32 sym, bool pressed);

    QDBusConnection m_bus;
    QString m_session;
    QString m_stream;
    QString m_error;
    QPoint m_position; // where the last move left the pointer
};
