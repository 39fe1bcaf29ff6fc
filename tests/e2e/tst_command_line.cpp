// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: --help and --version answer and exit without a display or a file.
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the built program as a child process, once per table row, and compares its exit code,
// standard output and standard error with that row. The data method fills the table and the test
// method of the same name fetches it by column name. Each row gets a fresh temporary home, which
// must still be empty after the program has exited.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutDisplayOrFiles_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // An expected output without a final newline, such as "Usage: ", need only occur somewhere
        // in the text; one that ends in a newline, as in the version rows, must match the whole
        // output.
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: " << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "-v, --version" << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "pellori " PELLORI_VERSION "\n" << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << "pellori " PELLORI_VERSION "\n" << "";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 1 << ""
                                        << "pellori: Unknown option 'frobnicate'.\nTry 'pellori --help'.\n";
        QTest::newRow("an argument") << QStringList{"notes.txt"} << 1 << ""
                                     << "pellori: Unexpected argument 'notes.txt'.\nTry 'pellori --help'.\n";
    }
    void answersWithoutDisplayOrFiles()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);

        // A home with nothing in it, and a display setting that fails any connection.
        QTemporaryDir home;
        // Starts empty rather than from the system environment, so the child gets only the
        // variables inserted below.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        env.insert(QStringLiteral("HOME"), home.path());
        // Each directory lies inside the home but is not created, for example
        // <home>/XDG_DATA_HOME, so a program that made one would be caught by the search at the
        // end.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QString::fromLatin1(name), home.path() + QLatin1Char('/') + QString::fromLatin1(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":31999"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.path() + "/no-bus");

        QProcess pellori;
        pellori.setProcessEnvironment(env);
        // A file written to a relative path lands in the searched home too.
        pellori.setWorkingDirectory(home.path());
        pellori.start(QStringLiteral(PELLORI_BINARY), arguments);
        QVERIFY(pellori.waitForFinished(20000));
        QCOMPARE(pellori.exitStatus(), QProcess::NormalExit);
        QCOMPARE(pellori.exitCode(), exitCode);
        const QString stdOut = QString::fromUtf8(pellori.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(pellori.readAllStandardError());
        if (out.endsWith(QLatin1Char('\n')))
            QCOMPARE(stdOut, out);
        else
            QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        QCOMPARE(stdErr, err);
        // Hidden is needed for dot files and dot directories to count as leftovers.
        QDirIterator left(home.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                          QDirIterator::Subdirectories);
        QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));
    }

    // Sets no environment, so this child inherits the test's own.
    void helpNamesBothOptions()
    {
        QProcess pellori;
        pellori.start(QStringLiteral(PELLORI_BINARY), {QStringLiteral("--help")});
        QVERIFY(pellori.waitForFinished(20000));
        const QByteArray text = pellori.readAllStandardOutput();
        QVERIFY(text.contains("-h, --help"));
        QVERIFY(text.contains("-v, --version"));
        QVERIFY(!text.contains("--help-all"));
    }
};

// The guiless main creates a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
