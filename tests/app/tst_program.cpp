// The program as a process: its one option, and a close request from outside (the
// desktop session's SIGTERM, Ctrl+C) ending it as the close button does.
#include "ProgramVersion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const QString Program = QStringLiteral(ESP_PROGRAM_PATH);

// Whether the process catches the signal yet (Linux: SigCgt in /proc/PID/status).
bool catches(qint64 pid, int signal)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT
private slots:
    void version_data();
    void version();
    void closeRequest_data();
    void closeRequest();
};

void ProgramTest::version_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("printed"); // the whole output, or its first line for help
    const QString version = QStringLiteral(ESP_PROGRAM_NAME " " ESP_VERSION "\n");
    const QString usage = QStringLiteral("Usage: " ESP_PROGRAM_NAME " [--version | --help]");
    QTest::newRow("alone") << QStringList{u"--version"_s} << version;
    QTest::newRow("after an ignored argument") << QStringList{u"--bogus"_s, u"--version"_s} << version;
    QTest::newRow("help") << QStringList{u"--help"_s} << usage;
    QTest::newRow("-h") << QStringList{u"-h"_s} << usage;
}

// Answered without a window system: no display here, and the program must not need one.
void ProgramTest::version()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, printed);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    process.setProcessEnvironment(env);
    process.start(Program, arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    if (printed.endsWith(QLatin1Char('\n'))) {
        QCOMPARE(output, printed);
    } else {
        QCOMPARE(output.section(QLatin1Char('\n'), 0, 0), printed);
        QVERIFY(output.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")));
    }
}

void ProgramTest::closeRequest_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("iniWritable");
    QTest::newRow("SIGTERM") << int(SIGTERM) << true;
    QTest::newRow("SIGINT") << int(SIGINT) << true;
    // The box that would say so has nobody to close it: the reason goes to standard
    // error and the program ends all the same.
    QTest::newRow("SIGTERM, settings file not writable") << int(SIGTERM) << false;
}

void ProgramTest::closeRequest()
{
    QFETCH(int, signal);
    QFETCH(bool, iniWritable);
    // A copy of the program in a folder of its own, so its isp.ini lands there.
    QTemporaryDir dir;
    const QString copy = dir.filePath(u"espconfig"_s);
    QVERIFY(QFile::copy(Program, copy));
    QVERIFY(QFile::setPermissions(copy, QFile::permissions(Program)));
    if (!iniWritable) // a folder where the settings file would be
        QVERIFY(QDir(dir.path()).mkdir(u"isp.ini"_s));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"HOME"_s, dir.filePath(u"home"_s));
    process.setProcessEnvironment(env);
    process.start(copy, {u"--an-ignored-argument"_s});
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catches(process.processId(), signal) || process.state() != QProcess::Running, 30000);
    QCOMPARE(process.state(), QProcess::Running);
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    if (!iniWritable) {
        QVERIFY2(errors.contains(u"无法保存设置文件 %1：同名的文件夹已存在"_s.arg(dir.filePath(u"isp.ini"_s))),
                 qPrintable(errors));
        return;
    }

    // Closed as by the close button: the settings were written.
    QFile ini(dir.filePath(u"isp.ini"_s));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    QVERIFY2(text.contains(u"[通信参数]"_s) && text.contains(u"bps=3"_s), qPrintable(text));
}

QTEST_GUILESS_MAIN(ProgramTest)
#include "tst_program.moc"
