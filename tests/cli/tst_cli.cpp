// espconfig-cli as a process against drive-sim on a pseudo-terminal: what a script or
// a production line sees of it, its output and its exit status.
#include "commands/Download.h"
#include "commands/ParameterFile.h"
#include "commands/ParameterRows.h"
#include "params/ParameterImage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <utility>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "CliProcess.h"

using namespace Qt::StringLiterals;

using namespace cliprocess;

namespace {

// The settings a download writes: the rows a copy must make equal.
bool downloadedSetting(const ParameterRow &row) { return row.setting && downloadWrites(row); }

const ParameterRow *rowAt(const QString &address)
{
    for (const ParameterRow &row : ParameterRows)
        if (address.startsWith(u"0x"_s + QString::number(row.reg, 16).toUpper()))
            return &row;
    return nullptr;
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT
private slots:
    void linksNoWidgets();
    void help_data();
    void help();
    void scanFindsServedAddresses();
    void scanCountsFaults_data();
    void scanCountsFaults();
    void portsEndWithSim();
    void monitorRecords();
    void monitorStopsAtCtrlC();
    void copyOneDriveToAnother();
    void downloadBreaksOff_data();
    void downloadBreaksOff();
    void setChecksEverythingFirst_data();
    void setChecksEverythingFirst();
    void badFileSendsNothing_data();
    void badFileSendsNothing();
    void downloadChecksTheFile_data();
    void downloadChecksTheFile();
    void dryRunWritesNothing();
    void outputNeverReplacesANode_data();
    void outputNeverReplacesANode();
    void filesPerDrive();
    void namesForGetAndSet();
    void retriesBoundASilentDrive();
    void faultyDrive_data();
    void faultyDrive();
    void jsonCarriesTheText();
    void slaveListGoesOn();
    void portCannotOpen();
    void writesAreJournaled();
};

void CliTest::linksNoWidgets()
{
    QProcess ldd;
    ldd.start(u"ldd"_s, {Cli});
    QVERIFY(ldd.waitForFinished(30000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    QVERIFY2(libraries.contains(u"libQt6Core"_s), qPrintable(libraries));
    QVERIFY2(!libraries.contains(u"libQt6Widgets"_s), qPrintable(libraries));
    QVERIFY2(!libraries.contains(u"libQt6Gui"_s), qPrintable(libraries));
}

void CliTest::help_data()
{
    QTest::addColumn<QString>("command");
    for (const char *command : {"ports", "scan", "read", "get", "download", "compare", "monitor", "save-eeprom",
                                "enable", "disable", "clear-alarms", "set", "journal"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void CliTest::help()
{
    QFETCH(QString, command);
    const Run run = cli({}, {command, u"--help"_s});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.startsWith(u"Usage: espconfig-cli "_s + command), qPrintable(run.out));
    QVERIFY(run.out.contains(u"Exit status"_s));
    QVERIFY(run.out.contains(u"--version"_s));
    // The program's own help names every command.
    QVERIFY(cli({}, {u"--help"_s}).out.contains(u"\n  "_s + command));
}

void CliTest::scanFindsServedAddresses()
{
    SimProcess sim({u"--slave"_s, u"1,2,5"_s});
    QVERIFY(!sim.path().isEmpty());
    // A generous wait per address: this machine runs other tests meanwhile.
    const QStringList scan = {u"scan"_s, u"--from"_s, u"1"_s, u"--to"_s, u"8"_s, u"--baud"_s, u"115200"_s,
                              u"--timeout-scale"_s, u"10"_s};
    const Run text = cli(sim.path(), scan);
    QCOMPARE(text.status, 0);
    QStringList listed;
    for (const QString &line : text.out.split(u'\n', Qt::SkipEmptyParts))
        if (line.contains(u"\ttype "_s))
            listed << line.section(u'\t', 0, 0);
    QCOMPARE(listed, (QStringList{u"1"_s, u"2"_s, u"5"_s}));

    const Run json = cli(sim.path(), scan + QStringList{u"--json"_s});
    QCOMPARE(json.status, 0);
    const QList<QJsonObject> objects = jsonLines(json.out);
    QCOMPARE(objects.size(), 1);
    QList<int> addresses;
    for (const QJsonValue &drive : objects.front()[u"drives"_s].toArray()) {
        addresses << drive[u"address"_s].toInt();
        QVERIFY(drive[u"driveType"_s].toString().startsWith(u"0x"_s));
    }
    QCOMPARE(addresses, (QList<int>{1, 2, 5}));
    for (const char *fault : {"badCrc", "exceptions", "otherAddress"})
        QVERIFY(objects.front()[QLatin1String(fault)].toArray().isEmpty());
}

void CliTest::scanCountsFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("counted");
    QTest::addColumn<int>("status");
    QTest::newRow("bad CRC") << u"badcrc"_s << u"badCrc"_s << 4;
    QTest::newRow("exception") << u"exception"_s << u"exceptions"_s << 1;
    QTest::newRow("another address answers") << u"wrongslave"_s << u"otherAddress"_s << 4;
}

// A drive that answers wrongly is no drive found, but is named: wiring shows here.
void CliTest::scanCountsFaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, counted);
    QFETCH(int, status);
    SimProcess sim({u"--slave"_s, u"2"_s, u"--fault"_s, fault});
    QVERIFY(!sim.path().isEmpty());
    const Run run = cli(sim.path(), {u"scan"_s, u"--from"_s, u"1"_s, u"--to"_s, u"4"_s, u"--baud"_s, u"115200"_s,
                                     u"--timeout-scale"_s, u"10"_s, u"--json"_s});
    QCOMPARE(run.status, status);
    const QList<QJsonObject> objects = jsonLines(run.out);
    QCOMPARE(objects.size(), 1);
    QVERIFY(objects.front()[u"drives"_s].toArray().isEmpty());
    for (const char *kind : {"badCrc", "exceptions", "otherAddress"}) {
        const QJsonArray addresses = objects.front()[QLatin1String(kind)].toArray();
        QCOMPARE(addresses, counted == QLatin1String(kind) ? QJsonArray{2} : QJsonArray{});
    }
}

void CliTest::portsEndWithSim()
{
    const Run run = cli({}, {u"ports"_s, u"--json"_s});
    QCOMPARE(run.status, 0);
    const QList<QJsonObject> objects = jsonLines(run.out);
    QCOMPARE(objects.size(), 1);
    const QJsonArray ports = objects.front()[u"ports"_s].toArray();
    QVERIFY(!ports.isEmpty());
    QCOMPARE(ports.last()[u"name"_s].toString(), u"SIM"_s);
}

// Rows in the CSV: the lines after the "#" lines and the header.
static QStringList csvRows(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    if (!bytes.endsWith("\r\n"))
        return {u"(cut off)"_s};
    QStringList rows;
    for (const QString &line : QString::fromUtf8(bytes).split(u"\r\n"_s, Qt::SkipEmptyParts))
        if (!line.startsWith(u'#') && !line.startsWith(u'\uFEFF') && !line.startsWith(u"time,"_s))
            rows << line;
    return rows;
}

static int samplesReported(const QString &out)
{
    const auto match = QRegularExpression(u"(\\d+) samples"_s).match(out);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void CliTest::monitorRecords()
{
    SimProcess sim({});
    QVERIFY(!sim.path().isEmpty());
    QTemporaryDir dir;
    const QString file = dir.filePath(u"run.csv"_s);
    const Run run = cli(sim.path(), {u"monitor"_s, u"--seconds"_s, u"1"_s, u"--period"_s, u"20"_s, u"--csv"_s, file});
    QCOMPARE(run.status, 0);
    const QStringList rows = csvRows(file);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.size(), samplesReported(run.out));
}

void CliTest::monitorStopsAtCtrlC()
{
    SimProcess sim({});
    QVERIFY(!sim.path().isEmpty());
    QTemporaryDir dir;
    const QString file = dir.filePath(u"run.csv"_s);
    QProcess process;
    process.start(Cli, {u"monitor"_s, u"--seconds"_s, u"3600"_s, u"--csv"_s, file, u"--port"_s, sim.path()});
    QVERIFY(process.waitForStarted());
    // Recording: the file holds its first flushed rows.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 400, 30000);
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QStringList rows = csvRows(file);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.size(), samplesReported(QString::fromUtf8(process.readAllStandardOutput())));
}

// The production line's copy: a drive set up by hand is read to a file, the file goes
// to another drive with a verify, and the comparison tells the two apart before and
// not after.
void CliTest::copyOneDriveToAnother()
{
    SimProcess sim({u"--slave"_s, u"1,2"_s});
    QVERIFY(!sim.path().isEmpty());
    QTemporaryDir dir;
    const QString master = dir.filePath(u"master.esp"_s);
    const QString copy = dir.filePath(u"copy.esp"_s);

    // Drive 1 gets settings of its own: the two drives start from the same defaults.
    const Run set = cli(sim.path(), {u"set"_s, u"--slave"_s, u"1"_s, u"Vp=777"_s, u"Iit=321"_s});
    QCOMPARE(set.status, 0);
    QVERIFY2(set.out.contains(u"Vp\t"_s) && set.out.contains(u"\t777"_s) && set.out.contains(u"\t321"_s),
             qPrintable(set.out));

    QCOMPARE(cli(sim.path(), {u"read"_s, u"--slave"_s, u"1"_s, u"-o"_s, master}).status, 0);
    QCOMPARE(QFileInfo(master).size(), qint64(ParameterImage::FileSize));

    const Run before = cli(sim.path(), {u"compare"_s, master, u"--slave"_s, u"2"_s});
    QCOMPARE(before.status, 1);
    QVERIFY2(before.out.contains(u"\t777\t"_s), qPrintable(before.out));

    const Run download = cli(sim.path(), {u"download"_s, master, u"--verify"_s, u"--save-eeprom"_s, u"--slave"_s, u"2"_s});
    QVERIFY2(download.status == 0, qPrintable(download.err));
    QVERIFY2(download.out.contains(u"verified"_s), qPrintable(download.out + download.err));
    QVERIFY2(download.out.contains(u"saved to EEPROM"_s), qPrintable(download.out + download.err));
    const Run again = cli(sim.path(), {u"download"_s, master, u"--slave"_s, u"2"_s, u"--json"_s});
    QCOMPARE(again.status, 0);
    QCOMPARE(jsonLines(again.out).value(0)[u"written"_s].toInt(), DownloadRows);

    QCOMPARE(cli(sim.path(), {u"compare"_s, master, u"--slave"_s, u"2"_s}).status, 0);

    // What the second drive holds, read on its own, against the first drive's file.
    QCOMPARE(cli(sim.path(), {u"read"_s, u"--slave"_s, u"2"_s, u"-o"_s, copy}).status, 0);
    ParameterImage a;
    ParameterImage b;
    QCOMPARE(readParameterFile(a, master), QString());
    QCOMPARE(readParameterFile(b, copy), QString());
    int checked = 0;
    for (const ParameterRow &row : ParameterRows) {
        if (!downloadedSetting(row))
            continue;
        QVERIFY2(!rowDiffers(row, a, b), rowCaption(row).toUtf8().constData());
        ++checked;
    }
    QVERIFY(checked > 10);
}

void CliTest::downloadBreaksOff_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("servedWell"); // requests before the fault: the first read, the seed, rows
    QTest::addColumn<int>("status");
    QTest::newRow("silent at row 11") << u"noreply"_s << 12 << 4;
    QTest::newRow("refused at row 1") << u"exception"_s << 2 << 1;
    QTest::newRow("silent at the last row") << u"noreply"_s << 36 << 4;
}

