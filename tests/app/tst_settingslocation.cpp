// Where isp.ini lives: beside the program when it is run from a folder of its own,
// in the user's configuration folder when it is installed.
#include "settings/SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class SettingsLocationTest : public QObject {
    Q_OBJECT
private slots:
    void chosenFile_data();
    void chosenFile();
    void programFolders_data();
    void programFolders();
};

void SettingsLocationTest::chosenFile_data()
{
    QTest::addColumn<bool>("fileBeside");     // an isp.ini lies beside the program already
    QTest::addColumn<bool>("folderTakesIt");  // the program's folder may take one
    QTest::addColumn<bool>("besideChosen");
    QTest::newRow("portable folder, first start") << false << true << true;
    QTest::newRow("portable folder, file there") << true << true << true;
    // Copied beside an installed program by an administrator: still used.
    QTest::newRow("system folder, file there") << true << false << true;
    QTest::newRow("system folder, no file") << false << false << false;
}

void SettingsLocationTest::chosenFile()
{
    QFETCH(bool, fileBeside);
    QFETCH(bool, folderTakesIt);
    QFETCH(bool, besideChosen);

    QTemporaryDir root;
    const QString program = root.filePath(u"bin"_s);
    const QString perUser = root.filePath(u"home/.config/espconfig"_s);
    QVERIFY(QDir().mkpath(program));
    if (fileBeside) {
        QFile file(QDir(program).filePath(u"isp.ini"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const QString chosen = settingsFilePath(program, perUser, folderTakesIt);
    QCOMPARE(chosen, QDir(besideChosen ? program : perUser).filePath(u"isp.ini"_s));
    // The per-user folder is there to be written into at close; the portable case
    // leaves the home folder alone.
    QCOMPARE(QFileInfo(perUser).isDir(), !besideChosen);
}

void SettingsLocationTest::programFolders_data()
{
    QTest::addColumn<QString>("dir"); // relative: inside a fresh temporary folder
    QTest::addColumn<bool>("takes");
    QTest::newRow("a folder of its own") << u"build"_s << true;
    QTest::newRow("a folder that is gone") << u"missing"_s << false;
    QTest::newRow("a file, not a folder") << u"plain-file"_s << false;
    // Writable for root, yet no place for one user's settings.
    QTest::newRow("/usr/bin") << u"/usr/bin"_s << false;
    QTest::newRow("/usr/local/bin") << u"/usr/local/bin"_s << false;
}

void SettingsLocationTest::programFolders()
{
    QFETCH(QString, dir);
    QFETCH(bool, takes);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(u"build"_s));
    QFile file(root.filePath(u"plain-file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QString path = QDir::isAbsolutePath(dir) ? dir : root.filePath(dir);
    QCOMPARE(folderTakesSettings(path), takes);
}

QTEST_GUILESS_MAIN(SettingsLocationTest)
#include "tst_settingslocation.moc"
