// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A peer on the instance's socket, as any program of the same user can be one: connected without
// waiting for the instance to accept it.
class RawPeer
{
public:
    explicit RawPeer(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;

    bool isConnected() const { return m_fd >= 0; }
    // Writes what the socket takes now; false once the instance has closed its end.
    bool send(const QByteArray &bytes, qsizetype *sent = nullptr)
    {
        const ssize_t n = ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (sent)
            *sent = n > 0 ? n : 0;
        return n >= 0 || errno == EAGAIN;
    }
    // The instance has closed its end.
    bool isDropped() const
    {
        pollfd p = {m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1)
            return false;
        char byte = 0;
        return (p.revents & (POLLHUP | POLLERR)) || ::recv(m_fd, &byte, 1, MSG_PEEK) == 0;
    }

private:
    int m_fd = -1;
};
