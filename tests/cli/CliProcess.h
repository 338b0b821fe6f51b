#pragma once
// espconfig-cli as a process against drive-sim on a pseudo-terminal: the program and
// the simulated drives each in a process of their own, as a script meets them.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace cliprocess {

using namespace Qt::StringLiterals;

inline const QString Cli = QStringLiteral(ESP_CLI_PATH);
inline const QString DriveSim = QStringLiteral(ESP_DRIVE_SIM_PATH);

// One drive-sim process serving the addresses given, on a pseudo-terminal of its own.
class SimProcess {
public:
    explicit SimProcess(const QStringList &arguments)
    {
        process_.start(DriveSim, arguments);
        if (!process_.waitForStarted(10000))
            return;
        // "drive-sim: serving on /dev/pts/N"
        QByteArray line;
        while (!line.contains('\n') && process_.waitForReadyRead(10000))
            line += process_.readAllStandardOutput();
        const auto match = QRegularExpression(u"serving on (\\S+)"_s).match(QString::fromUtf8(line));
        path_ = match.captured(1);
    }
    ~SimProcess() { stop(); }

    QString path() const { return path_; }

    // Stops it; the requests it served.
    int stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return served_;
        process_.terminate();
        process_.waitForFinished(10000);
        const auto match = QRegularExpression(u"stopped after (\\d+) requests"_s)
                               .match(QString::fromUtf8(process_.readAllStandardOutput()));
        served_ = match.hasMatch() ? match.captured(1).toInt() : -1;
        return served_;
    }

private:
    QProcess process_;
    QString path_;
    int served_ = -1;
};

struct Run {
    int status = -1; // -1: it did not end by itself (a crash, a signal's default action)
    QString out;
    QString err;
};

// The program's data (the change journal, the simulated drive's store) in a folder of
// the test run's own, never in the home folder; a test may give it a folder of its own.
inline QString &dataHome()
{
    static QTemporaryDir dir;
    static QString path = dir.path();
    return path;
}

// The environment of a run: its data in the test's folder, and Chinese messages
// unless the test asks for a language of its own.
inline QProcessEnvironment environment(const QStringList &locale = {u"LANG=zh_CN.UTF-8"_s})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, dataHome());
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        environment.remove(QLatin1String(variable));
    for (const QString &setting : locale)
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    return environment;
}

// The program started, with a way to watch its standard error while it runs.
class RunningCli {
public:
    RunningCli(const QString &port, const QStringList &arguments, const QProcessEnvironment &env = environment())
    {
        QStringList all = arguments;
        if (!port.isEmpty())
            all << u"--port"_s << port;
        process_.setProcessEnvironment(env);
        process_.start(Cli, all);
        process_.waitForStarted(10000);
    }
    ~RunningCli()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Waits until standard error holds the text; false after timeoutMs or at the end.
    bool waitForError(const QString &text, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!err_.contains(text)) {
            if (process_.state() == QProcess::NotRunning || clock.elapsed() > timeoutMs)
                return false;
            process_.waitForReadyRead(50);
            err_ += QString::fromUtf8(process_.readAllStandardError());
        }
        return true;
    }
    // Sends the signal while the program runs; never to process 0, the test's own group.
    void signal(int number)
    {
        const qint64 pid = process_.processId();
        if (pid > 0)
            ::kill(pid_t(pid), number);
    }

    Run finish(int timeoutMs = 120000)
    {
        Run run;
        // (A program that has already ended is no timeout.)
        if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeoutMs)) {
            process_.kill();
            process_.waitForFinished();
            return run;
        }
        run.status = process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
        run.out = QString::fromUtf8(process_.readAllStandardOutput());
        run.err = err_ + QString::fromUtf8(process_.readAllStandardError());
        return run;
    }

private:
    QProcess process_;
    QString err_;
};

inline Run cli(const QString &port, const QStringList &arguments, const QProcessEnvironment &env = environment())
{
    return RunningCli(port, arguments, env).finish();
}

// One JSON object per line; empty when any line is not one.
inline QList<QJsonObject> jsonLines(const QString &out)
{
    QList<QJsonObject> objects;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {};
        objects << document.object();
    }
    return objects;
}

} // namespace cliprocess
