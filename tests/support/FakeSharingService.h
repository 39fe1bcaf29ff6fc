// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SharingService.h"

// Remembers what was to be sent instead of sending it.
class FakeSharingService : public SharingService
{
public:
    QList<QList<QUrl>> sent;
    void perform(const QList<QUrl> &urls) override { sent.append(urls); }
};
