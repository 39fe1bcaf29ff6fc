// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the desktop starts the program when the user logs in.
class LoginItem
{
public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    // Turns starting at login on or off; returns false when the desktop did not take it.
    virtual bool setEnabled(bool enabled) = 0;
};
