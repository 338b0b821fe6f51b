/*
 * Runs the simulator as a child process for the object's lifetime, taking the path to connect to
 * from its first output.
 */
#include "DriveSimProcess.h"

#include <QElapsedTimer>
#include <stdexcept>

DriveSimProcess::DriveSimProcess(const QString &program, int lineRate)
{
    QStringList args;
    if (lineRate > 0)
        args << QStringLiteral("--line-rate") << QString::number(lineRate);
    process_.start(program, args);
    const QByteArray prefix = "drive-sim: serving on ";
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    // Output can arrive in pieces, so it is gathered until a newline ends it or ten seconds pass.
    while (!line.endsWith('\n') && clock.elapsed() < 10000) {
        process_.waitForReadyRead(200);
        line += process_.readAllStandardOutput();
    }
    if (!line.startsWith(prefix))
        throw std::runtime_error("drive-sim did not start: " + process_.readAllStandardError().toStdString());
    path = QString::fromLocal8Bit(line.mid(prefix.size()).trimmed());
}

DriveSimProcess::~DriveSimProcess()
{
    process_.terminate();
    if (!process_.waitForFinished(3000))
        process_.kill();
    // Collects the child after a kill, before process_ is destroyed.
    process_.waitForFinished(1000);
}