// A download stops at the first failure, with the window's message saying how far it got.
void CliTest::downloadBreaksOff()
{
    QFETCH(QString, fault);
    QFETCH(int, servedWell);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"set.esp"_s);
    {
        SimProcess source({});
        QVERIFY(!source.path().isEmpty());
        QCOMPARE(cli(source.path(), {u"read"_s, u"-o"_s, file}).status, 0);
    }
    SimProcess sim({u"--fault"_s, fault, u"--fault-after"_s, QString::number(servedWell)});
    QVERIFY(!sim.path().isEmpty());
    const Run run = cli(sim.path(), {u"download"_s, file, u"--verify"_s, u"--save-eeprom"_s, u"--json"_s});
    QCOMPARE(run.status, status);
    const int written = servedWell - 2;
    QVERIFY2(run.err.contains(u"已写入 %1/%2 项"_s.arg(written).arg(DownloadRows)), qPrintable(run.err));
    const QList<QJsonObject> objects = jsonLines(run.out);
    QCOMPARE(objects.size(), 1);
    QCOMPARE(objects.front()[u"written"_s].toInt(), written);
    QVERIFY(objects.front()[u"saved"_s].isNull());
}

void CliTest::setChecksEverythingFirst_data()
{
    QTest::addColumn<QStringList>("pairs");
    QTest::addColumn<int>("served"); // requests the drive saw: 1 is the read that gives the limits
    QTest::addColumn<QString>("message");
    QTest::newRow("a bad value after a good one") << QStringList{u"Vp=900"_s, u"Vi=abc"_s} << 1 << u"Vi=abc"_s;
    QTest::newRow("above the class limit: refused, not clamped")
        << QStringList{u"Ip=99"_s} << 1 << u"允许范围 0.00 ~ 20.00"_s;
    QTest::newRow("a sign the field does not take") << QStringList{u"MaxVelLit=-5"_s} << 1 << u"MaxVelLit=-5"_s;
    QTest::newRow("not a number") << QStringList{u"Vp=abc"_s} << 1 << u"Vp=abc"_s;
    QTest::newRow("no mode of the drive") << QStringList{u"InputMode=99"_s} << 1 << u"InputMode=99"_s;
    QTest::newRow("no such parameter") << QStringList{u"Vp=900"_s, u"Speed=5"_s} << 0 << u"Speed"_s;
    QTest::newRow("a value the drive reports") << QStringList{u"Vbus=24"_s} << 0 << u"只读"_s;
    QTest::newRow("a setting set leaves to the window") << QStringList{u"心跳时间=5"_s} << 0 << u"set --list"_s;
}

