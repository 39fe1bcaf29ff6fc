// SPDX-License-Identifier: GPL-3.0-or-later
// Another application for the drag-and-drop tests: one window that, when told, drags file URLs
// out of itself (on the next button press in it), and that takes any drop, reporting what it got.
//
// Commands on standard input, one a line:  offer <url> [<url>...]
// Reports on standard output, one a line:  at <x> <y> <w> <h> | offered | drag-started |
//                                          action <action> | drag-done <action> | entered <n> | moved <n> |
//                                          dropped <url> [<url>...]
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {

void report(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

class Peer : public QWidget
{
public:
    Peer()
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("drag peer"));
        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input, &QSocketNotifier::activated, this, &Peer::readCommand);
    }

protected:
    // Where the window is, each time the window manager places it.
    void paintEvent(QPaintEvent *) override { reportPlace(); }
    void moveEvent(QMoveEvent *) override { reportPlace(); }

    void mousePressEvent(QMouseEvent *) override
    {
        if (m_offer.isEmpty())
            return;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setUrls(m_offer);
        drag->setMimeData(data);
        m_offer.clear();
        // What the window under the pointer will take, as its answers reach us.
        connect(drag, &QDrag::actionChanged, this,
                [](Qt::DropAction action) { report(QStringLiteral("action %1").arg(int(action))); });
        report(QStringLiteral("drag-started"));
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        report(QStringLiteral("drag-done %1").arg(int(action)));
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->source()) // our own drag: it is meant for the other window
            return;
        event->acceptProposedAction();
        report(QStringLiteral("entered %1").arg(++m_entered));
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        event->acceptProposedAction();
        report(QStringLiteral("moved %1").arg(++m_moved));
    }
    void dropEvent(QDropEvent *event) override
    {
        QStringList urls;
        for (const QUrl &url : event->mimeData()->urls())
            urls << QString::fromLatin1(url.toEncoded());
        event->acceptProposedAction();
        report(QStringLiteral("dropped ") + urls.join(QLatin1Char(' ')));
    }

private:
    void reportPlace()
    {
        const QPoint at = mapToGlobal(QPoint(0, 0));
        report(QStringLiteral("at %1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(width()).arg(height()));
    }

    void readCommand()
    {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        m_pending += QByteArray(buffer, int(n));
        int end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = m_pending.left(end).trimmed().split(' ');
            m_pending.remove(0, end + 1);
            if (words.value(0) == "offer") {
                m_offer.clear();
                for (int i = 1; i < words.size(); ++i)
                    m_offer << QUrl::fromEncoded(words[i]);
                report(QStringLiteral("offered"));
            }
        }
    }

    QList<QUrl> m_offer;
    QByteArray m_pending;
    int m_entered = 0;
    int m_moved = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Peer peer;
    const QStringList args = app.arguments();
    // dragpeer X Y: where to put the window.
    peer.setGeometry(args.value(1, QStringLiteral("900")).toInt(), args.value(2, QStringLiteral("100")).toInt(), 300, 200);
    peer.show();
    return app.exec();
}
