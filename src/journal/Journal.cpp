#include "journal/Journal.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

// Text sorts as time: UTC, fixed width, to the millisecond.
QString timeText(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }
QDateTime timeOf(const QVariant &text)
{
    QDateTime t = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    t.setTimeSpec(Qt::UTC);
    return t;
}

const char *const Schema[] = {
    "CREATE TABLE IF NOT EXISTS changes ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, connection TEXT NOT NULL,"
    " port TEXT NOT NULL, slave INTEGER NOT NULL, drive_type INTEGER NOT NULL, revision INTEGER NOT NULL,"
    " reg INTEGER NOT NULL, words INTEGER NOT NULL, caption TEXT NOT NULL,"
    " before_raw INTEGER, after_raw INTEGER NOT NULL, before_shown TEXT NOT NULL, after_shown TEXT NOT NULL,"
    " source TEXT NOT NULL, saved INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, connection TEXT NOT NULL,"
    " port TEXT NOT NULL, slave INTEGER NOT NULL, drive_type INTEGER NOT NULL, revision INTEGER NOT NULL,"
    " name TEXT NOT NULL, save INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS changes_drive ON changes (port, slave, drive_type, revision)",
};

// The WHERE clause of a query and its values, in order.
struct Filter {
    QString where;
    QVariantList values;
};

Filter filterOf(const JournalQuery &query)
{
    QStringList terms;
    Filter f;
    if (query.drive) {
        terms << QStringLiteral("port = ? AND slave = ? AND drive_type = ? AND revision = ?");
        f.values << query.drive->port << query.drive->slave << query.drive->driveType << query.drive->revision;
    }
    if (!query.connection.isEmpty()) {
        terms << QStringLiteral("connection = ?");
        f.values << query.connection;
    }
    if (query.since.isValid()) {
        terms << QStringLiteral("time >= ?");
        f.values << timeText(query.since);
    }
    if (!terms.isEmpty())
        f.where = QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    return f;
}

// A null QString binds as NULL: the columns take text, if empty.
QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

void bindDrive(QSqlQuery &q, const JournalDrive &drive)
{
    q.addBindValue(text(drive.port));
    q.addBindValue(drive.slave);
    q.addBindValue(drive.driveType);
    q.addBindValue(drive.revision);
}

JournalDrive driveAt(const QSqlQuery &q, int first)
{
    JournalDrive d;
    d.port = q.value(first).toString();
    d.slave = q.value(first + 1).toInt();
    d.driveType = static_cast<quint16>(q.value(first + 2).toUInt());
    d.revision = static_cast<quint16>(q.value(first + 3).toUInt());
    return d;
}

QJsonObject driveJson(const JournalDrive &d)
{
    return {{QStringLiteral("port"), d.port},
            {QStringLiteral("slave"), d.slave},
            {QStringLiteral("driveType"), QStringLiteral("%1").arg(d.driveType, 4, 16, QLatin1Char('0'))},
            {QStringLiteral("revision"), QStringLiteral("%1").arg(d.revision, 4, 16, QLatin1Char('0'))}};
}

} // namespace

QJsonObject JournalChange::toJson() const
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("time"), timeText(time)},
                  {QStringLiteral("connection"), connection},
                  {QStringLiteral("drive"), driveJson(drive)},
                  {QStringLiteral("register"), QStringLiteral("0x%1").arg(reg, 4, 16, QLatin1Char('0'))},
                  {QStringLiteral("words"), words},
                  {QStringLiteral("caption"), caption},
                  {QStringLiteral("before"), beforeShown},
                  {QStringLiteral("after"), afterShown},
                  {QStringLiteral("afterRaw"), afterRaw},
                  {QStringLiteral("source"), source},
                  {QStringLiteral("saved"), saved}};
    o.insert(QStringLiteral("beforeRaw"), beforeRaw ? QJsonValue(*beforeRaw) : QJsonValue());
    return o;
}

QJsonObject JournalEvent::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("time"), timeText(time)},
            {QStringLiteral("connection"), connection},
            {QStringLiteral("drive"), driveJson(drive)},
            {QStringLiteral("event"), name},
            {QStringLiteral("save"), save}};
}

Journal::Journal(QObject *parent)
    : QObject(parent)
{
    static QAtomicInt serial;
    connectionName_ = QStringLiteral("espconfig-journal-%1").arg(serial.fetchAndAddRelaxed(1));
    failure_ = tr("未打开");
}

Journal::~Journal()
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(connectionName_))
        QSqlDatabase::removeDatabase(connectionName_);
}

QString Journal::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/journal.sqlite");
}

void Journal::turnOff(const QString &reason)
{
    const bool was = open_;
    open_ = false;
    failure_ = reason;
    if (was || !reason.isEmpty())
        emit stateChanged();
}

