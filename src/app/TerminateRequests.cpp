// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminateRequests.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// File scope, because a signal handler is passed only the signal number. Index 0 is the read end,
// index 1 the write end.
int quitPipe[2] = {-1, -1};

// In a signal handler few calls are permitted; write() is one, QCoreApplication::quit() is not.
void requestQuit(int)
{
    const char byte = 1;
    if (::write(quitPipe[1], &byte, 1) < 0) {
        // The pipe is full: a quit is on its way already.
    }
}

} // namespace

void TerminateRequests::quitOnSignals(QCoreApplication &app)
{
    // Non-blocking, so a full pipe cannot hang the handler.
    if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action {};
    action.sa_handler = requestQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