// Every name and value of a set is checked before its first write: bad input is
// status 2 and nothing is written, whichever pair is bad.
void CliTest::setChecksEverythingFirst()
{
    QFETCH(QStringList, pairs);
    QFETCH(int, served);
    QFETCH(QString, message);
    SimProcess sim({});
    QVERIFY(!sim.path().isEmpty());
    const Run run = cli(sim.path(), QStringList{u"set"_s} + pairs);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QCOMPARE(sim.stop(), served);
}

void CliTest::badFileSendsNothing_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("download") << QStringList{u"download"_s};
    QTest::newRow("download with verify") << QStringList{u"download"_s, u"--verify"_s};
    QTest::newRow("compare") << QStringList{u"compare"_s};
}

void CliTest::badFileSendsNothing()
{
    QFETCH(QStringList, command);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"short.esp"_s);
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(ParameterImage::FileSize - 1, '\x01'));
    out.close();
    ParameterImage image;
    const QString message = readParameterFile(image, file); // the window's words for it
    QVERIFY(!message.isEmpty());

    SimProcess sim({u"--slave"_s, u"1"_s});
    QVERIFY(!sim.path().isEmpty());
    const Run run = cli(sim.path(), QStringList{command.front(), file} + command.mid(1));
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message.section(u'\n', 0, 0)), qPrintable(run.err));
    // A script reading JSON hears of every drive of the list all the same.
    const Run json = cli(sim.path(), QStringList{command.front(), file, u"--slave"_s, u"1,2"_s, u"--json"_s} + command.mid(1));
    QCOMPARE(json.status, 2);
    const QList<QJsonObject> records = jsonLines(json.out);
    QCOMPARE(records.size(), 2);
    for (const QJsonObject &record : records) {
        QCOMPARE(record[u"status"_s].toInt(), 2);
        QCOMPARE(record[u"statusName"_s].toString(), u"usage-or-file"_s);
    }
    QCOMPARE(sim.stop(), 0);
}