bool Journal::open(const QString &path)
{
    path_ = path;
    open_ = false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        turnOff(tr("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    QSqlDatabase db = QSqlDatabase::contains(connectionName_) ? QSqlDatabase::database(connectionName_, false)
                                                               : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    if (!db.isValid()) {
        turnOff(tr("没有 SQLite 数据库驱动"));
        return false;
    }
    db.close();
    db.setDatabaseName(path);
    if (!db.open()) {
        turnOff(db.lastError().text());
        return false;
    }
    QSqlQuery q(db);
    // Every commit reaches the disk before record() returns; a rollback journal keeps
    // the file whole whatever point a crash interrupts.
    for (const char *pragma : {"PRAGMA synchronous = FULL", "PRAGMA journal_mode = DELETE"})
        q.exec(QLatin1String(pragma));
    for (const char *statement : Schema) {
        if (!q.exec(QLatin1String(statement))) {
            const QString reason = q.lastError().text();
            db.close();
            turnOff(reason);
            return false;
        }
    }
    open_ = true;
    failure_.clear();
    emit stateChanged();
    return true;
}

std::optional<qint64> Journal::record(JournalChange change)
{
    if (!open_)
        return std::nullopt;
    if (!change.time.isValid())
        change.time = QDateTime::currentDateTimeUtc();
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    QSqlQuery q(db);
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO changes (time, connection, port, slave, drive_type, revision, reg, words,"
                             " caption, before_raw, after_raw, before_shown, after_shown, source, saved)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(timeText(change.time));
    q.addBindValue(text(change.connection));
    bindDrive(q, change.drive);
    q.addBindValue(change.reg);
    q.addBindValue(change.words);
    q.addBindValue(text(change.caption));
    q.addBindValue(change.beforeRaw ? QVariant(*change.beforeRaw) : QVariant(QMetaType(QMetaType::LongLong)));
    q.addBindValue(change.afterRaw);
    q.addBindValue(text(change.beforeShown));
    q.addBindValue(text(change.afterShown));
    q.addBindValue(text(change.source));
    q.addBindValue(change.saved ? 1 : 0);
    if (!q.exec() || !db.commit()) {
        const QString reason = q.lastError().isValid() ? q.lastError().text() : db.lastError().text();
        db.rollback();
        turnOff(tr("无法写入：%1").arg(reason));
        return std::nullopt;
    }
    const qint64 id = q.lastInsertId().toLongLong();
    emit changed();
    return id;
}

bool Journal::recordEvent(JournalEvent event)
{
    if (!open_)
        return false;
    if (!event.time.isValid())
        event.time = QDateTime::currentDateTimeUtc();
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    QSqlQuery q(db);
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO events (time, connection, port, slave, drive_type, revision, name, save)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(timeText(event.time));
    q.addBindValue(text(event.connection));
    bindDrive(q, event.drive);
    q.addBindValue(text(event.name));
    q.addBindValue(event.save ? 1 : 0);
    bool ok = q.exec();
    if (ok && event.save) {
        q.prepare(QStringLiteral("UPDATE changes SET saved = 1 WHERE saved = 0 AND port = ? AND slave = ?"
                                 " AND drive_type = ? AND revision = ?"));
        bindDrive(q, event.drive);
        ok = q.exec();
    }
    if (!ok || !db.commit()) {
        const QString reason = q.lastError().isValid() ? q.lastError().text() : db.lastError().text();
        db.rollback();
        turnOff(tr("无法写入：%1").arg(reason));
        return false;
    }
    emit changed();
    return true;
}

QSqlQuery Journal::select(const char *columnsFromTable, const JournalQuery &query) const
{
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    if (!open_)
        return q;
    const Filter f = filterOf(query);
    q.prepare(QStringLiteral("SELECT ") + QLatin1String(columnsFromTable) + f.where + QStringLiteral(" ORDER BY id DESC"));
    for (const QVariant &v : f.values)
        q.addBindValue(v);
    q.exec();
    return q;
}

QList<JournalChange> Journal::changes(const JournalQuery &query) const
{
    QList<JournalChange> rows;
    QSqlQuery q = select("id, time, connection, port, slave, drive_type, revision, reg, words, caption,"
                         " before_raw, after_raw, before_shown, after_shown, source, saved FROM changes",
                         query);
    while (q.next()) {
        JournalChange c;
        c.id = q.value(0).toLongLong();
        c.time = timeOf(q.value(1));
        c.connection = q.value(2).toString();
        c.drive = driveAt(q, 3);
        c.reg = static_cast<quint16>(q.value(7).toUInt());
        c.words = q.value(8).toInt();
        c.caption = q.value(9).toString();
        if (!q.value(10).isNull())
            c.beforeRaw = q.value(10).toLongLong();
        c.afterRaw = q.value(11).toLongLong();
        c.beforeShown = q.value(12).toString();
        c.afterShown = q.value(13).toString();
        c.source = q.value(14).toString();
        c.saved = q.value(15).toInt() != 0;
        rows << c;
    }
    return rows;
}

QList<JournalEvent> Journal::events(const JournalQuery &query) const
{
    QList<JournalEvent> rows;
    QSqlQuery q = select("id, time, connection, port, slave, drive_type, revision, name, save FROM events", query);
    while (q.next()) {
        JournalEvent e;
        e.id = q.value(0).toLongLong();
        e.time = timeOf(q.value(1));
        e.connection = q.value(2).toString();
        e.drive = driveAt(q, 3);
        e.name = q.value(7).toString();
        e.save = q.value(8).toInt() != 0;
        rows << e;
    }
    return rows;
}
