// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LinuxArtworkLoader.h"
#include "support/ManualClock.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// A local HTTP server whose paths answer in the ways the loader must handle.
class CoverServer : public QObject
{
public:
    // The path of each request whose head has fully arrived, in order of arrival. A load of /moved
    // that follows the redirect adds two entries, /moved and then /cover.
    QStringList requests;
    // Not a picture that could be decoded. The tests compare bytes only, so the loader has to hand
    // these on as they are.
    QByteArray cover = QByteArray("\x89PNG fake cover bytes");

    // Listening without a port lets the system pick a free one, so servers of several tests do not
    // collide. One newConnection signal can stand for several waiting sockets, hence the loop.
    CoverServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }
    // The path is appended right after the port, so it has to begin with a slash.
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // Counts answered request heads, not sockets: a client that has connected but not yet sent its
    // blank line is not included.
    int connections() const { return int(requests.size()); }

private:
    // Runs on every readyRead. A request head may come in several pieces, so the bytes are
    // gathered per socket and nothing is answered until the blank line that ends the head is
    // there.
    void answer(QTcpSocket *socket)
    {
        m_buffers[socket] += socket->readAll();
        if (!m_buffers[socket].contains("\r\n\r\n"))
            return;
        // The second word of the request line: "GET /cover HTTP/1.1" gives "/cover". A head
        // without a second word gives an empty path and ends in the abort branch.
        const QByteArray path = m_buffers[socket].split(' ').value(1);
        requests.append(QString::fromLatin1(path));
        // disconnectFromHost closes only after the queued bytes have been written, so even a body
        // of the maximum size goes out whole.
        const auto reply = [socket](const QByteArray &head, const QByteArray &body) {
            socket->write(head + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        };
        // Taken from the loader itself, so the bodies at and just over the limit follow when the
        // limit changes.
        const qint64 max = LinuxArtworkLoader::maximumBytes;
        if (path == "/cover")
            reply("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(cover.size()),
                  cover);
        else if (path == "/exactly-max")
            reply("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(max), QByteArray(max, 'x'));
        else if (path == "/declared-too-large") // the head alone: only the declared length can end it
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(max + 1) + "\r\n\r\n");
        else if (path == "/streamed-too-large")
            reply("HTTP/1.1 200 OK\r\nConnection: close", QByteArray(max + 1, 'x'));
        else if (path == "/missing")
            reply("HTTP/1.1 404 Not Found\r\nContent-Length: 9", "not found");
        else if (path == "/moved")
            reply("HTTP/1.1 302 Found\r\nLocation: /cover\r\nContent-Length: 0", QByteArray());
        else if (path == "/silent")
            return; // accepts, never answers
        else
            socket->abort();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Sends one body without end and without a Content-Length, from a thread of its own so that it
// writes as fast as the client takes: connection-close framing, or chunked.
class EndlessServer
{
public:
    // The socket is already listening when the thread starts, so a client may connect as soon as
    // the constructor returns, even if the thread has not reached accept yet.
    explicit EndlessServer(bool chunked)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port is 0 and the kernel chooses a free one. getsockname writes the
        // chosen port back into this structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 1);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, chunked] { serve(chunked); });
    }
    // The shutdown wakes a thread still blocked in accept, which happens when no client ever came.
    // Without it the join below would wait forever.
    ~EndlessServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        // A std::thread that is destroyed while still joinable ends the whole process, so the
        // thread has to be joined before the members go.
        m_thread.join();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/endless").arg(m_port)); }
    // Body bytes the kernel took from us: what the client read, plus what the socket buffers hold.
    qint64 sent() const { return m_sent; }
    // Becomes true after the last change to the byte count, so sent() is final from then on. A
    // failed accept sets it too, with a count of 0.
    bool isDone() const { return m_done; }

private:
    // Serves a single client on the server's own thread with blocking calls: reads the request
    // head, sends a reply head without a length, then repeats the same piece until a send fails or
    // the safety stop is reached.
    void serve(bool chunked)
    {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            m_done = true;
            return;
        }
        char request[4096];
        QByteArray head;
        // The request has to be read to its blank line before the reply. If the client closes or
        // recv fails first, the loop ends and the sends below find out.
        while (!head.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(client, request, sizeof request, 0);
            if (n <= 0)
                break;
            head.append(request, n);
        }
        const QByteArray reply = chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                         : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        ::send(client, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
        const QByteArray body(64 * 1024, 'x');
        // A chunk is its length in hexadecimal, a line break, the data and another line break:
        // 65536 bytes are announced as "10000". The zero-length chunk that would end the body is
        // not sent.
        const QByteArray piece = chunked ? QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n" : body;
        // Stops when the client has gone; a safety stop far beyond any sane download.
        while (m_sent < 1024LL * 1024 * 1024) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it
            // SIGPIPE would kill the test process as soon as the loader hangs up.
            if (::send(client, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL) != ssize_t(piece.size()))
                break;
            // Counts body bytes without the chunk framing, so both kinds of reply can be measured
            // against the same cap.
            m_sent += body.size();
        }
        ::close(client);
        m_done = true;
    }

    int m_listener = -1;
    quint16 m_port = 0;
    // Written by the server thread while the test thread reads it, hence atomic, as is the flag
    // below.
    std::atomic<qint64> m_sent = 0;
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

const QByteArray kCover = QByteArray("\x89PNG local cover bytes");

// What a load has answered. The flag is needed beside the data, because an empty optional is also
// a valid answer and would look the same as no answer yet.
struct Outcome {
    bool done = false;
    std::optional<QByteArray> data;
};

} // namespace

