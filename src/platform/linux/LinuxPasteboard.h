#pragma once

#include "platform/Pasteboard.h"

#include <QObject>

class QClipboard;

// The CLIPBOARD selection of the X server through QClipboard. The counter follows the change
// signals of that selection only; PRIMARY (the mouse selection) is not the pasteboard.
class LinuxPasteboard : public QObject, public Pasteboard
{
    Q_OBJECT
public:
    // The identifier a password-manager mark is reported as.
    static constexpr auto concealedType = "org.nspasteboard.ConcealedType";

    explicit LinuxPasteboard(QObject *parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    QStringList types() const override;
    std::optional<QString> string() const override;
    void clearContents() override;
    void setString(const QString &text) override;

private:
    QClipboard *m_clipboard;
    qint64 m_changeCount = 0;
};
