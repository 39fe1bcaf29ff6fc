// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

namespace TerminateRequests {

// A terminate request (logout, kill, Ctrl+C) ends the event loop as "Quit Pellori" does, so that
// the objects are torn down and the last clipboard save reaches the disk.
void quitOnSignals(QCoreApplication &app);

} // namespace TerminateRequests