// Lets the type be a column of a test table. The macro specialises a Qt template and has to stand
// outside any namespace.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

// Cover downloads against a server of our own on 127.0.0.1.
class TestArtworkLoader : public QObject
{
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QByteArray>>("expected");
        // Asked for nothing over the network; it only lends its cover bytes to the expected
        // values.
        const CoverServer reference;
        QTest::newRow("cover") << "/cover" << std::optional(reference.cover);
        QTest::newRow("redirected") << "/moved" << std::optional(reference.cover);
        // The limit itself is still accepted; one byte more is refused in the two rows below.
        QTest::newRow("exactly the limit") << "/exactly-max" << std::optional(QByteArray(LinuxArtworkLoader::maximumBytes, 'x'));
        // The server keeps this connection open and sends no body, so the loader has to give up on
        // the announced length alone.
        QTest::newRow("declared too large") << "/declared-too-large" << std::optional<QByteArray>();
        // No length is announced here, so the excess shows only while the body is being read.
        QTest::newRow("streamed too large") << "/streamed-too-large" << std::optional<QByteArray>();
        // The body of an error status is handed on; the controller finds it is no image.
        QTest::newRow("not found") << "/missing" << std::optional<QByteArray>("not found");
        // The server has no branch for this path, so it aborts the socket after reading the
        // request.
        QTest::newRow("connection dropped") << "/drop" << std::optional<QByteArray>();
    }
    void answers()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<QByteArray>, expected);
        CoverServer server;
        // This clock is not advanced during the test, so a timeout counted on it cannot be what
        // ends a load.
        ManualClock clock;
        LinuxArtworkLoader loader(clock);
        Outcome outcome;
        // The check inside the callback catches a second answer for one load. It returns from the
        // lambda only, but still marks the test as failed.
        loader.load(server.url(path), [&](std::optional<QByteArray> data) {
            QVERIFY(!outcome.done);
            outcome = {true, std::move(data)};
        });
        // Server and loader both live on this thread. The waiting macro runs the event loop,
        // without which neither would get any further.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 10000);
        QCOMPARE(outcome.data.has_value(), expected.has_value());
        if (expected)
            QVERIFY(*outcome.data == *expected);
    }

    // The cap holds with no Content-Length to go by: the body is taken in bounded pieces and the
    // download ends soon after the cap, not when the server stops.
    void endlessBodyStopsAtTheCap_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("connection close") << false;
        QTest::newRow("chunked") << true;
    }
    void endlessBodyStopsAtTheCap()
    {
        QFETCH(bool, chunked);
        EndlessServer server(chunked);
        ManualClock clock;
        LinuxArtworkLoader loader(clock);
        Outcome outcome;
        loader.load(server.url(), [&](std::optional<QByteArray> data) { outcome = {true, std::move(data)}; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 60000);
        // A body cut off at the cap is reported as no data, not as a shortened cover.
        QVERIFY(!outcome.data);
        // The server learns that the client has gone only when a send fails. Until then its count
        // may still grow, so it is read after this wait.
        QTRY_VERIFY_WITH_TIMEOUT(server.isDone(), 60000);
        // Kernel buffers on both ends of a loopback connection hold a few megabytes at most.
        const qint64 slack = 16 * 1024 * 1024;
        qInfo("%lld body bytes sent", qlonglong(server.sent()));
        QVERIFY2(server.sent() < LinuxArtworkLoader::maximumBytes + slack,
                 qPrintable(QStringLiteral("%1 bytes sent").arg(server.sent())));
    }

    void silentServerTimesOutAfterTenSeconds()
    {
        CoverServer server;
        ManualClock clock;
        LinuxArtworkLoader loader(clock);
        Outcome outcome;
        loader.load(server.url(QStringLiteral("/silent")), [&](std::optional<QByteArray> data) {
            outcome = {true, std::move(data)};
        });
        // The request has to have reached the server before the clock moves, so that the seconds
        // below are counted from a load already under way.
        QTRY_COMPARE_WITH_TIMEOUT(server.connections(), 1, 20000);
        clock.advance(9.9);
        // Gives an answer that came too early the chance to arrive, so that the next check would
        // see it.
        QCoreApplication::processEvents();
        QVERIFY(!outcome.done);
        // 9.9 and 0.1 make the full ten seconds. The 20 seconds below are real time and only limit
        // how long the test waits for the callback.
        clock.advance(0.1);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 20000);
        QVERIFY(!outcome.data);
    }

    void onlyKnownSchemes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("ftp") << "ftp://127.0.0.1/cover";
        QTest::newRow("relative") << "cover.png";
        // A bare path has no scheme and is not taken for a local file, even where such a file
        // exists.
        QTest::newRow("no scheme") << "/etc/hostname";
    }
    void onlyKnownSchemes()
    {
        QFETCH(QString, address);
        ManualClock clock;
        LinuxArtworkLoader loader(clock);
        Outcome outcome;
        loader.load(QUrl(address), [&](std::optional<QByteArray> data) { outcome = {true, std::move(data)}; });
        QVERIFY(!outcome.done); // always answered later, never inside load()
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 20000);
        QVERIFY(!outcome.data);
    }

    // Local covers: regular files only, wherever a link points, and never a kernel view or a
    // device, which may never end or block the reader.
    void localFiles_data()
    {
        QTest::addColumn<QString>("address"); // %1 is the fixture folder
        QTest::addColumn<std::optional<QByteArray>>("expected");
        const std::optional<QByteArray> none;
        QTest::newRow("regular file") << "file://%1/cover.png" << std::optional(kCover);
        // The file on disk has a space in its name, so the escape has to be decoded before the
        // file is opened.
        QTest::newRow("escaped name") << "file://%1/my%20cover.png" << std::optional(kCover);
        QTest::newRow("localhost") << "file://localhost%1/cover.png" << std::optional(kCover);
        QTest::newRow("link to a regular file") << "file://%1/link-cover" << std::optional(kCover);
        // The fixture is grown with resize and nothing is written into it, so its content reads as
        // zeros.
        QTest::newRow("exactly the cap")
            << "file://%1/exact" << std::optional(QByteArray(LinuxArtworkLoader::maximumBytes, '\0'));
        QTest::newRow("over the cap") << "file://%1/large" << none;
        QTest::newRow("empty") << "file://%1/empty" << none;
        // Opening a FIFO for reading normally blocks until someone writes. Nobody does here, so a
        // loader that simply opened it would not answer.
        QTest::newRow("fifo without a writer") << "file://%1/fifo" << none;
        QTest::newRow("folder") << "file://%1" << none;
        QTest::newRow("missing") << "file://%1/missing.png" << none;
        QTest::newRow("another host") << "file://example.org%1/cover.png" << none;
        QTest::newRow("device") << "file:///dev/zero" << none;
        QTest::newRow("link to a device") << "file://%1/link-zero" << none;
        // Files under /proc present themselves as regular files, so the file type alone does not
        // give them away.
        QTest::newRow("kernel file") << "file:///proc/self/status" << none;
        QTest::newRow("link into /proc") << "file://%1/link-proc" << none;
        // The link is a folder in the middle of the path and the last name is no link, so looking
        // at the last name alone would miss it.
        QTest::newRow("folder link into /proc") << "file://%1/link-proc-self/status" << none;
        QTest::newRow("sysfs file") << "file:///sys/kernel/uevent_seqnum" << none;
    }
    void localFiles()
    {
        QFETCH(QString, address);
        QFETCH(std::optional<QByteArray>, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        // The file is closed when the lambda returns, which flushes it before the loader reads it.
        auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        write(QStringLiteral("cover.png"), kCover);
        write(QStringLiteral("my cover.png"), kCover);
        write(QStringLiteral("empty"), {});
        // resize sets the length without writing data, so files as large as the cap are cheap to
        // make for every row.
        QFile exact(dir.filePath(QStringLiteral("exact")));
        QVERIFY(exact.open(QIODevice::WriteOnly) && exact.resize(LinuxArtworkLoader::maximumBytes));
        QFile large(dir.filePath(QStringLiteral("large")));
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(LinuxArtworkLoader::maximumBytes + 1));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
        // The first argument is what the link points to, the second is the link itself.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("cover.png")), dir.filePath(QStringLiteral("link-cover"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("link-zero"))));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/environ"), dir.filePath(QStringLiteral("link-proc"))));
        QVERIFY(QFile::link(QStringLiteral("/proc/self"), dir.filePath(QStringLiteral("link-proc-self"))));

        ManualClock clock;
        LinuxArtworkLoader loader(clock);
        Outcome outcome;
        // Only "%1" is replaced, in a copy of the fetched address. Strict parsing then takes the
        // remaining escapes, such as "%20", as they are written.
        loader.load(QUrl(QString(address).replace(QLatin1String("%1"), root), QUrl::StrictMode), [&](std::optional<QByteArray> data) {
            QVERIFY(!outcome.done);
            outcome = {true, std::move(data)};
        });
        QVERIFY(!outcome.done); // read on a pool thread, answered on this one
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 20000);
        QCOMPARE(outcome.data.has_value(), expected.has_value());
        if (expected)
            QVERIFY(*outcome.data == *expected);
    }

    // Covers carried in the address itself, as some players give embedded pictures.
    void dataAddresses_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<std::optional<QByteArray>>("expected");
        const std::optional<QByteArray> none;
        const QByteArray base64 = kCover.toBase64();
        QTest::newRow("png") << "data:image/png;base64," + base64 << std::optional(kCover);
        // Parameters may stand between the type and the base64 marker, so the marker cannot be
        // expected right after the type.
        QTest::newRow("with parameters") << "data:image/jpeg;name=front;base64," + base64 << std::optional(kCover);
        // Percent-encoding turns "+", "/" and "=" of the base64 text into escapes, which have to
        // be undone before decoding.
        QTest::newRow("escaped") << "data:image/png;base64," + base64.toPercentEncoding() << std::optional(kCover);
        QTest::newRow("not an image") << "data:text/plain;base64," + base64 << none;
        QTest::newRow("not base64") << QByteArray("data:image/png,rawbytes") << none;
        // "@" is not in the base64 alphabet. The whole address is refused instead of the bad
        // characters being skipped.
        QTest::newRow("broken base64") << QByteArray("data:image/png;base64,@@@@") << none;
        QTest::newRow("no payload") << QByteArray("data:image/png;base64,") << none;
        // Base64 packs three bytes into four characters, so three bytes over the cap make the
        // payload one full group longer.
        QTest::newRow("over the cap")
            << "data:image/png;base64," + QByteArray(LinuxArtworkLoader::maximumBytes + 3, 'x').toBase64() << none;
    }
    void dataAddresses()
    {
        QFETCH(QByteArray, address);
        QFETCH(std::optional<QByteArray>, expected);
        ManualClock clock;
        LinuxArtworkLoader loader(clock);
        Outcome outcome;
        loader.load(QUrl::fromEncoded(address, QUrl::StrictMode),
                    [&](std::optional<QByteArray> data) { outcome = {true, std::move(data)}; });
        QVERIFY(!outcome.done);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 20000);
        QCOMPARE(outcome.data.has_value(), expected.has_value());
        if (expected)
            QVERIFY(*outcome.data == *expected);
    }

    void spotifyCoversComeFromTheImageHost_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("fetched");
        // The path is kept while the host changes. The next row shows that plain http becomes
        // https on the way.
        QTest::newRow("spotify image") << "https://open.spotify.com/image/ab67616d0000b273"
                                       << "https://i.scdn.co/image/ab67616d0000b273";
        QTest::newRow("plain http spotify image") << "http://open.spotify.com/image/ab" << "https://i.scdn.co/image/ab";
        QTest::newRow("already the image host") << "https://i.scdn.co/image/ab" << "https://i.scdn.co/image/ab";
        // Only image paths are rewritten; a track page of the same host stays as it is.
        QTest::newRow("other spotify page") << "https://open.spotify.com/track/ab" << "https://open.spotify.com/track/ab";
        QTest::newRow("other host") << "https://example.org/image/ab" << "https://example.org/image/ab";
    }
    void spotifyCoversComeFromTheImageHost()
    {
        QFETCH(QString, reported);
        QFETCH(QString, fetched);
        QCOMPARE(LinuxArtworkLoader::fetchAddress(QUrl(reported)).toString(), fetched);
    }
};

// Provides an event loop without a display, which is enough for the sockets and queued answers
// used here.
QTEST_GUILESS_MAIN(TestArtworkLoader)
#include "tst_artwork_loader.moc"
