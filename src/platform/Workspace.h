// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

// The desktop's file viewer.
class Workspace
{
public:
    virtual ~Workspace() = default;
    // Opens the file viewer with this file or folder selected; returns at once.
    virtual void activateFileViewerSelecting(const QUrl &url) = 0;
};
