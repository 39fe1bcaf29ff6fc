// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/LoginItem.h"

// Starting at login as a flag; refuses leaves it unchanged, as a desktop that cannot take it does.
class FakeLoginItem : public LoginItem
{
public:
    bool enabled = false;
    bool refuses = false;
    int writes = 0;

    bool isEnabled() const override { return enabled; }
    bool setEnabled(bool on) override
    {
        ++writes;
        if (refuses)
            return false;
        enabled = on;
        return true;
    }
};
