// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Pasteboard.h"

#include <QObject>
#include <QThreadPool>

class QClipboard;

// The CLIPBOARD selection of the X server. The counter follows QClipboard's change signals of
// that selection only; PRIMARY (the mouse selection) is not the pasteboard. Reads go to the
// owner from worker threads over connections of their own, so an owner that never answers
// holds up nothing but its own read.
class LinuxPasteboard : public QObject, public Pasteboard
{
    Q_OBJECT
public:
    // The identifier a password-manager mark is reported as.
    static constexpr auto concealedType = "org.nspasteboard.ConcealedType";
    // How long a read waits for each answer of the owner, and for all of them.
    static constexpr int silenceTimeoutMs = 5000;
    static constexpr int readTimeoutMs = 60000;

    explicit LinuxPasteboard(QObject *parent = nullptr);
    // Stops the reads under way at once; their callbacks never run.
    ~LinuxPasteboard() override;

    qint64 changeCount() const override { return m_changeCount; }
    // Qt's clipboard learns of each new owner from the XFixes selection event.
    bool setChangeHandler(Changed changed) override;
    void read(qsizetype maximumTextBytes, WantsText wantsText, Done done) override;
    void clearContents() override;
    void setString(const QString &text) override;

private:
    void detachOtherListeners();
    // Through QClipboard on this thread, where there is no X server to talk to.
    Content readHere(const WantsText &wantsText) const;

    QClipboard *m_clipboard;
    qint64 m_changeCount = 0;
    Changed m_changed;
    bool m_onX11 = false;
    int m_cancelFd = -1;
    QThreadPool m_readers;
};
