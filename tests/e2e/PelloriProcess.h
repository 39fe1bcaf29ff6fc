#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// The built program, started in the test's own home (the isolated runner made it) and stopped at the end.
class PelloriProcess
{
public:
    ~PelloriProcess() { stop(); }

    static QString configPath()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Pellori/Pellori.json";
    }
    static QString dataPath(const QString &name)
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Pellori/" + name;
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The paths in shelf.json, in order.
    static QStringList storedShelf()
    {
        QFile f(dataPath(QStringLiteral("shelf.json")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList paths;
        for (const auto &v : QJsonDocument::fromJson(f.readAll()).array())
            paths << v.toString();
        return paths;
    }
    static QJsonObject readObject(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // extraEnv: NAME=value pairs; a bare NAME= sets the empty value, a NAME without = unsets it.
    bool start(const QStringList &extraEnv = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &pair : extraEnv) {
            const int eq = pair.indexOf('=');
            if (eq < 0)
                env.remove(pair);
            else
                env.insert(pair.left(eq), pair.mid(eq + 1));
        }
        m_process.setProcessEnvironment(env);
        // PELLORI_BINARY_UNDER_TEST: another build of the program, for a benchmark's comparison.
        m_process.setProgram(qEnvironmentVariableIsSet("PELLORI_BINARY_UNDER_TEST")
                                 ? qEnvironmentVariable("PELLORI_BINARY_UNDER_TEST")
                                 : QStringLiteral(PELLORI_BINARY));
        m_process.start();
        return m_process.waitForStarted(10000);
    }

    // Standard error seen so far.
    QByteArray errorOutput()
    {
        m_stderr += m_process.readAllStandardError();
        return m_stderr;
    }

    QProcess &process() { return m_process; }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
    QByteArray m_stderr;
};
