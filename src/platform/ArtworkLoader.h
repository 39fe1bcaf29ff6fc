// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QUrl>
#include <functional>
#include <optional>

// Downloads cover images. `done` runs once, later, on the main thread: with the bytes that came,
// or with none when nothing came.
class ArtworkLoader
{
public:
    using Done = std::function<void(std::optional<QByteArray>)>;
    virtual ~ArtworkLoader() = default;
    virtual void load(const QUrl &url, Done done) = 0;
};
