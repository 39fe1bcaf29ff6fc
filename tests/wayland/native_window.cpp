// SPDX-License-Identifier: GPL-3.0-or-later
// A plain native Wayland window, maximised, for clicks in another program's window where foot
// cannot run (foot 1.13 divides by the output's physical size, which KWin's virtual output lacks).
// Prints "shown" once the compositor has shown it, and "motion X Y" for each pointer motion over
// it (window coordinates), so a test knows the compositor has moved the pointer there. With --drops
// it takes file drops as a file manager does, offering a copy, and prints "dropped URI-LIST" (the
// lines joined by blanks).
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>

class Window : public QRasterWindow
{
public:
    explicit Window(bool takesDrops) : m_takesDrops(takesDrops) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkGray);
        if (!std::exchange(m_shown, true))
            say("shown");
    }

    bool event(QEvent *event) override
    {
        if (!m_takesDrops)
            return QRasterWindow::event(event);
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->mimeData()->hasFormat(QStringLiteral("text/uri-list")) &&
                (drag->possibleActions() & Qt::CopyAction)) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                if (event->type() == QEvent::DragEnter)
                    say("entered");
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const QByteArray list = drop->mimeData()->data(QStringLiteral("text/uri-list"));
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            say("dropped " + list.trimmed().replace("\r\n", " ").replace('\n', ' '));
            return true;
        }
        default:
            return QRasterWindow::event(event);
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        std::printf("motion %d %d\n", int(event->position().x()), int(event->position().y()));
        std::fflush(stdout);
    }

private:
    static void say(const QByteArray &line)
    {
        std::puts(line.constData());
        std::fflush(stdout);
    }

    bool m_takesDrops;
    bool m_shown = false;
};

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication app(argc, argv);
    Window window(app.arguments().contains(QStringLiteral("--drops")));
    window.showMaximized();
    return QGuiApplication::exec();
}