void CliTest::downloadChecksTheFile_data()
{
    QTest::addColumn<QByteArray>("change"); // what the drive's own file becomes: register, value pairs
    QTest::addColumn<bool>("zeros");        // a file of 236 zero bytes instead
    QTest::addColumn<QString>("message");
    QTest::newRow("236 zero bytes") << QByteArray() << true << u"驱动器类型 0000 不是本程序支持的类型"_s;
    QTest::newRow("another type this program supports")
        << QByteArray("\x80\x0F\x03\x04", 4) << false << u"与驱动器的类型 0441 不符"_s;
    QTest::newRow("gains and currents all 0")
        << QByteArray("\x80\x01\x00\x00\x80\x02\x00\x00\x80\x03\x00\x00\x80\x04\x00\x00\x80\x08\x00\x00\x80\x09\x00\x00", 24)
        << false << u"增益和电流全部为 0"_s;
}

// A file goes to a drive only when it is a parameter set of that drive: checked
// after the drive's read, before anything is written.
void CliTest::downloadChecksTheFile()
{
    QFETCH(QByteArray, change);
    QFETCH(bool, zeros);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"set.esp"_s);
    SimProcess sim({});
    QVERIFY(!sim.path().isEmpty());
    QCOMPARE(cli(sim.path(), {u"read"_s, u"-o"_s, file}).status, 0);
    ParameterImage image;
    QCOMPARE(readParameterFile(image, file), QString());
    if (zeros)
        image = ParameterImage();
    for (int i = 0; i + 3 < change.size(); i += 4)
        image.setWord(quint16(quint8(change[i]) << 8 | quint8(change[i + 1])),
                      quint16(quint8(change[i + 2]) << 8 | quint8(change[i + 3])));
    QCOMPARE(writeParameterFile(image, file), QString());

    const Run run = cli(sim.path(), {u"download"_s, file, u"--verify"_s, u"--save-eeprom"_s, u"--json"_s});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    const QJsonObject record = jsonLines(run.out).value(0);
    QCOMPARE(record[u"written"_s].toInt(-1), 0);
    QVERIFY(record[u"saved"_s].isNull());
    QCOMPARE(sim.stop(), 2); // the read that made the file, and the download's read of the drive
}

