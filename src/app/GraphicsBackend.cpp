// SPDX-License-Identifier: GPL-3.0-or-later
#include "GraphicsBackend.h"

#include "model/Storage.h"
#include "platform/linux/RendererKey.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GraphicsBackend {

Choice choiceFor(const char *renderer, bool userChose)
{
    if (userChose)
        return Choice::user;
    const QByteArray name = QByteArray(renderer ? renderer : "").toLower();
    if (name.isEmpty())
        return Choice::software; // no OpenGL at all
    for (const char *cpu : {"llvmpipe", "softpipe", "swrast"}) {
        if (name.contains(cpu))
            return Choice::software;
    }
    return Choice::hardware;
}

namespace {

// GL_RENDERER of a throw-away context on a 1 × 1 offscreen surface.
QByteArray openGLRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QByteArray renderer(name ? name : "");
    context.doneCurrent();
    return renderer;
}

constexpr char kProbe[] = "PELLORI_GL_PROBE";
constexpr qsizetype kTokenLength = 32;

// 128 random bits in hex: what the copy must find both in its environment and on its input.
QByteArray newToken()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words)).toHex();
}

bool isToken(const QByteArray &value)
{
    if (value.size() != kTokenLength)
        return false;
    return std::all_of(value.cbegin(), value.cend(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The token on standard input, when that is a pipe and the line comes within a moment; a user's
// terminal is never read.
QByteArray tokenOnInput()
{
    struct stat st = {};
    if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode))
        return {};
    QByteArray line;
    char buffer[kTokenLength + 1];
    while (line.size() <= kTokenLength && !line.contains('\n')) {
        pollfd ready = {STDIN_FILENO, POLLIN, 0};
        if (::poll(&ready, 1, 2000) != 1)
            return {};
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        line.append(buffer, n);
    }
    return line.trimmed();
}

// The first line names the key by its hash, the second is the renderer.
QByteArray keyLine(const QByteArray &key)
{
    return QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
}

QString cachePath()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    const QString folder = cache + QStringLiteral("/Pellori");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder + QStringLiteral("/renderer");
}

// Asks a copy of this program: loading a CPU rasteriser into this process would keep its
// memory and its threads for the whole run, the very cost the choice avoids. The copy answers
// only for a token it finds both in its environment and on its input, so a PELLORI_GL_PROBE
// that a user happens to have set never turns a start into a probe.
// None when the copy gave no answer (it hung or crashed): that is no verdict to keep.
std::optional<QByteArray> probeRenderer()
{
    const QByteArray token = newToken();
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kProbe), QString::fromLatin1(token));
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.setStandardErrorFile(QProcess::nullDevice());
    probe.start(QCoreApplication::applicationFilePath(), QStringList());
    probe.write(token + '\n');
    probe.closeWriteChannel();
    if (!probe.waitForFinished(5000)) {
        probe.kill();
        probe.waitForFinished(1000);
        return std::nullopt;
    }
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return std::nullopt;
    return probe.readAllStandardOutput().trimmed();
}

QByteArray knownRenderer()
{
    const QString path = cachePath();
    const QByteArray key = RendererKey::current();
    if (std::optional<QByteArray> known = path.isEmpty() ? std::nullopt : cachedRenderer(path, key))
        return *known;
    const std::optional<QByteArray> probed = probeRenderer();
    if (probed && !path.isEmpty())
        storeRenderer(path, key, *probed);
    return probed.value_or(QByteArray());
}

} // namespace

std::optional<QByteArray> cachedRenderer(const QString &path, const QByteArray &key)
{
    const Storage::Loaded file = Storage::load(path);
    if (file.found != Storage::Loaded::Found::file)
        return std::nullopt;
    const QList<QByteArray> lines = file.bytes.split('\n');
    if (lines.size() != 3 || lines.at(0) != keyLine(key) || !lines.at(2).isEmpty())
        return std::nullopt;
    return lines.at(1);
}

void storeRenderer(const QString &path, const QByteArray &key, const QByteArray &renderer)
{
    QByteArray line = renderer;
    line.replace('\n', ' ');
    Storage::writeAtomically(path, keyLine(key) + '\n' + line + '\n');
}

void answerProbe()
{
    if (!qEnvironmentVariableIsSet(kProbe))
        return;
    const QByteArray token = qgetenv(kProbe);
    // Not for the programs this one starts, whatever the value was.
    qunsetenv(kProbe);
    if (!isToken(token) || tokenOnInput() != token)
        return;
    const QByteArray renderer = openGLRenderer();
    std::fwrite(renderer.constData(), 1, size_t(renderer.size()), stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

Choice choose()
{
    const bool userChose = qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
    const Choice choice = userChose ? Choice::user : choiceFor(knownRenderer().constData(), false);
    if (choice == Choice::software) {
        // On Qt's basic loop, on the main thread: a render thread costs about 2 MiB more and,
        // on busy cores, waits to be scheduled and drops frames; the card's frames are short.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    return choice;
}

} // namespace GraphicsBackend
