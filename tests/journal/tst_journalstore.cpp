// The journal's store without a session: what a query returns, what a save marks, its
// rows as JSON, a database that cannot be opened, and a writer killed mid-run.
#include "journal/Journal.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/fsuid.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const JournalDrive DriveA{QStringLiteral("ttyUSB0"), 1, 0x0441, 0x0102};
const JournalDrive DriveB{QStringLiteral("ttyUSB0"), 2, 0x0441, 0x0102}; // same type, other address
const JournalDrive DriveC{QStringLiteral("ttyUSB0"), 1, 0x0304, 0x0102}; // same place, other type

// Only what the tests tell rows apart by is passed in. The remaining fields are fixed, and those
// not set here (words, captionSource, saved) keep JournalChange's defaults, so a test that needs
// them sets them on the returned copy.
JournalChange changeOf(const JournalDrive &drive, const QString &connection, const QString &caption,
                       const QDateTime &time)
{
    JournalChange c;
    c.time = time;
    c.connection = connection;
    c.drive = drive;
    c.reg = 0x8008;
    c.caption = caption;
    c.beforeRaw = 100;
    c.afterRaw = 120;
    c.beforeShown = QStringLiteral("100");
    c.afterShown = QStringLiteral("120");
    c.source = QStringLiteral("输入框");
    return c;
}

// The order of the rows is kept, so comparing this list checks the sorting as well as the
// selection.
QStringList captions(const QList<JournalChange> &changes)
{
    QStringList out;
    for (const JournalChange &c : changes)
        out << c.caption;
    return out;
}

// Fixed in UTC, so the time expected in the JSON is the same text whatever zone the machine is in.
const QDateTime T0 = QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC);

// Root passes every permission check: while this lives, the thread meets files as
// the user "nobody" does (a filesystem user other than 0 drops the override).
struct AsNobody {
    // setfsuid returns the previous id, so one call both switches the user and remembers what the
    // destructor has to restore.
    int was = int(setfsuid(65534));
    ~AsNobody() { setfsuid(uid_t(was)); }
};

} // namespace

// Each test works on a database in its own temporary folder, so none depends on the order they run
// in. Where a test needs another program at the same file, it opens a second, named QSqlDatabase
// connection beside the journal; that handle lives in an inner block, because Qt wants every copy
// of a connection gone before removeDatabase().
class JournalStoreTest : public QObject {
    Q_OBJECT

private slots:
    // Newest first; a drive is its port, address, type and revision together.
    void queries_data()
    {
        // The names must match those given to QFETCH in queries(). An empty optional, an empty
        // string and an invalid QDateTime each leave that condition out of the query.
        QTest::addColumn<std::optional<JournalDrive>>("drive");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QDateTime>("since");
        QTest::addColumn<QStringList>("expected");

        // queries() records a1, b1, a2, c2 at 0, 1, 60 and 120 seconds after T0; every expected
        // list below is a part of that sequence, reversed.
        QTest::newRow("all") << std::optional<JournalDrive>() << QString() << QDateTime()
                             << QStringList{u"c2"_s, u"a2"_s, u"b1"_s, u"a1"_s};
        // a1 was recorded under "first" and a2 under "second": asking by drive must cross
        // connections.
        QTest::newRow("one drive, every connection") << std::optional<JournalDrive>(DriveA) << QString() << QDateTime()
                                                     << QStringList{u"a2"_s, u"a1"_s};
        QTest::newRow("other address") << std::optional<JournalDrive>(DriveB) << QString() << QDateTime()
                                       << QStringList{u"b1"_s};
        QTest::newRow("other type at the same address") << std::optional<JournalDrive>(DriveC) << QString()
                                                        << QDateTime() << QStringList{u"c2"_s};
        // The reverse case: one connection that holds changes of two drives.
        QTest::newRow("one connection") << std::optional<JournalDrive>() << u"first"_s << QDateTime()
                                        << QStringList{u"b1"_s, u"a1"_s};
        // The bound is exactly a2's time, so a2 must still be in.
        QTest::newRow("since, inclusive") << std::optional<JournalDrive>() << QString() << T0.addSecs(60)
                                          << QStringList{u"c2"_s, u"a2"_s};
        // One second past a2, with the same instant expressed in the machine's zone. Instants have
        // to be compared, not clock readings: in a zone ahead of UTC the bare local digits would
        // lie after c2 too and lose it.
        QTest::newRow("since, local time") << std::optional<JournalDrive>() << QString()
                                           << T0.addSecs(61).toLocalTime() << QStringList{u"c2"_s};
        // Both conditions count together: a1 falls out by time, while b1, exactly on the bound,
        // and c2 fall out by drive.
        QTest::newRow("drive and since") << std::optional<JournalDrive>(DriveA) << QString() << T0.addSecs(1)
                                         << QStringList{u"a2"_s};
    }
    void queries()
    {
        QFETCH(std::optional<JournalDrive>, drive);
        QFETCH(QString, connection);
        QFETCH(QDateTime, since);
        QFETCH(QStringList, expected);
        // Declared before the journal, so the journal is destroyed first and the folder is deleted
        // after it.
        QTemporaryDir dir;
        Journal journal;
        QVERIFY2(journal.open(dir.filePath(u"journal.sqlite"_s)), qPrintable(journal.failure()));
        QVERIFY(journal.record(changeOf(DriveA, u"first"_s, u"a1"_s, T0)));
        QVERIFY(journal.record(changeOf(DriveB, u"first"_s, u"b1"_s, T0.addSecs(1))));
        QVERIFY(journal.record(changeOf(DriveA, u"second"_s, u"a2"_s, T0.addSecs(60))));
        QVERIFY(journal.record(changeOf(DriveC, u"third"_s, u"c2"_s, T0.addSecs(120))));
        JournalQuery query;
        query.drive = drive;
        query.connection = connection;
        query.since = since;
        QCOMPARE(captions(journal.changes(query)), expected);
    }

