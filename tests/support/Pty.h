#pragma once
// A pseudo-terminal pair for serial tests: the program opens the slave side by its
// path (/dev/pts/N); the test plays the far end on the master side.
#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class Pty {
public:
    Pty()
    {
        int slave = -1;
        char name[256] = {};
        if (openpty(&master_, &slave, name, nullptr, nullptr) != 0)
            return;
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        ::close(slave); // only the program under test holds the slave side
        path_ = QString::fromLocal8Bit(name);
    }
    ~Pty() { closeMaster(); }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool isValid() const { return master_ >= 0; }
    QString path() const { return path_; }

    // The far end goes away, as when an adapter is pulled out.
    void closeMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

    // What has arrived from the program; waits until the line has been quiet for quietMs.
    QByteArray read(int quietMs = 200)
    {
        QByteArray bytes;
        pollfd fd{master_, POLLIN, 0};
        while (master_ >= 0 && ::poll(&fd, 1, quietMs) > 0 && (fd.revents & POLLIN)) {
            char buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<int>(n));
        }
        return bytes;
    }

    // Bytes from the far end to the program.
    bool write(const QByteArray &bytes)
    {
        return ::write(master_, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    }

private:
    int master_ = -1;
    QString path_;
};