// A dry run shows the comparison of what would change and writes nothing.
void CliTest::dryRunWritesNothing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"set.esp"_s);
    SimProcess sim({});
    QVERIFY(!sim.path().isEmpty());
    QCOMPARE(cli(sim.path(), {u"read"_s, u"-o"_s, file}).status, 0);
    ParameterImage image;
    QCOMPARE(readParameterFile(image, file), QString());
    image.setWord(RegSpeedGain, 901);
    QCOMPARE(writeParameterFile(image, file), QString());

    const Run text = cli(sim.path(), {u"download"_s, file, u"--dry-run"_s});
    QCOMPARE(text.status, 0);
    QVERIFY2(text.out.contains(u"0x8008\t速度比例\t901\t800"_s), qPrintable(text.out));
    const Run json = cli(sim.path(), {u"download"_s, file, u"--dry-run"_s, u"--json"_s});
    const QJsonObject record = jsonLines(json.out).value(0);
    QCOMPARE(record[u"dryRun"_s].toBool(), true);
    QCOMPARE(record[u"written"_s].toInt(-1), 0);
    const QJsonArray changes = record[u"differences"_s].toArray();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0][u"file"_s].toString(), u"901"_s);
    QCOMPARE(sim.stop(), 3); // the read -o, and one read per dry run
}

void CliTest::outputNeverReplacesANode_data()
{
    QTest::addColumn<QStringList>("command"); // FILE stands for the node
    QTest::addColumn<QString>("node");        // fifo, link (to a fifo), device
    const QStringList read = {u"read"_s, u"-o"_s, u"FILE"_s};
    const QStringList compare = {u"compare"_s, u"REF"_s, u"--csv"_s, u"FILE"_s};
    const QStringList monitor = {u"monitor"_s, u"--seconds"_s, u"1"_s, u"--csv"_s, u"FILE"_s};
    QTest::newRow("read -o a FIFO") << read << u"fifo"_s;
    QTest::newRow("read -o a link to a FIFO") << read << u"link"_s;
    QTest::newRow("compare --csv a FIFO") << compare << u"fifo"_s;
    QTest::newRow("monitor --csv a FIFO") << monitor << u"fifo"_s;
    if (::geteuid() == 0) { // a device node of the test's own, never one of the machine's
        QTest::newRow("read -o a device") << read << u"device"_s;
        QTest::newRow("compare --csv a device") << compare << u"device"_s;
    }
}

