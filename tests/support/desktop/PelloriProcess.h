// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// The built program, started in the test's own home (the isolated runner made it) and stopped at
// the end; its debug lines, its files and its panel on the desktop.
class PelloriProcess
{
public:
    ~PelloriProcess() { stop(); }

    // Where the panel is, in root pixels: the kit's 1512 × 982 screen with the fallback strip
    // unless the test runs on another screen and says so.
    struct Frames {
        QRect closed = Desktop::closedPanel;
        QRect open = Desktop::openPanel;
        QPoint onNotch = Desktop::onNotch;
        QPoint farAway = Desktop::farAway;
    };
    Frames frames;

    static QString configPath()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Pellori/Pellori.json";
    }
    static QString dataPath(const QString &name)
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Pellori/" + name;
    }
    // Each test starts from a first launch: no preferences, no data.
    static void forgetEverything()
    {
        QDir(QFileInfo(configPath()).path()).removeRecursively();
        QDir(QFileInfo(dataPath("x")).path()).removeRecursively();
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
    static QString lastModule() { return readObject(configPath()).value("lastModule").toString(); }

    // Starts the process. extraEnv: NAME=value pairs; a bare NAME= sets the empty value, a NAME
    // without = unsets it.
    bool launch(const QStringList &extraEnv = {})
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

    // Starts the process and waits until its closed panel is on screen. The hand is elsewhere: a
    // panel mapped under a pointer resting on the strip gets an enter, and opens after the delay.
    void start(const QStringList &extraEnv = {QStringLiteral("PELLORI_DEBUG=")})
    {
        Desktop::warp(frames.farAway);
        QVERIFY(launch(extraEnv));
        QTRY_VERIFY_WITH_TIMEOUT(panel().id != 0, 20000);
        waitClosed();
    }

    // Standard error seen so far.
    QByteArray errorOutput()
    {
        m_stderr += m_process.readAllStandardError();
        return m_stderr;
    }
    QList<QByteArray> errorLines()
    {
        QList<QByteArray> lines = errorOutput().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    int linesStartingWith(const QByteArray &prefix)
    {
        int count = 0;
        for (const QByteArray &line : errorLines())
            count += line.startsWith(prefix);
        return count;
    }
    // The module of the last "open module=" line, or nothing before the first opening.
    QByteArray lastOpenedModule()
    {
        const QList<QByteArray> lines = errorLines();
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            if (line->startsWith("open module="))
                return line->mid(int(qstrlen("open module=")));
        }
        return {};
    }

    QProcess &process() { return m_process; }

    // The panel's window, or an empty record while none is mapped.
    Desktop::Window panel() { return Desktop::panelOf(m_process.processId()); }
    // The panel's frame: its window keeps one size, its input shape follows the frame.
    QRect panelFrame()
    {
        const Desktop::Window w = panel();
        return w.id ? Desktop::frameOf(w.id) : QRect();
    }

    // The hand comes from far below and rests on the notch.
    void approachNotch()
    {
        Desktop::warp(frames.farAway);
        QVERIFY(Desktop::glide(frames.onNotch));
    }
    // Rests on the notch and waits for the fully open card.
    void hoverOpen()
    {
        approachNotch();
        QTRY_COMPARE_WITH_TIMEOUT(panelFrame(), frames.open, 20000);
    }
    // As hoverOpen, and the program (run with PELLORI_DEBUG) reports one opening more.
    void hoverOpenReported()
    {
        const int opened = linesStartingWith("open module=");
        STEP(approachNotch());
        QTRY_VERIFY_WITH_TIMEOUT(linesStartingWith("open module=") > opened, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(panelFrame(), frames.open, 20000);
    }
    // Opens the panel until it opens on `module`. The first look at the players runs right after start-up, beside the
    // hand's movement; an opening before it shows the remembered mode, so the hand leaves and
    // comes back.
    void hoverOpenOn(const QByteArray &module)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            STEP(hoverOpenReported());
            if (lastOpenedModule() == module)
                return;
            STEP(leave());
        }
        QFAIL(QByteArray("the panel never opened on " + module).constData());
    }
    // The hand leaves for the middle of the screen and the panel goes back to the strip.
    void leave()
    {
        QVERIFY(Desktop::glide({frames.onNotch.x(), frames.open.bottom() + 411}));
        waitClosed();
    }
    void waitClosed() { QTRY_COMPARE_WITH_TIMEOUT(panelFrame(), frames.closed, 20000); }
    void staysOpenFor(int ms)
    {
        Desktop::holdsFor(ms, [this] { return panelFrame() == frames.open; }, "the panel left its open frame");
    }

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
