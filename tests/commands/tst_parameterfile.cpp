// Parameter files: the 236-byte image form, partial loads, and failures that name
// the file and the reason.
#include "commands/ParameterFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

#include <sys/stat.h>

namespace {

// A recognisable image: every byte different from its neighbours.
ParameterImage knownImage()
{
    ParameterImage image;
    for (int i = 0; i < ImageWords; ++i)
        image.setWord(static_cast<quint16>(RegFirst + i), static_cast<quint16>(0xA000 + i * 0x0101));
    return image;
}

QByteArray fileBytes(int size)
{
    QByteArray bytes;
    for (int n = 0; n < size; ++n)
        bytes.append(static_cast<char>(0x30 + n % 200));
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class ParameterFileTest : public QObject {
    Q_OBJECT

private slots:
    void saveWritesWordsLowByteFirstAndLoadsBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("set.esp"));
        const ParameterImage saved = knownImage();
        QCOMPARE(writeParameterFile(saved, path), QString());

        const QByteArray bytes = readFile(path);
        QCOMPARE(bytes.size(), 236);
        QCOMPARE(bytes.left(4), QByteArray::fromHex("00A001A1"));
        QCOMPARE(bytes.right(2), QByteArray::fromHex("7515")); // word 117: (0xA000 + 117 * 0x0101) mod 65536

        ParameterImage loaded;
        QCOMPARE(readParameterFile(loaded, path), QString());
        QCOMPARE(loaded.words(), saved.words());
    }

    void saveBeforeAnythingIsAllZero()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zero.esp"));
        QCOMPARE(writeParameterFile(ParameterImage{}, path), QString());
        QCOMPARE(readFile(path), QByteArray(236, '\0'));
    }

    void saveReplacesAnExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.esp"));
        writeFile(path, QByteArray(500, '\x55'));
        const ParameterImage image = knownImage();
        QCOMPARE(writeParameterFile(image, path), QString());
        QCOMPARE(readFile(path), image.toFileBytes());
    }

    // A parameter file replaces the whole image, byte for byte.
    void loadReplacesTheImage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("whole.esp"));
        const QByteArray bytes = fileBytes(ParameterImage::FileSize);
        writeFile(path, bytes);
        ParameterImage image = knownImage();
        QCOMPARE(readParameterFile(image, path), QString());
        QCOMPARE(image.toFileBytes(), bytes);
    }

    // A failed load names the file and the reason and leaves the image alone.
    void loadFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size"); // -1: no file, -2: a folder of that name, -3: a FIFO
        QTest::addColumn<QString>("reason");
        // The format has one size: a shorter or longer file is no parameter set and
        // would put noise into the drive's currents and gains.
        QTest::newRow("empty") << QStringLiteral("empty.esp") << 0 << QStringLiteral("文件长度为 0 字节");
        QTest::newRow("hello world") << QStringLiteral("hello.esp") << 12 << QStringLiteral("文件长度为 12 字节");
        QTest::newRow("235 bytes") << QStringLiteral("short.esp") << 235 << QStringLiteral("文件长度为 235 字节");
        QTest::newRow("237 bytes") << QStringLiteral("long.esp") << 237 << QStringLiteral("文件长度为 237 字节");
        QTest::newRow("missing") << QStringLiteral("none.esp") << -1 << QStringLiteral("文件不存在");
        QTest::newRow("a folder") << QStringLiteral("folder.esp") << -2 << QStringLiteral("不是普通文件");
        // Never opened: a FIFO without a writer would hold the window.
        QTest::newRow("a FIFO") << QStringLiteral("fifo.esp") << -3 << QStringLiteral("不是普通文件");
    }
    void loadFailures()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (size >= 0)
            writeFile(path, fileBytes(size));
        else if (size == -2)
            QVERIFY(QDir(dir.path()).mkdir(name));
        else if (size == -3)
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);

        ParameterImage image = knownImage();
        const QString message = readParameterFile(image, path);
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(image.words(), knownImage().words());
    }

    // Saves that cannot even create their temporary file, whoever runs them. The
    // reasons a user can act on read in the window's language; others as the system
    // words them.
    void saveFailures_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("reason");
        QTest::newRow("parent is a regular file") << QStringLiteral("plain/set.esp") << qt_error_string(ENOTDIR);
        QTest::newRow("parent missing") << QStringLiteral("absent/set.esp") << QStringLiteral("文件或目录不存在");
    }
    void saveFailures()
    {
        QFETCH(QString, relative);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("plain")), QByteArray("x"));
        const QString path = dir.filePath(relative);
        const QString message = writeParameterFile(knownImage(), path);
        QCOMPARE(message, QStringLiteral("参数文件 %1 保存失败：%2").arg(QDir::toNativeSeparators(path), reason));
        QVERIFY(!QFile::exists(path));
    }

    // A save goes to a regular file or a new one, in the window as on the command line:
    // a FIFO, a folder, or a link to a FIFO stays what it was, and the save says why.
    void saveOverANodeIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a link to a FIFO") << QStringLiteral("link");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }
    void saveOverANodeIsRefused()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QVERIFY(QFile::link(fifo, dir.filePath(QStringLiteral("link"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const QString path = dir.filePath(name);
        QCOMPARE(writeParameterFile(knownImage(), path),
                 QStringLiteral("参数文件 %1 保存失败：不是普通文件").arg(QDir::toNativeSeparators(path)));
        const QFileInfo after(path);
        QVERIFY(!after.isFile());
        QCOMPARE(after.isDir(), name == QStringLiteral("folder"));
    }
};

QTEST_GUILESS_MAIN(ParameterFileTest)
#include "tst_parameterfile.moc"
