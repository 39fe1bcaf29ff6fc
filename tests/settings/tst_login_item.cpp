// SPDX-License-Identifier: GPL-3.0-or-later
// Starting at login as the desktop sees it: the settings window's switch writes and removes an
// XDG autostart entry that the freedesktop tools accept and that launches exactly this program.
#include "SettingsCases.h"

#include "platform/linux/LinuxLoginItem.h"
#include "settings/SettingsView.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kEntryName = QStringLiteral(PELLORI_APP_ID ".desktop");

// desktop-file-validate's verdict: empty when the entry is valid, else what it printed.
QString validationErrors(const QString &path)
{
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validate.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString output = QString::fromUtf8(validate.readAll());
    if (validate.exitStatus() != QProcess::NormalExit || validate.exitCode() != 0)
        return output.isEmpty() ? QStringLiteral("rejected") : output;
    return output;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestLoginItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The isolated runner's own configuration folder, never the user's.
        QVERIFY(qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(QStringLiteral("/tmp/")));
    }

    void switchWritesAndRemovesTheAutostartEntry()
    {
        const QString program = QCoreApplication::applicationFilePath();
        LinuxLoginItem login(kEntryName, program, QStringLiteral(PELLORI_APP_ID));
        const QString entry = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/") + kEntryName;
        QCOMPARE(login.path(), entry);
        QVERIFY(!QFile::exists(entry));

        StoredPreferences prefs;
        SettingsView view(*prefs, &login);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QQuickItem *toggle = view.item(QStringLiteral("startAtLogin"));
        QVERIFY(toggle);
        QVERIFY(!toggle->property("checked").toBool());
        const QPoint at = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint();

        QTest::mouseClick(&view, Qt::LeftButton, {}, at);
        QVERIFY(toggle->property("checked").toBool());
        QVERIFY(QFile::exists(entry));
        QCOMPARE(validationErrors(entry), QString());
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("\nExec=" + program.toUtf8() + '\n'), text.constData());
        QVERIFY(text.contains("\nIcon=" PELLORI_APP_ID "\n"));

        QTest::mouseClick(&view, Qt::LeftButton, {}, at);
        QVERIFY(!toggle->property("checked").toBool());
        QVERIFY(!QFile::exists(entry));
    }

    // The launchers in use, gio (GLib, as GNOME and Xfce start autostart entries) and dex (as
    // window managers without a session of their own do), run the program at its path, however
    // odd the folders it lies in: quoted where they read the quoting, through a link elsewhere.
    void entryRunsExactlyTheProgram_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("linked");
        QTest::newRow("plain") << "bin" << false;
        QTest::newRow("space") << "my programs" << false;
        QTest::newRow("shell characters") << R"(a 'f' ~g;h&i|j<k>l*m?n#o(p) [q] {r} !s =t)" << false;
        QTest::newRow("percent") << "100% %f" << true;
        QTest::newRow("double quote") << R"(say "hi")" << true;
        QTest::newRow("backslash") << R"(back\slash \)" << true;
        QTest::newRow("dollar") << "$HOME $(x) ${y}" << true;
        QTest::newRow("backquote") << "`id`" << true;
        QTest::newRow("all of them") << R"(a $b "c" \d `e` 'f' 100%)" << true;
    }
    void entryRunsExactlyTheProgram()
    {
        QFETCH(QString, folder);
        QFETCH(bool, linked);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(folder));
        const QString program = dir.path() + QLatin1Char('/') + folder + QStringLiteral("/pellori");
        // Leaves a mark beside the program it is, reached through a link or not.
        writeFile(program, "#!/bin/sh\n: > \"$(readlink -f \"$0\").ran\"\n");
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString mark = program + QStringLiteral(".ran");

        LinuxLoginItem login(QStringLiteral("odd.desktop"), program, QStringLiteral(PELLORI_APP_ID));
        QVERIFY(login.setEnabled(true));
        QVERIFY(login.isEnabled());
        QCOMPARE(validationErrors(login.path()), QString());
        QCOMPARE(QFileInfo(login.linkPath()).isSymLink(), linked);
        if (linked)
            QCOMPARE(QFileInfo(login.linkPath()).symLinkTarget(), program);

        for (const QStringList &launcher : {QStringList{"gio", "launch"}, QStringList{"dex"}}) {
            QFile::remove(mark);
            QCOMPARE(QProcess::execute(launcher.first(), launcher.mid(1) << login.path()), 0);
            QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(mark), qPrintable(launcher.first()), 10000);
        }
        QVERIFY(login.setEnabled(false));
        QVERIFY(!QFileInfo(login.linkPath()).isSymLink());
    }

    // An entry the desktop's own tool switched off stays, marked; the switch shows it off.
    void entryMarkedOffReadsAsOff_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("as written") << QByteArray() << true;
        QTest::newRow("hidden") << QByteArray("Hidden=true\n") << false;
        QTest::newRow("switched off in GNOME") << QByteArray("X-GNOME-Autostart-enabled=false\n") << false;
    }
    void entryMarkedOffReadsAsOff()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, enabled);
        LinuxLoginItem login(kEntryName, QStringLiteral("/usr/bin/pellori"), QStringLiteral(PELLORI_APP_ID));
        QVERIFY(login.setEnabled(true));
        QFile file(login.path());
        QVERIFY(file.open(QIODevice::Append));
        file.write(extra);
        file.close();
        QCOMPARE(login.isEnabled(), enabled);
        // Turning it on again writes a fresh entry.
        QVERIFY(login.setEnabled(true));
        QVERIFY(login.isEnabled());
        QVERIFY(login.setEnabled(false));
        QVERIFY(!login.isEnabled());
    }

    void unwritableFolderLeavesItOff()
    {
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QTemporaryDir blocked(config + QStringLiteral("/blocked-XXXXXX"));
        qputenv("XDG_CONFIG_HOME", blocked.path().toUtf8());
        writeFile(blocked.path() + QStringLiteral("/autostart"), "not a folder");
        LinuxLoginItem login(kEntryName, QStringLiteral("/usr/bin/pellori"), QStringLiteral(PELLORI_APP_ID));
        QVERIFY(!login.setEnabled(true));
        QVERIFY(!login.isEnabled());
        QVERIFY(login.setEnabled(false));
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
    }
};

QTEST_MAIN(TestLoginItem)
#include "tst_login_item.moc"