// Output goes to a regular file or a new one; anything else is refused before a
// request goes out, and stays what it was.
void CliTest::outputNeverReplacesANode()
{
    QFETCH(QStringList, command);
    QFETCH(QString, node);
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"fifo"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString target = fifo;
    if (node == u"link"_s) {
        target = dir.filePath(u"link"_s);
        QVERIFY(QFile::link(fifo, target));
    } else if (node == u"device"_s) {
        target = dir.filePath(u"null"_s); // the null device's numbers: harmless to write
        QCOMPARE(::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
    }
    const QString reference = dir.filePath(u"ref.esp"_s);
    SimProcess sim({});
    QVERIFY(!sim.path().isEmpty());
    QCOMPARE(cli(sim.path(), {u"read"_s, u"-o"_s, reference}).status, 0);
    command.replaceInStrings(u"FILE"_s, target);
    command.replaceInStrings(u"REF"_s, reference);

    const Run run = cli(sim.path(), command);
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(u"不是普通文件"_s), qPrintable(run.err));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
    QVERIFY(node == u"device"_s ? S_ISCHR(after.st_mode) : S_ISFIFO(after.st_mode));
    QCOMPARE(sim.stop(), 1); // the read of the reference, nothing for the refused run
}

// With a slave list every drive gets its own output file, named after it.
void CliTest::filesPerDrive()
{
    SimProcess sim({u"--slave"_s, u"1,2"_s});
    QVERIFY(!sim.path().isEmpty());
    QTemporaryDir dir;
    QCOMPARE(cli(sim.path(), {u"set"_s, u"--slave"_s, u"2"_s, u"Vp=654"_s}).status, 0);
    const QString noExtension = dir.filePath(u"drive"_s);
    QCOMPARE(cli(sim.path(), {u"read"_s, u"--slave"_s, u"1,2"_s, u"-o"_s, noExtension}).status, 0);
    QVERIFY(QFileInfo(dir.filePath(u"drive-1"_s)).isFile());
    QVERIFY(QFileInfo(dir.filePath(u"drive-2"_s)).isFile());

    const QString csv = dir.filePath(u"diff.csv"_s);
    const Run run = cli(sim.path(), {u"compare"_s, dir.filePath(u"drive-1"_s), u"--slave"_s, u"1,2"_s, u"--csv"_s, csv,
                                     u"--json"_s});
    QCOMPARE(run.status, 1); // drive 2 differs
    const QList<QJsonObject> records = jsonLines(run.out);
    QCOMPARE(records.size(), 2);
    for (int slave : {1, 2}) {
        const QString file = dir.filePath(u"diff-%1.csv"_s.arg(slave));
        QCOMPARE(records[slave - 1][u"csv"_s].toString(), file);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QStringList gain = QString::fromUtf8(in.readAll()).split(u"\r\n"_s).filter(u"0x8008"_s);
        QCOMPARE(gain.size(), 1);
        QCOMPARE(gain.front().contains(u"654"_s), slave == 2);
    }
    QVERIFY(!QFileInfo::exists(csv));
}

// get and set take the same names: the field's, the caption in Chinese or English
// (letters in any case); set takes the input mode, the polarities and the internal
// set speed too.
void CliTest::namesForGetAndSet()
{
    SimProcess sim({});
    QVERIFY(!sim.path().isEmpty());
    const Run set = cli(sim.path(), {u"set"_s, u"speed p gain=812"_s, u"InputMode=速度内部给定"_s,
                                     u"BrakePolarity=1"_s, u"InternalSpeed=1500"_s, u"--json"_s});
    QCOMPARE(set.status, 0);
    const QJsonArray values = jsonLines(set.out).value(0)[u"values"_s].toArray();
    QCOMPARE(values.size(), 4);
    const QStringList shown = {u"812"_s, u"速度内部给定"_s, u"高电平刹车"_s, u"1500"_s};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(values[i][u"value"_s].toString(), shown[i]);

    const Run get = cli(sim.path(), {u"get"_s, u"Vp"_s, u"速度比例"_s, u"SPEED P GAIN"_s, u"InputMode"_s, u"ComboBox4"_s,
                                     u"Internal set speed"_s, u"刹车信号极性"_s});
    QCOMPARE(get.status, 0);
    const QStringList lines = get.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 7);
    const QStringList expected = {u"812"_s, u"812"_s, u"812"_s, u"速度内部给定"_s, u"速度内部给定"_s, u"1500"_s, u"高电平刹车"_s};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(lines[i].section(u'\t', 2, 2), expected[i]);
    QCOMPARE(cli(sim.path(), {u"get"_s, u"保留"_s}).status, 2); // eight values are called so
}

