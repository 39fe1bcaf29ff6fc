// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/NotchDetector.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using Notch = NotchDetector::Notch;
// Checks the notch that NotchDetector reports against miniature kernel file trees written into
// temporary folders. A table pairs each Tree and override value with the expected result; for
// every row the test writes the tree with build, hands its root and the override to a detector,
// and compares what read returns. Two further tests cover the message for a malformed override and
// the choice of root from the environment. The optional types are registered with the meta-type
// system because the table's columns carry them.
Q_DECLARE_METATYPE(std::optional<Notch>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// A device tree and module parameters as an Apple-silicon kernel exposes them.
struct Tree {
    QByteArray compatible;                // NUL-separated, as in the tree
    std::optional<QByteArray> height;     // the raw bytes of apple,notch-height
    QByteArray showNotch;                 // empty: no such parameter
    // Directory under sys/module that holds the show_notch parameter; one row swaps in apple_dcp.
    QByteArray module = "appledrm";
    // Relative to the test root, so a row can move the whole tree, as the proc/device-tree one
    // does.
    QByteArray base = "sys/firmware/devicetree/base";
};

// Encodes a number as a device tree cell: four bytes, most significant first, whatever the host's
// byte order. 74 becomes 00 00 00 4a, and 4000 becomes 00 00 0f a0.
QByteArray cell(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i) & 0xff);
    return bytes;
}

// Writes one file, creating its parent folders first. The result of mkpath is not checked here
// because a missing folder makes the open fail. The file closes on return, so a detector created
// afterwards finds the bytes on disk.
bool put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool build(const QString &root, const Tree &tree)
{
    const QString base = root + '/' + QString::fromLatin1(tree.base);
    // The dcp alias holds the path of the node that carries the height, so it must match the
    // folder used below. The _qba literals keep their embedded and trailing NULs, which a plain C
    // string conversion would cut off.
    bool ok = put(base + "/compatible", tree.compatible) && put(base + "/aliases/dcp", "/soc/dcp@38bc00000\0"_qba);
    // The node exists with its other properties whether or not the loader set the height.
    ok = ok && put(base + "/soc/dcp@38bc00000/compatible", "apple,t6000-dcp\0apple,dcp\0"_qba);
    if (tree.height)
        ok = ok && put(base + "/soc/dcp@38bc00000/apple,notch-height", *tree.height);
    // The newline imitates how sysfs prints a parameter, so the detector has to cope with "Y\n"
    // and not just "Y".
    if (!tree.showNotch.isEmpty())
        ok = ok && put(root + "/sys/module/" + tree.module + "/parameters/show_notch", tree.showNotch + '\n');
    return ok;
}

// Each list runs from the machine's own name to the general platform. The first entry tells the
// models apart: apple,j314s goes with a 3024x1964 screen below, apple,j316c with 3456x2234.
const QByteArray pro14 = "apple,j314s\0apple,t6000\0apple,arm-platform\0"_qba;
const QByteArray pro16 = "apple,j316c\0apple,t6001\0apple,arm-platform\0"_qba;
const QByteArray air13 = "apple,j413\0apple,t8112\0apple,arm-platform\0"_qba;
const QByteArray later = "apple,j999\0apple,t9999\0apple,arm-platform\0"_qba;

} // namespace

// Has to stand outside the unnamed namespace, since the macro specialises a Qt template at global
// scope.
Q_DECLARE_METATYPE(std::optional<Tree>)

