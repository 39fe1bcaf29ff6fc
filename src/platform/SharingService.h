// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QUrl>

// The service that sends files to the user's other devices, as the shelf's AirDrop zone asks.
class SharingService
{
public:
    virtual ~SharingService() = default;
    // Sends the files and returns at once. Where there is a choice of device the service lets the
    // user pick one; with nowhere to send them it does nothing visible.
    virtual void perform(const QList<QUrl> &urls) = 0;
};