// A silent drive costs the full read's repeats; --retries bounds them.
void CliTest::retriesBoundASilentDrive()
{
    SimProcess sim({u"--fault"_s, u"noreply"_s});
    QVERIFY(!sim.path().isEmpty());
    const Run run = cli(sim.path(), {u"read"_s, u"--retries"_s, u"2"_s, u"--timeout-scale"_s, u"0.2"_s});
    QCOMPARE(run.status, 4);
    QVERIFY2(run.err.contains(u"通信超时"_s), qPrintable(run.err));
    QCOMPARE(sim.stop(), 3);
}

void CliTest::faultyDrive_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QString timeout = u"通信超时"_s;
    const QString refused = u"驱动器拒绝了请求"_s;
    QTest::newRow("silent: read") << u"noreply"_s << QStringList{u"read"_s} << 4 << timeout;
    QTest::newRow("silent: enable") << u"noreply"_s << QStringList{u"enable"_s} << 4 << timeout;
    QTest::newRow("silent: save") << u"noreply"_s << QStringList{u"save-eeprom"_s} << 4 << timeout;
    QTest::newRow("garbled: read") << u"badcrc"_s << QStringList{u"read"_s} << 4 << u"没有收到有效应答"_s;
    QTest::newRow("garbled: disable") << u"badcrc"_s << QStringList{u"disable"_s} << 4 << u"返回帧格式错误"_s;
    QTest::newRow("refusing: read") << u"exception"_s << QStringList{u"read"_s} << 1 << refused;
    QTest::newRow("refusing: clear alarms") << u"exception"_s << QStringList{u"clear-alarms"_s} << 1 << refused;
}

void CliTest::faultyDrive()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, command);
    QFETCH(int, status);
    QFETCH(QString, message);
    SimProcess sim({u"--fault"_s, fault});
    QVERIFY(!sim.path().isEmpty());
    // The window's retries of a full read, at a fifth of their wait.
    const Run run = cli(sim.path(), command + QStringList{u"--timeout-scale"_s, u"0.2"_s});
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void CliTest::jsonCarriesTheText()
{
    SimProcess sim({u"--slave"_s, u"3"_s});
    QVERIFY(!sim.path().isEmpty());
    const Run text = cli(sim.path(), {u"read"_s, u"--slave"_s, u"3"_s});
    const Run json = cli(sim.path(), {u"read"_s, u"--slave"_s, u"3"_s, u"--json"_s});
    QCOMPARE(text.status, 0);
    QCOMPARE(json.status, 0);
    const QList<QJsonObject> objects = jsonLines(json.out);
    QCOMPARE(objects.size(), 1);
    QCOMPARE(objects.front()[u"slave"_s].toInt(), 3);
    QCOMPARE(objects.front()[u"status"_s].toInt(), 0);
    const QJsonArray parameters = objects.front()[u"parameters"_s].toArray();
    const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(parameters.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(u'\t');
        const QJsonObject parameter = parameters[i].toObject();
        QCOMPARE(fields.value(0), parameter[u"register"_s].toString());
        QCOMPARE(fields.value(1), parameter[u"caption"_s].toString());
        QCOMPARE(fields.value(3), parameter[u"unit"_s].toString());
        // Live values move between two reads; settings and identity do not.
        const ParameterRow *row = rowAt(fields.value(0));
        QVERIFY(row);
        if (row->setting)
            QCOMPARE(fields.value(2), parameter[u"value"_s].toString());
    }
}

