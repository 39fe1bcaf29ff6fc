// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>

// The camera notch of an Apple-silicon MacBook running Linux, from the files the kernel exposes.
// The boot loader records how many rows at the top of the panel the notch takes (the display
// controller's `apple,notch-height` in the device tree); the display driver hides those rows
// unless its `show_notch` parameter is set, and only then is there a notch on screen. The
// kernel does not know the notch's width: that comes from a table of models.
// PELLORI_NOTCH=WIDTHxHEIGHT (physical pixels) stands in for what is detected, for screens the
// detection cannot see; PELLORI_NOTCH=none ignores a detected notch.
class NotchDetector
{
public:
    struct Notch {
        QSize size;  // physical pixels, centred at the top of the panel
        QSize panel; // the built-in panel's full size in physical pixels; empty for an unknown model
        bool operator==(const Notch &) const = default;
    };

    // Reads below `root` (the file system's root in use; a fixture folder in tests). `override`
    // is PELLORI_NOTCH's value, if set; a malformed one is ignored with one debug line, here.
    explicit NotchDetector(QString root = QStringLiteral("/"), std::optional<QByteArray> override = std::nullopt);

    // From the process environment: PELLORI_NOTCH, and the root PELLORI_TEST_SYSFS_ROOT names
    // when that is an existing folder (the tests' fixture trees), else "/".
    static NotchDetector fromEnvironment();

    // What the files say now: a few tiny local reads. Missing or unreadable files mean no notch.
    std::optional<Notch> read() const;

    // The width of the notch on models whose compatible string is not in the table.
    static constexpr int unknownModelWidth = 380;

private:
    enum class Override { absent, ignoreNotch, size };
    QString m_root;
    Override m_override = Override::absent;
    QSize m_overrideSize;
};
