// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Workspace.h"

#include <QObject>

// Reveals files through the freedesktop FileManager1 service on the session bus; when no file
// manager answers, opens the folder that holds the file.
class LinuxWorkspace : public QObject, public Workspace
{
    Q_OBJECT
public:
    explicit LinuxWorkspace(QObject *parent = nullptr);
    void activateFileViewerSelecting(const QUrl &url) override;

private:
    static void openContainingFolder(const QUrl &url);
};