void CliTest::slaveListGoesOn()
{
    SimProcess sim({u"--slave"_s, u"1,2"_s});
    QVERIFY(!sim.path().isEmpty());
    // 3 is silent; 2 after it is still read.
    const Run run = cli(sim.path(), {u"read"_s, u"--slave"_s, u"1,3,2"_s, u"--json"_s, u"--timeout-scale"_s, u"0.2"_s});
    QCOMPARE(run.status, 4);
    const QList<QJsonObject> objects = jsonLines(run.out);
    QCOMPARE(objects.size(), 3);
    const QList<std::pair<int, int>> expected = {{1, 0}, {3, 4}, {2, 0}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(objects[i][u"slave"_s].toInt(), expected[i].first);
        QCOMPARE(objects[i][u"status"_s].toInt(), expected[i].second);
        QCOMPARE(objects[i][u"parameters"_s].toArray().isEmpty(), expected[i].second != 0);
    }
    QVERIFY(run.err.contains(u"站号 3: 通信超时"_s));
}

void CliTest::portCannotOpen()
{
    QTemporaryDir dir;
    const Run run = cli(dir.filePath(u"no-such-port"_s), {u"read"_s, u"--slave"_s, u"1,2"_s});
    QCOMPARE(run.status, 3);
    // The message names the port: in a loop over ports it says which one failed.
    QVERIFY2(run.err.contains(dir.filePath(u"no-such-port"_s) + u": Error opening serial port"_s), qPrintable(run.err));
    // A script reading JSON hears of every drive all the same.
    const Run json = cli(dir.filePath(u"no-such-port"_s), {u"read"_s, u"--slave"_s, u"1,2"_s, u"--json"_s});
    QCOMPARE(json.status, 3);
    const QList<QJsonObject> objects = jsonLines(json.out);
    QCOMPARE(objects.size(), 2);
    for (const QJsonObject &object : objects)
        QCOMPARE(object[u"status"_s].toInt(), 3);
}

// Every write the drive acknowledged to the command line is in the journal with its
// source, and `journal` prints that drive's changes, as text and as JSON.
void CliTest::writesAreJournaled()
{
    // A journal of this test's own: pseudo-terminal names come back in later runs.
    QTemporaryDir own;
    const QString shared = std::exchange(dataHome(), own.path());
    const auto restore = qScopeGuard([&] { dataHome() = shared; });
    SimProcess sim({u"--slave"_s, u"1,2"_s});
    QVERIFY(!sim.path().isEmpty());
    QCOMPARE(cli(sim.path(), {u"set"_s, u"--slave"_s, u"2"_s, u"Vp=654"_s}).status, 0);

    const Run json = cli(sim.path(), {u"journal"_s, u"--slave"_s, u"2"_s, u"--json"_s});
    QCOMPARE(json.status, 0);
    const QList<QJsonObject> objects = jsonLines(json.out);
    QCOMPARE(objects.size(), 1);
    const QJsonArray changes = objects.first().value(u"changes"_s).toArray();
    QCOMPARE(changes.size(), 1);
    const QJsonObject change = changes.first().toObject();
    QCOMPARE(change.value(u"register"_s).toString(), u"0x8008"_s);
    QCOMPARE(change.value(u"afterRaw"_s).toInteger(), 654);
    QCOMPARE(change.value(u"before"_s).toString(), u"800"_s); // the drive's factory gain
    QCOMPARE(change.value(u"source"_s).toString(), u"命令行"_s);

    // Another address on the same line has a history of its own; --all shows both.
    const QJsonArray other = jsonLines(cli(sim.path(), {u"journal"_s, u"--slave"_s, u"1"_s, u"--json"_s}).out)
                                 .value(0).value(u"changes"_s).toArray();
    QCOMPARE(other.size(), 0);
    const Run text = cli({}, {u"journal"_s, u"--all"_s});
    QCOMPARE(text.status, 0);
    QVERIFY2(text.out.contains(u"速度比例\t800 → 654\t命令行"_s), qPrintable(text.out));
    QCOMPARE(cli({}, {u"journal"_s, u"--since"_s, u"2999-01-01"_s, u"--all"_s, u"--json"_s}).out.count(u"0x8008"_s), 0);
    QCOMPARE(cli({}, {u"journal"_s}).status, 2); // which drive?
}

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
