// Parameter files: the 236-byte image form, partial loads, and failures that name
// the file and the reason.
#include "commands/ParameterFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
        QCOMPARE(saveParameterFile(saved, path), QString());

        const QByteArray bytes = readFile(path);
        QCOMPARE(bytes.size(), 236);
        QCOMPARE(bytes.left(4), QByteArray::fromHex("00A001A1"));
        QCOMPARE(bytes.right(2), QByteArray::fromHex("7515")); // word 117: (0xA000 + 117 * 0x0101) mod 65536

        ParameterImage loaded;
        QCOMPARE(loadParameterFile(loaded, path), QString());
        QCOMPARE(loaded.words(), saved.words());
    }

    void saveBeforeAnythingIsAllZero()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zero.esp"));
        QCOMPARE(saveParameterFile(ParameterImage{}, path), QString());
        QCOMPARE(readFile(path), QByteArray(236, '\0'));
    }

    void saveReplacesAnExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.esp"));
        writeFile(path, QByteArray(500, '\x55'));
        const ParameterImage image = knownImage();
        QCOMPARE(saveParameterFile(image, path), QString());
        QCOMPARE(readFile(path), image.toFileBytes());
    }

    // Files up to 236 bytes go over the start of the image byte for byte; the rest of
    // the image keeps its values, down to the high byte of a half-covered word.
    void loadOverlaysTheLeadingBytes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("wholeWords");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("7 bytes: words 0..2 and the low byte of word 3") << 7 << 3;
        QTest::newRow("100 bytes: words 0..49") << 100 << 50;
        QTest::newRow("236 bytes: all") << 236 << 118;
    }
    void loadOverlaysTheLeadingBytes()
    {
        QFETCH(int, size);
        QFETCH(int, wholeWords);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("part.esp"));
        const QByteArray bytes = fileBytes(size);
        writeFile(path, bytes);

        const ParameterImage before = knownImage();
        ParameterImage image = before;
        QCOMPARE(loadParameterFile(image, path), QString());
        for (int i = 0; i < ImageWords; ++i) {
            const auto reg = static_cast<quint16>(RegFirst + i);
            quint16 expected = before.word(reg);
            if (i < wholeWords)
                expected = static_cast<quint16>(quint8(bytes[2 * i]) | quint8(bytes[2 * i + 1]) << 8);
            else if (i == wholeWords && size % 2 == 1)
                expected = static_cast<quint16>((before.word(reg) & 0xFF00) | quint8(bytes[2 * i]));
            QCOMPARE(image.word(reg), expected);
        }
    }

    // A failed load names the file and the reason and leaves the image alone.
    void loadFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size"); // -1: no file, -2: a folder of that name
        QTest::addColumn<QString>("reason");
        QTest::newRow("237 bytes") << QStringLiteral("long.esp") << 237 << QStringLiteral("237");
        QTest::newRow("missing") << QStringLiteral("none.esp") << -1 << QStringLiteral("文件不存在");
        QTest::newRow("a folder") << QStringLiteral("folder.esp") << -2 << QString();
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

        ParameterImage image = knownImage();
        const QString message = loadParameterFile(image, path);
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(image.words(), knownImage().words());
    }

    // Saves that cannot even create their temporary file, whoever runs them.
    void saveFailures_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("parent is a regular file") << QStringLiteral("plain/set.esp");
        QTest::newRow("parent missing") << QStringLiteral("absent/set.esp");
    }
    void saveFailures()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("plain")), QByteArray("x"));
        const QString path = dir.filePath(relative);
        const QString message = saveParameterFile(knownImage(), path);
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(ParameterFileTest)
#include "tst_parameterfile.moc"
