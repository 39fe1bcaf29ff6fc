// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/XwaylandDetection.h"

#include <QGuiApplication>
#include <QtTest>
#include <xcb/xcb.h>

// Runs isXwayland() over a table of made-up X server replies, then over the replies of a live
// server. Each table row fills one XServerReplies with the extension flag, output names, input
// device names and vendor, paired with the expected answer. The live test opens its own xcb
// connection, so a plain core application is enough to run it. The macro lets XServerReplies
// travel through QVariant, which the table's column needs.
Q_DECLARE_METATYPE(XServerReplies)

namespace {

// Must stay above xwaylandDevices, which is built from this list: constants in one source file are
// initialised in the order they are written.
const QList<QByteArray> coreDevices = {"Virtual core pointer", "Virtual core keyboard", "Virtual core XTEST pointer",
                                       "Virtual core XTEST keyboard"};
const QList<QByteArray> xwaylandDevices = coreDevices + QList<QByteArray>{
    "xwayland-pointer:13", "xwayland-relative-pointer:13", "xwayland-pointer-gestures:13", "xwayland-keyboard:13"};
const QByteArray xorgVendor = "The X.Org Foundation";

} // namespace

// Which X servers count as Xwayland, from the replies each version gives.
class TestXwaylandDetection : public QObject
{
    Q_OBJECT
private slots:
    void replies_data()
    {
        QTest::addColumn<XServerReplies>("replies");
        QTest::addColumn<bool>("xwayland");

        QTest::newRow("Xwayland 23.1+: extension, outputs named by the compositor")
            << XServerReplies{true, {"HEADLESS-1"}, xwaylandDevices, xorgVendor} << true;
        QTest::newRow("Xwayland 22.1 (Debian 12): no extension, XWAYLAND0")
            << XServerReplies{false, {"XWAYLAND0"}, xwaylandDevices, xorgVendor} << true;
        QTest::newRow("Xwayland 22.1 on two outputs")
            << XServerReplies{false, {"XWAYLAND0", "XWAYLAND1"}, xwaylandDevices, xorgVendor} << true;
        // Only the output name can decide this row, since the device list is the same one the Xvfb
        // row has.
        QTest::newRow("Xwayland 22.1 before its seat has a pointer")
            << XServerReplies{false, {"XWAYLAND0"}, coreDevices, xorgVendor} << true;
        // With no extension, no outputs and an ordinary vendor, the xwayland- devices alone must
        // be enough.
        QTest::newRow("Xwayland without RandR replies: its input devices")
            << XServerReplies{false, {}, xwaylandDevices, xorgVendor} << true;
        QTest::newRow("a build that names itself in the vendor string")
            << XServerReplies{false, {}, {}, "Xwayland"} << true;

        QTest::newRow("Xvfb") << XServerReplies{false, {"screen"}, coreDevices, xorgVendor} << false;
        QTest::newRow("Xorg on a laptop")
            << XServerReplies{false,
                              {"eDP-1", "HDMI-1", "DP-1"},
                              coreDevices + QList<QByteArray>{"SynPS/2 Synaptics TouchPad", "AT Translated Set 2 keyboard"},
                              xorgVendor}
            << false;
        // The word sits inside the device name, not at its start, so a plain substring search
        // would wrongly answer true.
        QTest::newRow("a device that only mentions xwayland")
            << XServerReplies{false, {"DP-1"}, coreDevices + QList<QByteArray>{"Logitech xwayland-ready mouse"}, xorgVendor}
            << false;
        QTest::newRow("no replies at all") << XServerReplies{} << false;
    }
    void replies()
    {
        QFETCH(XServerReplies, replies);
        QFETCH(bool, xwayland);
        QCOMPARE(isXwayland(replies), xwayland);
    }

    // The queries against the test's own X server (Xvfb): real replies, and not Xwayland.
    void queriesTheServer()
    {
        // A null display name makes xcb read DISPLAY. xcb_connect never returns null, so failure
        // shows only through xcb_connection_has_error.
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(connection));
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const XServerReplies replies = XServerReplies::query(connection, screen->root);
        xcb_disconnect(connection);

        QVERIFY(!replies.xwaylandExtension);
        QVERIFY2(!replies.outputNames.isEmpty(), "RandR names at least one output");
        QVERIFY(replies.inputDeviceNames.contains("Virtual core pointer"));
        QVERIFY(!replies.vendor.isEmpty());
        QVERIFY(!isXwayland(replies));
    }
};

QTEST_GUILESS_MAIN(TestXwaylandDetection)
#include "tst_xwaylanddetection.moc"
