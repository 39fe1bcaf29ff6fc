// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotchDetector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>

namespace {

// The notched laptops by the first entry of the device tree's root `compatible`.
//
// Panels: the full size of each, the notch rows included, as the boot loader hands it over
// with the rows shown (14" 3024 × 1964, 16" 3456 × 2234, 13" Air 2560 × 1664, 15" Air
// 2880 × 1864).
//
// Widths: no firmware table that Linux sees holds them; they are measurements others have
// published, about 400 px on the 14" and 16" MacBook Pro and 360 px on the Airs. They agree
// with each other: both come to about 40 mm at the panels' densities (3024 px across 302 mm on
// the 14", 2560 px across 290 mm on the 13" Air, from the panel nodes of the kernel's device
// trees), as one camera module would, and the recorded heights (74 and 64 px) to about 7.3 mm
// on both, which matches those nodes' full and adjusted heights (196 and 189 mm on the 14").
struct Model {
    const char *compatible;
    int notchWidth;
    QSize panel;
};
constexpr QSize pro14(3024, 1964), pro16(3456, 2234), air13(2560, 1664), air15(2880, 1864);
const Model models[] = {
    // MacBook Pro 14": M1 Pro / Max, M2 Pro / Max, M3, M3 Pro / Max.
    {"apple,j314s", 400, pro14}, {"apple,j314c", 400, pro14}, {"apple,j414s", 400, pro14},
    {"apple,j414c", 400, pro14}, {"apple,j504", 400, pro14},  {"apple,j514s", 400, pro14},
    {"apple,j514m", 400, pro14}, {"apple,j514c", 400, pro14},
    // MacBook Pro 16": M1 Pro / Max, M2 Pro / Max, M3 Pro / Max.
    {"apple,j316s", 400, pro16}, {"apple,j316c", 400, pro16}, {"apple,j416s", 400, pro16},
    {"apple,j416c", 400, pro16}, {"apple,j516s", 400, pro16}, {"apple,j516m", 400, pro16},
    {"apple,j516c", 400, pro16},
    // MacBook Air 13" and 15": M2, M3.
    {"apple,j413", 360, air13}, {"apple,j613", 360, air13}, {"apple,j415", 360, air15},
    {"apple,j615", 360, air15},
};

// The display driver hides at most this many rows; a larger value is no notch we know.
constexpr quint32 maximumHeight = 160;

bool debugEnabled() { return std::getenv("PELLORI_DEBUG") != nullptr; }

QByteArray readSmall(const QString &path, qint64 limit = 256)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

// Whether the driver shows the notch rows: the current module's parameter, else the older one's.
bool notchRowsShown(const QString &root)
{
    for (const char *module : {"appledrm", "apple_dcp"}) {
        const QString path = root + QStringLiteral("/sys/module/%1/parameters/show_notch").arg(QLatin1String(module));
        if (!QFileInfo::exists(path))
            continue;
        const QByteArray value = readSmall(path, 8).trimmed();
        return value == "Y" || value == "y" || value == "1";
    }
    return false;
}

// The display controller's node, as the `dcp` alias names it: an absolute path in the tree.
QString dcpNode(const QString &base)
{
    QByteArray alias = readSmall(base + QStringLiteral("/aliases/dcp"), 512);
    if (const qsizetype end = alias.indexOf('\0'); end >= 0)
        alias.truncate(end);
    const QString path = QString::fromUtf8(alias.trimmed());
    if (!path.startsWith(QLatin1Char('/')) || path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return {};
    return base + path;
}

// A u32 property, big-endian; the first cell when the loader appended more.
std::optional<quint32> readCell(const QString &path)
{
    const QByteArray bytes = readSmall(path, 8);
    if (bytes.size() < 4)
        return std::nullopt;
    const auto byte = [&](int i) { return quint32(quint8(bytes.at(i))); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

const Model *modelOf(const QString &base)
{
    const QList<QByteArray> entries = readSmall(base + QStringLiteral("/compatible"), 1024).split('\0');
    for (const QByteArray &entry : entries) {
        for (const Model &model : models) {
            if (entry == model.compatible)
                return &model;
        }
    }
    return nullptr;
}

} // namespace

NotchDetector::NotchDetector(QString root, std::optional<QByteArray> override)
    : m_root(std::move(root))
{
    if (!override || override->trimmed().isEmpty())
        return;
    const QByteArray value = override->trimmed();
    if (value.compare("none", Qt::CaseInsensitive) == 0) {
        m_override = Override::ignoreNotch;
        return;
    }
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,5})[xX]([0-9]{1,5})$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(value));
    const int width = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int height = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (width > 0 && height > 0) {
        m_override = Override::size;
        m_overrideSize = QSize(width, height);
    } else if (debugEnabled()) {
        qDebug("PELLORI_NOTCH ignored: \"%s\" is not WIDTHxHEIGHT or none", value.constData());
    }
}

NotchDetector NotchDetector::fromEnvironment()
{
    QString root = QStringLiteral("/");
    const QString testRoot = qEnvironmentVariable("PELLORI_TEST_SYSFS_ROOT");
    if (!testRoot.isEmpty() && QFileInfo(testRoot).isDir())
        root = testRoot;
    std::optional<QByteArray> override;
    if (qEnvironmentVariableIsSet("PELLORI_NOTCH"))
        override = qgetenv("PELLORI_NOTCH");
    return NotchDetector(root, override);
}

std::optional<NotchDetector::Notch> NotchDetector::read() const
{
    if (m_override == Override::ignoreNotch)
        return std::nullopt;
    const QString root = m_root.endsWith(QLatin1Char('/')) ? m_root.chopped(1) : m_root;
    const QString bases[] = {root + QStringLiteral("/sys/firmware/devicetree/base"),
                             root + QStringLiteral("/proc/device-tree")};
    const Model *model = nullptr;
    std::optional<quint32> height;
    for (const QString &base : bases) {
        if (!QFileInfo(base).isDir())
            continue;
        model = modelOf(base);
        if (const QString node = dcpNode(base); !node.isEmpty())
            height = readCell(node + QStringLiteral("/apple,notch-height"));
        break;
    }
    const QSize panel = model ? model->panel : QSize();
    if (m_override == Override::size)
        return Notch{m_overrideSize, panel};
    if (!height || *height == 0 || *height > maximumHeight || !notchRowsShown(root))
        return std::nullopt;
    return Notch{QSize(model ? model->notchWidth : unknownModelWidth, int(*height)), panel};
}
