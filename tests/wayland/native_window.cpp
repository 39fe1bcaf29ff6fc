// A plain native Wayland window, maximised, for clicks in another program's window where foot
// cannot run (foot 1.13 divides by the output's physical size, which KWin's virtual output lacks).
// Prints "shown" once the compositor has shown it, and "motion X Y" for each pointer motion over
// it (window coordinates), so a test knows the compositor has moved the pointer there.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>

class Window : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkGray);
        if (!std::exchange(m_shown, true)) {
            std::puts("shown");
            std::fflush(stdout);
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        std::printf("motion %d %d\n", int(event->position().x()), int(event->position().y()));
        std::fflush(stdout);
    }

private:
    bool m_shown = false;
};

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication app(argc, argv);
    Window window;
    window.showMaximized();
    return QGuiApplication::exec();
}
