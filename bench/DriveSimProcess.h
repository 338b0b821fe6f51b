#pragma once
// drive-sim in a process of its own, so that the CPU the benchmark's process uses is
// the program's alone: started on a pseudo-terminal it names on its first line, ended
// with the benchmark's use of it.
#include <QProcess>
#include <QString>

class DriveSimProcess {
public:
    // lineRate: the baud rate whose pace drive-sim keeps; 0: as fast as it can.
    DriveSimProcess(const QString &program, int lineRate);
    ~DriveSimProcess();

    QString path; // the pseudo-terminal drive-sim serves on

private:
    QProcess process_;
};
