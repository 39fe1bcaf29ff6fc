// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinuxPasteboard.h"

#include "X11SelectionReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// Password managers mark a secret with this format instead of a concealed type.
const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");

// Owners write the mark's value by hand: "Secret", "secret\n" and the like all count.
bool isSecretMark(const QByteArray &value) { return value.trimmed().compare("secret", Qt::CaseInsensitive) == 0; }

bool offersText(const QStringList &formats)
{
    // The xcb plugin maps UTF8_STRING, STRING and TEXT to text/plain.
    return formats.contains(QStringLiteral("text/plain"))
        || formats.contains(QStringLiteral("text/plain;charset=utf-8"));
}

// The formats of the owner's targets, named as QClipboard names them.
QStringList formatsOf(const QList<QByteArray> &targets)
{
    QStringList formats;
    for (const QByteArray &target : targets) {
        QString format;
        if (target == "UTF8_STRING" || target == "STRING" || target == "TEXT")
            format = QStringLiteral("text/plain");
        else if (target == "PIXMAP")
            format = QStringLiteral("image/ppm");
        else if (target == "text/x-moz-url")
            format = QStringLiteral("text/uri-list");
        else
            format = QString::fromLatin1(target);
        if (!formats.contains(format))
            formats.append(format);
    }
    return formats;
}

// The text as the owner's best text target gives it.
std::optional<QString> readText(X11SelectionReader &reader, const QList<QByteArray> &targets, qsizetype maximumBytes)
{
    // Best first; the last two are Latin-1.
    static const QByteArray preferred[] = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT"};
    for (const QByteArray &target : preferred) {
        if (!targets.contains(target))
            continue;
        std::optional<QByteArray> bytes = reader.value(target, maximumBytes);
        if (!bytes)
            return std::nullopt;
        if (bytes->endsWith('\0'))
            bytes->chop(1);
        const bool latin1 = target == "STRING" || target == "TEXT";
        return latin1 ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes);
    }
    return std::nullopt;
}

Pasteboard::Content readOverX11(qsizetype maximumTextBytes, const Pasteboard::WantsText &wantsText, int cancelFd)
{
    X11SelectionReader reader(std::chrono::milliseconds(LinuxPasteboard::silenceTimeoutMs),
                              std::chrono::milliseconds(LinuxPasteboard::readTimeoutMs), cancelFd);
    const std::optional<QList<QByteArray>> targets = reader.targets();
    if (!targets)
        return {};
    Pasteboard::Content content{formatsOf(*targets), std::nullopt};
    if (content.types.contains(passwordManagerHint)) {
        const std::optional<QByteArray> hint = reader.value(passwordManagerHint.toLatin1(), 4096);
        if (hint && isSecretMark(*hint))
            content.types.append(QLatin1String(LinuxPasteboard::concealedType));
    }
    if (offersText(content.types) && wantsText(content.types))
        content.text = readText(reader, *targets, maximumTextBytes);
    return content;
}
} // namespace

LinuxPasteboard::LinuxPasteboard(QObject *parent)
    : QObject(parent)
    , m_clipboard(QGuiApplication::clipboard())
    , m_onX11(QGuiApplication::platformName() == QLatin1String("xcb"))
    , m_cancelFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // Each read holds one thread while its owner is silent; a few silent owners in a row queue.
    m_readers.setMaxThreadCount(4);
    if (m_onX11) {
        // Qt's text fields (QQuickTextInput) ask the owner for its formats on every change, to
        // update canPaste, and Qt's X11 clipboard waits on this thread up to 5 s for a silent
        // owner. Nothing shows canPaste, and a paste asks the owner itself: made before any
        // view, this connection runs first at each change and cuts the fields' ones.
        connect(m_clipboard, &QClipboard::dataChanged, this, &LinuxPasteboard::detachOtherListeners);
    }
    // Fires for a new owner, for our own writes (synchronously) and when the owner exits.
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        ++m_changeCount;
        // A copy: the handler may replace itself.
        if (Changed changed = m_changed)
            changed();
    });
}

void LinuxPasteboard::detachOtherListeners()
{
    // Safe during the emission: the connections cut here are skipped by it, and the one made
    // again is not called in it.
    QObject::disconnect(m_clipboard, &QClipboard::dataChanged, nullptr, nullptr);
    connect(m_clipboard, &QClipboard::dataChanged, this, &LinuxPasteboard::detachOtherListeners);
}

bool LinuxPasteboard::setChangeHandler(Changed changed)
{
    m_changed = std::move(changed);
    return true;
}

LinuxPasteboard::~LinuxPasteboard()
{
    const quint64 one = 1;
    if (m_cancelFd >= 0 && ::write(m_cancelFd, &one, sizeof one) < 0) {
        // Nothing to do: the reads still end at their deadline.
    }
    m_readers.waitForDone();
    if (m_cancelFd >= 0)
        ::close(m_cancelFd);
}

void LinuxPasteboard::read(qsizetype maximumTextBytes, WantsText wantsText, Done done)
{
    if (!m_onX11) {
        done(readHere(wantsText));
        return;
    }
    m_readers.start([this, maximumTextBytes, wantsText = std::move(wantsText), done = std::move(done)] {
        Content content = readOverX11(maximumTextBytes, wantsText, m_cancelFd);
        // Queued to this object: dropped if it is gone before the main loop gets there.
        QMetaObject::invokeMethod(
            this, [done, content = std::move(content)] { done(content); }, Qt::QueuedConnection);
    });
}

Pasteboard::Content LinuxPasteboard::readHere(const WantsText &wantsText) const
{
    const QMimeData *data = m_clipboard->mimeData(QClipboard::Clipboard);
    if (!data)
        return {};
    Content content{data->formats(), std::nullopt};
    if (content.types.contains(passwordManagerHint) && isSecretMark(data->data(passwordManagerHint)))
        content.types.append(QLatin1String(concealedType));
    if (offersText(content.types) && wantsText(content.types))
        content.text = data->text();
    return content;
}

void LinuxPasteboard::clearContents()
{
    m_clipboard->clear(QClipboard::Clipboard);
}

void LinuxPasteboard::setString(const QString &text)
{
    m_clipboard->setText(text, QClipboard::Clipboard);
}