    // What a row holds comes back as it went in, across a reopening.
    void rowsSurviveReopening()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"journal.sqlite"_s);
        // The 123 ms show that the stored time keeps its milliseconds; whole seconds would not
        // reveal a loss.
        JournalChange unknownBefore = changeOf(DriveA, u"c"_s, u"速度限制"_s, T0.addMSecs(123));
        unknownBefore.reg = 0x8017;
        unknownBefore.words = 2;
        // No value before is a state of its own and must not come back as 0.
        unknownBefore.beforeRaw.reset();
        unknownBefore.beforeShown.clear();
        unknownBefore.afterRaw = -200000; // a signed count over two words
        unknownBefore.afterShown = u"-3000"_s;
        unknownBefore.source = u"下载 a,b.esp"_s;
        {
            // This journal is gone before the next one opens the path, so the rows read below come
            // from the file and not from memory.
            Journal journal;
            QVERIFY(journal.open(path));
            const std::optional<qint64> id = journal.record(unknownBefore);
            QVERIFY2(id, qPrintable(journal.failure()));
            QCOMPARE(*id, 1);
        }
        Journal journal;
        QVERIFY(journal.open(path));
        const QList<JournalChange> rows = journal.changes();
        QCOMPARE(rows.size(), 1);
        const JournalChange &r = rows.front();
        QCOMPARE(r.id, 1);
        QCOMPARE(r.time, unknownBefore.time);
        QCOMPARE(r.drive, DriveA);
        QCOMPARE(r.reg, 0x8017);
        QCOMPARE(r.words, 2);
        QVERIFY(!r.beforeRaw);
        QCOMPARE(r.afterRaw, -200000);
        QCOMPARE(r.afterShown, u"-3000"_s);
        QCOMPARE(r.source, u"下载 a,b.esp"_s);
        QVERIFY(!r.saved);

        // The JSON a command line prints: plain names, hex register, null for unknown.
        const QJsonObject json = r.toJson();
        QCOMPARE(json.value(u"register"_s).toString(), u"0x8017"_s);
        QVERIFY(json.value(u"beforeRaw"_s).isNull());
        QCOMPARE(json.value(u"afterRaw"_s).toInteger(), -200000);
        QCOMPARE(json.value(u"time"_s).toString(), u"2026-12-16T10:00:00.123Z"_s);
        // The type is four hex digits with the leading zero kept and no 0x, unlike the register
        // above.
        QCOMPARE(json.value(u"drive"_s).toObject().value(u"driveType"_s).toString(), u"0441"_s);
        QCOMPARE(json.value(u"source"_s).toString(), u"下载 a,b.esp"_s);
    }

    // A save keeps every earlier change of its drive, and no other drive's.
    void saveMarksEarlierChangesOfItsDrive()
    {
        QTemporaryDir dir;
        Journal journal;
        QVERIFY(journal.open(dir.filePath(u"journal.sqlite"_s)));
        // All changes here carry the same time T0, so only the order of recording can decide what
        // a save covers and which row counts as newest.
        QVERIFY(journal.record(changeOf(DriveA, u"c"_s, u"a1"_s, T0)));
        QVERIFY(journal.record(changeOf(DriveB, u"c"_s, u"b1"_s, T0)));
        QVERIFY(journal.record(changeOf(DriveA, u"c"_s, u"a2"_s, T0)));
        JournalEvent save;
        save.connection = u"c"_s;
        save.drive = DriveA;
        save.name = u"保存EEPROM"_s;
        save.save = true;
        QVERIFY(journal.recordEvent(save));
        // Differs from the save in its name and its flag. Recorded after it, this event must leave
        // the marks already set as they are.
        JournalEvent enable = save;
        enable.name = u"软件使能"_s;
        enable.save = false;
        QVERIFY(journal.recordEvent(enable));
        QVERIFY(journal.record(changeOf(DriveA, u"c"_s, u"a3"_s, T0)));

        QStringList saved;
        for (const JournalChange &c : journal.changes())
            if (c.saved)
                saved << c.caption;
        // b1 is missing because it belongs to another drive, a3 because it was recorded after the
        // save.
        QCOMPARE(saved, (QStringList{u"a2"_s, u"a1"_s}));
        const QList<JournalEvent> events = journal.events();
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].name, u"软件使能"_s);
        QVERIFY(!events[0].save);
        QCOMPARE(events[1].name, u"保存EEPROM"_s);
        QVERIFY(events[1].save);
        QVERIFY(journal.changes().size() == 4); // events are no changes
    }

    // A database that cannot be opened: the journal is off and says why, and
    // recording is refused without a word to anyone else.
    void cannotOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder is a file") << u"file"_s;
        QTest::newRow("read-only folder") << u"read-only"_s;
        QTest::newRow("database is a folder") << u"folder"_s;
    }
    void cannotOpen()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path;
        if (kind == u"file"_s) {
            QFile file(dir.filePath(u"espconfig"_s));
            // Opening for writing creates the file, so the journal's path now leads through
            // something that is not a folder.
            QVERIFY(file.open(QIODevice::WriteOnly));
            path = dir.filePath(u"espconfig/journal.sqlite"_s);
        } else if (kind == u"read-only"_s) {
            QVERIFY(QDir(dir.path()).mkdir(u"espconfig"_s));
            // The bits are set for owner and others alike: a test run by an ordinary user meets
            // the folder as its owner, one run by root meets it as "nobody".
            const auto readAndEnter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
            // A temporary folder is normally closed to others. Without opening it, "nobody" would
            // fail here already and never reach the read-only folder the case is about.
            QVERIFY(QFile::setPermissions(dir.path(), readAndEnter | QFile::WriteOwner));
            QVERIFY(QFile::setPermissions(dir.filePath(u"espconfig"_s), readAndEnter));
            path = dir.filePath(u"espconfig/journal.sqlite"_s);
        } else {
            QVERIFY(QDir(dir.path()).mkpath(u"espconfig/journal.sqlite"_s));
            path = dir.filePath(u"espconfig/journal.sqlite"_s);
        }
        Journal journal;
        // Attached before open(), as the signal counted below is sent during that call.
        QSignalSpy state(&journal, &Journal::stateChanged);
        {
            // The override is only taken up when running as root, and it ends with this block, so
            // that only open() runs under it and the checks and cleanup keep the normal user.
            std::optional<AsNobody> nobody;
            if (geteuid() == 0)
                nobody.emplace();
            QVERIFY(!journal.open(path));
        }
        QVERIFY(!journal.isOpen());
        QVERIFY(!journal.failure().isEmpty());
        QCOMPARE(state.size(), 1);
        // A journal that is off answers calls with empty results.
        QVERIFY(!journal.record(changeOf(DriveA, u"c"_s, u"a1"_s, T0)));
        QVERIFY(journal.changes().isEmpty());
        // Gives the owner write permission back before the temporary folder is cleaned up.
        QFile::setPermissions(dir.filePath(u"espconfig"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A database that stops taking records turns the journal off with the reason.
    void writeFailureTurnsOff()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"journal.sqlite"_s);
        Journal journal;
        QVERIFY(journal.open(path));
        QVERIFY(journal.record(changeOf(DriveA, u"c"_s, u"a1"_s, T0)));
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
            other.setDatabaseName(path);
            QVERIFY(other.open());
            // The table disappears under an open journal, so its next insert is the first to fail.
            QVERIFY(QSqlQuery(other).exec(u"DROP TABLE changes"_s));
            other.close();
        }
        QSqlDatabase::removeDatabase(u"other"_s);
        // Created after the good record, so it counts only the signal of turning off.
        QSignalSpy state(&journal, &Journal::stateChanged);
        QVERIFY(!journal.record(changeOf(DriveA, u"c"_s, u"a2"_s, T0)));
        QVERIFY(!journal.isOpen());
        // SQLite's message for a missing table names the table, which shows that the reason given
        // is the database's own.
        QVERIFY(journal.failure().contains(u"changes"_s));
        QCOMPARE(state.size(), 1);
    }

    // Another program holds the database: a write waits briefly, keeps its records
    // (queries show them, a save among them marks the earlier changes) and writes them
    // all once the database is free; the journal stays on throughout.
    void heldDatabaseKeepsRecordsUntilFree()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"journal.sqlite"_s);
        Journal journal;
        QVERIFY(journal.open(path));
        QVERIFY(journal.record(changeOf(DriveA, u"c"_s, u"a1"_s, T0)));
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"holder"_s);
            other.setDatabaseName(path);
            QVERIFY(other.open());
            // EXCLUSIVE takes the lock at once instead of at a first write, so the journal's
            // writes fail from here until the ROLLBACK.
            QVERIFY(QSqlQuery(other).exec(u"BEGIN EXCLUSIVE"_s));
            QSignalSpy state(&journal, &Journal::stateChanged);
            // add() takes a record without reporting whether it was stored; write() below tries
            // all that wait. The order change, save, change matters: the save must cover a2 but
            // not a3.
            journal.add(changeOf(DriveA, u"c"_s, u"a2"_s, T0.addSecs(1)));
            JournalEvent save;
            save.connection = u"c"_s;
            save.drive = DriveA;
            save.name = u"保存EEPROM"_s;
            save.save = true;
            journal.add(save);
            journal.add(changeOf(DriveA, u"c"_s, u"a3"_s, T0.addSecs(2)));
            QElapsedTimer waited;
            waited.start();
            QVERIFY(!journal.write());
            // A Qt SQLite connection waits five seconds for a lock by default, so this limit
            // demands a shorter wait.
            QVERIFY2(waited.elapsed() < 2000, qPrintable(QString::number(waited.elapsed())));
            QVERIFY(journal.isOpen());
            QVERIFY(journal.busy());
            // The waiting save event counts along with the two changes.
            QCOMPARE(journal.waiting(), 3);
            QCOMPARE(state.size(), 1);
            QCOMPARE(captions(journal.changes()), (QStringList{u"a3"_s, u"a2"_s, u"a1"_s}));
            QList<bool> saved;
            for (const JournalChange &c : journal.changes())
                saved << c.saved;
            // Newest first: a3 came after the save. a2 is still waiting and a1 was written
            // earlier, yet both show as saved although the save itself is not in the database.
            QCOMPARE(saved, (QList<bool>{false, true, true}));
            QVERIFY(!journal.write()); // still held
            QVERIFY(QSqlQuery(other).exec(u"ROLLBACK"_s));
            other.close();
        }
        QSqlDatabase::removeDatabase(u"holder"_s);
        QVERIFY(journal.write());
        QVERIFY(!journal.busy());
        QCOMPARE(journal.waiting(), 0);
        // A second journal knows only what the file holds, which proves that the waiting records
        // reached it.
        Journal again;
        QVERIFY(again.open(path));
        const QList<JournalChange> rows = again.changes();
        QCOMPARE(captions(rows), (QStringList{u"a3"_s, u"a2"_s, u"a1"_s}));
        // Ids follow the order of adding, and the save event between a2 and a3 uses up no change
        // id.
        QCOMPARE(rows[0].id, 3);
        QVERIFY(!rows[0].saved);
        QVERIFY(rows[1].saved && rows[2].saved);
        QCOMPARE(again.events().size(), 1);
    }

    // A database of an older version, without the column that names a change's
    // parameter in any language: its rows are read as they were, and new rows carry it.
    void olderDatabaseIsReadAndExtended()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"journal.sqlite"_s);
        {
            QSqlDatabase old = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"old"_s);
            old.setDatabaseName(path);
            QVERIFY(old.open());
            QSqlQuery q(old);
            QVERIFY(q.exec(u"CREATE TABLE changes (id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL,"
                           " connection TEXT NOT NULL, port TEXT NOT NULL, slave INTEGER NOT NULL,"
                           " drive_type INTEGER NOT NULL, revision INTEGER NOT NULL, reg INTEGER NOT NULL,"
                           " words INTEGER NOT NULL, caption TEXT NOT NULL, before_raw INTEGER,"
                           " after_raw INTEGER NOT NULL, before_shown TEXT NOT NULL, after_shown TEXT NOT NULL,"
                           " source TEXT NOT NULL, saved INTEGER NOT NULL DEFAULT 0)"_s));
            // In hex the numbers are type 0x0441, revision 0x0102 and register 0x8008, so the row
            // must read back as DriveA's.
            QVERIFY(q.exec(u"INSERT INTO changes (time, connection, port, slave, drive_type, revision, reg, words,"
                           " caption, before_raw, after_raw, before_shown, after_shown, source, saved) VALUES"
                           " ('2026-12-16T10:00:00.000Z', 'c', 'ttyUSB0', 1, 1089, 258, 32776, 1,"
                           " 'Speed P gain', 100, 120, '100', '120', '输入框', 0)"_s));
            old.close();
        }
        QSqlDatabase::removeDatabase(u"old"_s);
        Journal journal;
        QVERIFY2(journal.open(path), qPrintable(journal.failure()));
        JournalChange named = changeOf(DriveA, u"c"_s, u"速度比例"_s, T0.addSecs(5));
        // This value needs the column the old table lacks, so it can only come back if the journal
        // has extended the table.
        named.captionSource = u"速度比例"_s;
        QVERIFY2(journal.record(named), qPrintable(journal.failure()));
        const QList<JournalChange> rows = journal.changes();
        QCOMPARE(rows.size(), 2);
        // The old row is last, since the new one is five seconds younger and recorded later.
        QCOMPARE(rows[1].caption, u"Speed P gain"_s);
        QVERIFY(rows[1].captionSource.isEmpty());
        QCOMPARE(rows[1].drive, DriveA);
        QCOMPARE(rows[0].captionSource, u"速度比例"_s);
    }

    // Killed between two records at whatever moment: the database opens clean, with
    // every record the writer had seen committed, each one whole.
    void killedWriterKeepsEveryRecord()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"journal.sqlite"_s);
        QProcess writer;
        // The writer flushes a number only after its record() returned, so each number read here
        // stands for a record the journal had accepted.
        writer.start(QStringLiteral(JOURNAL_WRITER_PATH), {path});
        QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
        qint64 acknowledged = 0;
        QByteArray pending;
        while (acknowledged < 25) {
            // If the writer ends early or stays silent for 30 seconds, the test fails with what it
            // wrote to stderr.
            QVERIFY2(writer.waitForReadyRead(30000), writer.readAllStandardError().constData());
            pending += writer.readAllStandardOutput();
            // A read can stop in the middle of a line. From "24\n2" this takes 24 and keeps "2"
            // until the rest arrives, so a cut number is never taken for a whole one.
            while (pending.contains('\n')) {
                const int end = int(pending.indexOf('\n'));
                acknowledged = pending.left(end).toLongLong();
                pending.remove(0, end + 1);
            }
        }
        writer.kill(); // SIGKILL: no handler, no flush
        QVERIFY(writer.waitForFinished(30000));
        // A writer that had given up by itself would have returned 1, a normal exit; this shows
        // that the kill ended it.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        {
            // SQLite looks at the file through a plain connection first, so the result of the
            // check does not depend on Journal's own opening.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"PRAGMA integrity_check"_s));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), u"ok"_s);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"check"_s);

        Journal journal;
        QVERIFY2(journal.open(path), qPrintable(journal.failure()));
        const QList<JournalChange> rows = journal.changes();
        // At least as many, not exactly: the writer may have recorded more between the last number
        // read here and the kill.
        QVERIFY2(rows.size() >= acknowledged, qPrintable(QStringLiteral("%1 of %2").arg(rows.size()).arg(acknowledged)));
        // Oldest last; row n is the writer's n-th record, whole.
        for (int i = 0; i < rows.size(); ++i) {
            // Rows come newest first, so the index is turned round: of 30 rows, i = 0 takes index
            // 29, which must have id 1, caption "row 1", 0 before and 1 after.
            const JournalChange &r = rows[rows.size() - 1 - i];
            const qint64 n = i + 1;
            QCOMPARE(r.id, n);
            QCOMPARE(r.caption, QStringLiteral("row %1").arg(n));
            QCOMPARE(r.beforeRaw, std::optional<qint64>(n - 1));
            QCOMPARE(r.afterRaw, n);
            QCOMPARE(r.afterShown, QString::number(n));
            QCOMPARE(r.drive, DriveA);
        }
    }
};

// Runs the tests on a QCoreApplication, which is enough for signals, processes and SQL, so no
// display is needed.
QTEST_GUILESS_MAIN(JournalStoreTest)
#include "tst_journalstore.moc"
