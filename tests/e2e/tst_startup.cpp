// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/PelloriProcess.h"

#include <QJsonArray>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // The preferences correct what is stored as soon as the program starts, and write only what they corrected.
    void correctsStoredPreferences()
    {
        PelloriProcess::writeFile(PelloriProcess::configPath(),
                                  R"({"enabledModules": [], "enabledComponents": ["todos", 3]})");
        PelloriProcess pellori;
        QVERIFY(pellori.launch());
        // The planted list has two entries, so a size of 7 can't be met before the program has
        // rewritten the file.
        QTRY_VERIFY_WITH_TIMEOUT(
            PelloriProcess::readObject(PelloriProcess::configPath()).value("enabledComponents").toArray().size() == 7,
            10000);
        const QJsonObject stored = PelloriProcess::readObject(PelloriProcess::configPath());
        QCOMPARE(stored.value("enabledModules").toArray(), QJsonArray{"tasks"});
        QStringList components;
        for (const auto &c : stored.value("enabledComponents").toArray())
            components << c.toString();
        // Sorted so that the stored order doesn't matter; a surviving number would become an empty
        // string here and fail the comparison.
        components.sort();
        QCOMPARE(components, (QStringList{"airdrop", "clipboardHistory", "focusTimer", "nowPlaying", "shelf",
                                          "todos", "transport"}));
        // The planted file had no such key, so finding it would mean more than the corrections was
        // written.
        QVERIFY(!stored.contains("lastModule"));
        QCOMPARE(pellori.process().state(), QProcess::Running);
    }

    // The renderer probe answers only the program itself, which hands its copy a token in the
    // environment and the same on its input; any other PELLORI_GL_PROBE starts the program.
    void rendererProbeAnswersOnlyItsParent_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("input"); // then the input is closed
        QTest::addColumn<bool>("answers");
        const QByteArray token = "0123456789abcdef0123456789abcdef";
        QTest::newRow("0") << QByteArray("0") << QByteArray() << false;
        QTest::newRow("1") << QByteArray("1") << QByteArray("1\n") << false;
        QTest::newRow("empty") << QByteArray() << QByteArray("\n") << false;
        QTest::newRow("a token, no input") << token << QByteArray() << false;
        QTest::newRow("a token, another on input") << token << QByteArray("fedcba9876543210fedcba9876543210\n")
                                                   << false;
        QTest::newRow("a token, longer on input") << token << token + "0\n" << false;
        QTest::newRow("the token on input too") << token << token + "\n" << true;
    }
    void rendererProbeAnswersOnlyItsParent()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, input);
        QFETCH(bool, answers);
        PelloriProcess pellori;
        QVERIFY(pellori.launch({"PELLORI_DEBUG=", "PELLORI_GL_PROBE=" + QString::fromLatin1(variable)}));
        pellori.process().write(input);
        pellori.process().closeWriteChannel();
        if (answers) {
            QVERIFY(pellori.process().waitForFinished(20000));
            QCOMPARE(pellori.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(pellori.process().exitCode(), 0);
            QVERIFY(!pellori.errorOutput().contains("started notch="));
            // Mesa's renderer on the virtual display, or nothing where there is no OpenGL.
            QVERIFY(!pellori.process().readAllStandardOutput().contains('\n'));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
        QCOMPARE(pellori.process().state(), QProcess::Running);
        QCOMPARE(pellori.process().readAllStandardOutput(), QByteArray());
    }

    // The probe's verdict is kept in the cache folder, and a later start takes it from there
    // instead of asking a copy again: a kept GPU's name has that start draw with OpenGL, which
    // maps Mesa's driver into the program, where the probe's llvmpipe never does.
    void rendererVerdictIsKept()
    {
        const QString kept =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/Pellori/renderer";
        QFile::remove(kept);
        const auto mapsGLDriver = [](PelloriProcess &p) {
            QFile maps(QStringLiteral("/proc/%1/maps").arg(p.process().processId()));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("_dri.so");
        };
        QByteArray key;
        {
            PelloriProcess first;
            STEP(first.start());
            QFile file(kept);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = file.readAll().split('\n');
            QCOMPARE(lines.size(), 3);
            key = lines.at(0);
            QVERIFY(!mapsGLDriver(first));
        }
        PelloriProcess::writeFile(kept, key + "\nA GPU of the test's\n");
        PelloriProcess second;
        STEP(second.start());
        QTRY_VERIFY_WITH_TIMEOUT(mapsGLDriver(second), 20000);
        second.stop();
        QFile::remove(kept);
    }

    void choosesItsPlatform_data()
    {
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<bool>("runs");

        // A Wayland display named but not there, and no X display: nothing to draw on.
        QTest::newRow("no X display") << QStringList{"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY=wayland-0"}
                                      << false;
        QTest::newRow("an X display that is gone") << QStringList{"DISPLAY=:9999", "QT_QPA_PLATFORM"} << false;
        // Qt's offscreen plugin needs no display, so this start can succeed without one.
        QTest::newRow("the user's own choice of platform") << QStringList{"DISPLAY", "QT_QPA_PLATFORM=offscreen"}
                                                           << true;
    }
    // Without an X display the program says so in one line and fails, unless the user chose a platform.
    void choosesItsPlatform()
    {
        QFETCH(QStringList, env);
        QFETCH(bool, runs);
        PelloriProcess pellori;
        QVERIFY(pellori.launch(env << "PELLORI_DEBUG="));
        if (runs) {
            QTRY_VERIFY_WITH_TIMEOUT(pellori.errorOutput().contains("started notch="), 20000);
            QCOMPARE(pellori.process().state(), QProcess::Running);
            return;
        }
        QVERIFY(pellori.process().waitForFinished(20000));
        // Tells a deliberate exit from a crash, such as the abort Qt ends in when it can't load a
        // platform plugin.
        QCOMPARE(pellori.process().exitStatus(), QProcess::NormalExit);
        QVERIFY(pellori.process().exitCode() != 0);
        const QByteArray output = pellori.errorOutput();
        QCOMPARE(output.count('\n'), 1);
        QVERIFY2(output.startsWith("pellori: "), output.constData());
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
