#include "LinuxPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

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
} // namespace

LinuxPasteboard::LinuxPasteboard(QObject *parent)
    : QObject(parent)
    , m_clipboard(QGuiApplication::clipboard())
{
    // Fires for a new owner, for our own writes (synchronously) and when the owner exits.
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            ++m_changeCount;
    });
}

QStringList LinuxPasteboard::types() const
{
    const QMimeData *data = m_clipboard->mimeData(QClipboard::Clipboard);
    if (!data)
        return {};
    QStringList formats = data->formats();
    if (formats.contains(passwordManagerHint) && isSecretMark(data->data(passwordManagerHint)))
        formats.append(QLatin1String(concealedType));
    return formats;
}

std::optional<QString> LinuxPasteboard::string() const
{
    const QMimeData *data = m_clipboard->mimeData(QClipboard::Clipboard);
    if (!data || !offersText(data->formats()))
        return std::nullopt;
    return data->text();
}

void LinuxPasteboard::clearContents()
{
    m_clipboard->clear(QClipboard::Clipboard);
}

void LinuxPasteboard::setString(const QString &text)
{
    m_clipboard->setText(text, QClipboard::Clipboard);
}
