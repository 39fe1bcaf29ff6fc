#include "GraphicsBackend.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>
#include <cstdlib>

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

// Asks a copy of this program: loading a CPU rasteriser into this process would keep its
// memory and its threads for the whole run, the very cost the choice avoids.
QByteArray probeRenderer()
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kProbe), QStringLiteral("1"));
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.setStandardErrorFile(QProcess::nullDevice());
    probe.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!probe.waitForFinished(5000)) {
        probe.kill();
        probe.waitForFinished(1000);
        return {};
    }
    return probe.readAllStandardOutput().trimmed();
}

} // namespace

void answerProbe()
{
    if (!qEnvironmentVariableIsSet(kProbe))
        return;
    const QByteArray renderer = openGLRenderer();
    std::fwrite(renderer.constData(), 1, size_t(renderer.size()), stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

Choice choose()
{
    const bool userChose = qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND");
    const Choice choice = userChose ? Choice::user : choiceFor(probeRenderer().constData(), false);
    if (choice == Choice::software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // Draw on a thread of its own, so the main thread does not wait for each frame.
        if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
            qputenv("QSG_RENDER_LOOP", "threaded");
    }
    return choice;
}

} // namespace GraphicsBackend