// What the detector makes of the kernel's files on the machines it meets, and of the override.
class TestNotchDetector : public QObject
{
    Q_OBJECT

private slots:
    void detects_data()
    {
        QTest::addColumn<std::optional<Tree>>("tree");
        QTest::addColumn<std::optional<QByteArray>>("override");
        QTest::addColumn<std::optional<Notch>>("expected");

        const Notch pro14Notch{QSize(400, 74), QSize(3024, 1964)};
        const Notch air13Notch{QSize(360, 64), QSize(2560, 1664)};
        // Typed empties, because a streamed value must have exactly its column's type; a bare
        // std::nullopt would not.
        const std::optional<QByteArray> none;
        const std::optional<Notch> noNotch;
        QTest::newRow("MacBook Pro 14\", rows shown") << std::optional(Tree{pro14, cell(74), "Y"}) << none
                                                      << std::optional(pro14Notch);
        QTest::newRow("MacBook Pro 14\", rows hidden") << std::optional(Tree{pro14, cell(74), "N"}) << none
                                                       << noNotch;
        QTest::newRow("MacBook Pro 16\", shown as 1 by the older driver")
            << std::optional(Tree{pro16, cell(74), "1", "apple_dcp"}) << none
            << std::optional(Notch{QSize(400, 74), QSize(3456, 2234)});
        QTest::newRow("MacBook Air 13\"") << std::optional(Tree{air13, cell(64), "Y"}) << none
                                          << std::optional(air13Notch);
        QTest::newRow("only /proc/device-tree")
            << std::optional(Tree{air13, cell(64), "Y", "appledrm", "proc/device-tree"}) << none
            << std::optional(air13Notch);
        // The height still comes from the tree, while the width falls back to a constant and the
        // screen size stays unset.
        QTest::newRow("unknown model with a height")
            << std::optional(Tree{later, cell(70), "Y"}) << none
            << std::optional(Notch{QSize(NotchDetector::unknownModelWidth, 70), QSize()});
        QTest::newRow("no show_notch parameter") << std::optional(Tree{pro14, cell(74), ""}) << none << noNotch;
        QTest::newRow("no height: the loader saw no notch") << std::optional(Tree{pro14, std::nullopt, "Y"})
                                                            << none << noNotch;
        QTest::newRow("height 0") << std::optional(Tree{pro14, cell(0), "Y"}) << none << noNotch;
        // Three bytes, one short of a cell, must give no notch rather than a number made from a
        // partial read.
        QTest::newRow("truncated property") << std::optional(Tree{pro14, "\0\0\0"_qba, "Y"}) << none << noNotch;
        QTest::newRow("more rows than the driver hides") << std::optional(Tree{pro14, cell(4000), "Y"}) << none
                                                         << noNotch;
        QTest::newRow("no device tree at all") << std::optional<Tree>() << none << noNotch;
        QTest::newRow("override, no device tree") << std::optional<Tree>() << std::optional("420x60"_qba)
                                                  << std::optional(Notch{QSize(420, 60), QSize()});
        // The override replaces the notch size and also wins over show_notch being N, yet the
        // screen size still comes from the model in the tree. Surrounding spaces and a capital X
        // are accepted.
        QTest::newRow("override over hidden rows") << std::optional(Tree{pro14, cell(74), "N"})
                                                   << std::optional(" 410X80 "_qba)
                                                   << std::optional(Notch{QSize(410, 80), QSize(3024, 1964)});
        QTest::newRow("none ignores a detected notch") << std::optional(Tree{pro14, cell(74), "Y"})
                                                       << std::optional("none"_qba) << noNotch;
        QTest::newRow("malformed override ignored") << std::optional(Tree{pro14, cell(74), "Y"})
                                                    << std::optional("400 by 74"_qba) << std::optional(pro14Notch);
        // A zero width does not mean "no notch" here: detection goes on and finds 400x74. Only the
        // word none turns a detected notch off.
        QTest::newRow("zero-sized override ignored") << std::optional(Tree{pro14, cell(74), "Y"})
                                                     << std::optional("0x74"_qba) << std::optional(pro14Notch);
        QTest::newRow("empty override as if unset") << std::optional(Tree{pro14, cell(74), "Y"})
                                                    << std::optional(""_qba) << std::optional(pro14Notch);
    }

    // Each row builds its tree in a fresh folder and reads it.
    void detects()
    {
        QFETCH(std::optional<Tree>, tree);
        QFETCH(std::optional<QByteArray>, override);
        QFETCH(std::optional<Notch>, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Without a tree the folder stays empty, which stands for a machine that has no device
        // tree.
        if (tree)
            QVERIFY(build(root.path(), *tree));
        const NotchDetector detector(root.path(), override);
        QCOMPARE(detector.read(), expected);
    }

    // A malformed value says so once, when read at start; reading again on a screen change is silent.
    void malformedOverrideSaysSoOnce()
    {
        qputenv("PELLORI_DEBUG", "");
        // Registered before the detector exists, so the message is caught even when it comes from
        // the constructor. The test fails if it never arrives.
        QTest::ignoreMessage(QtDebugMsg, "PELLORI_NOTCH ignored: \"37\" is not WIDTHxHEIGHT or none");
        const NotchDetector detector(QStringLiteral("/nonexistent"), QByteArray("37"));
        QTest::failOnWarning(QRegularExpression("."));
        QCOMPARE(detector.read(), std::nullopt);
        QCOMPARE(detector.read(), std::nullopt);
        qunsetenv("PELLORI_DEBUG");
    }

    // The tests' root is taken only when it names a folder; anything else leaves the real root.
    void testRootMustBeAFolder()
    {
        QTemporaryDir root;
        QVERIFY(build(root.path(), Tree{air13, cell(64), "Y"}));
        qputenv("PELLORI_TEST_SYSFS_ROOT", root.path().toUtf8());
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(NotchDetector::fromEnvironment().read(), (Notch{QSize(360, 64), QSize(2560, 1664)}));
        // This path exists, since build wrote it, but it is a regular file and so must be refused
        // as a root.
        qputenv("PELLORI_TEST_SYSFS_ROOT", (root.path() + "/sys/firmware/devicetree/base/compatible").toUtf8());
        // Both sides read the real machine, so the comparison does not depend on whether the
        // computer running it has a notch.
        QCOMPARE(NotchDetector::fromEnvironment().read(), NotchDetector(QStringLiteral("/")).read());
        qunsetenv("PELLORI_TEST_SYSFS_ROOT");
    }
};

// Needs no display, as only files and the environment are read.
QTEST_GUILESS_MAIN(TestNotchDetector)
#include "tst_notchdetector.moc"
