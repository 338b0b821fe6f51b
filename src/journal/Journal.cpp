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
    " source TEXT NOT NULL, saved INTEGER NOT NULL DEFAULT 0, caption_source TEXT)",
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

// A database another connection holds: SQLITE_BUSY or SQLITE_LOCKED, extended or not.
bool heldElsewhere(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && ((code & 0xFF) == 5 || (code & 0xFF) == 6);
}

bool matches(const JournalQuery &query, const JournalDrive &drive, const QString &connection, const QDateTime &time)
{
    return (!query.drive || *query.drive == drive) && (query.connection.isEmpty() || query.connection == connection)
        && (!query.since.isValid() || timeText(time) >= timeText(query.since));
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
    // The last records get a longer wait for a held database than the window could.
    if (open_ && !pending_.empty() && !writeWaiting(2000))
        qWarning("espconfig: %d change journal records could not be written: %s", waiting(),
                 qPrintable(busy_ ? tr("数据库被其他程序占用") : failure_));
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
    ready_ = false;
    busy_ = false;
    pending_.clear();
    failure_ = reason;
    if (was || !reason.isEmpty())
        emit stateChanged();
}

void Journal::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    emit stateChanged();
}

bool Journal::open(const QString &path)
{
    path_ = path;
    open_ = false;
    ready_ = false;
    busy_ = false;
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
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyWaitMs));
    if (!db.open()) {
        turnOff(db.lastError().text());
        return false;
    }
    open_ = true;
    failure_.clear();
    // A database another program holds now is set up with the first write after it is free.
    if (!prepare() && !open_)
        return false;
    emit stateChanged();
    return true;
}

bool Journal::prepare()
{
    if (ready_)
        return true;
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    // WAL: a commit appends to the log and a killed program loses nothing committed;
    // synchronous NORMAL leaves the fsync to the checkpoints, so a commit does not wait
    // for the disk (a power cut may lose the last commits, never the file).
    QStringList statements{QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("PRAGMA synchronous = NORMAL")};
    for (const char *statement : Schema)
        statements << QLatin1String(statement);
    for (const QString &statement : statements) {
        if (!q.exec(statement)) {
            if (heldElsewhere(q.lastError())) {
                setBusy(true);
                return false;
            }
            turnOff(q.lastError().text());
            return false;
        }
    }
    // Databases of older versions: the column that names a change's parameter in any language.
    bool hasCaptionSource = false;
    if (q.exec(QStringLiteral("PRAGMA table_info(changes)")))
        while (q.next())
            hasCaptionSource = hasCaptionSource || q.value(1).toString() == QLatin1String("caption_source");
    if (!hasCaptionSource && !q.exec(QStringLiteral("ALTER TABLE changes ADD COLUMN caption_source TEXT"))) {
        if (heldElsewhere(q.lastError())) {
            setBusy(true);
            return false;
        }
        turnOff(q.lastError().text());
        return false;
    }
    ready_ = true;
    return true;
}

void Journal::add(JournalChange change)
{
    if (!open_)
        return;
    if (!change.time.isValid())
        change.time = QDateTime::currentDateTimeUtc();
    pending_.push_back({std::move(change), std::nullopt});
}

void Journal::add(JournalEvent event)
{
    if (!open_)
        return;
    if (!event.time.isValid())
        event.time = QDateTime::currentDateTimeUtc();
    pending_.push_back({std::nullopt, std::move(event)});
}

bool Journal::write() { return writeWaiting(busy_ ? 0 : BusyWaitMs); }

bool Journal::writeWaiting(int waitMs)
{
    if (!open_)
        return false;
    if (pending_.empty())
        return true;
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(waitMs));
    if (!prepare())
        return false;
    // The write lock first: a held database is met here, before anything is written.
    const auto refused = [&](const QSqlError &error) {
        q.exec(QStringLiteral("ROLLBACK"));
        if (heldElsewhere(error))
            setBusy(true);
        else
            turnOff(tr("无法写入：%1").arg(error.text()));
        return false;
    };
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return refused(q.lastError());
    for (const Pending &record : pending_) {
        if (record.change) {
            const JournalChange &change = *record.change;
            q.prepare(QStringLiteral("INSERT INTO changes (time, connection, port, slave, drive_type, revision, reg, words,"
                                     " caption, before_raw, after_raw, before_shown, after_shown, source, saved,"
                                     " caption_source) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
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
            q.addBindValue(change.captionSource.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                          : QVariant(change.captionSource));
            if (!q.exec())
                return refused(q.lastError());
            lastChangeId_ = q.lastInsertId().toLongLong();
            continue;
        }
        const JournalEvent &event = *record.event;
        q.prepare(QStringLiteral("INSERT INTO events (time, connection, port, slave, drive_type, revision, name, save)"
                                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        q.addBindValue(timeText(event.time));
        q.addBindValue(text(event.connection));
        bindDrive(q, event.drive);
        q.addBindValue(text(event.name));
        q.addBindValue(event.save ? 1 : 0);
        if (!q.exec())
            return refused(q.lastError());
        if (event.save) {
            q.prepare(QStringLiteral("UPDATE changes SET saved = 1 WHERE saved = 0 AND port = ? AND slave = ?"
                                     " AND drive_type = ? AND revision = ?"));
            bindDrive(q, event.drive);
            if (!q.exec())
                return refused(q.lastError());
        }
    }
    if (!q.exec(QStringLiteral("COMMIT")))
        return refused(q.lastError());
    pending_.clear();
    setBusy(false);
    emit changed();
    return true;
}

std::optional<qint64> Journal::record(JournalChange change)
{
    add(std::move(change));
    if (!write())
        return std::nullopt;
    return lastChangeId_;
}

bool Journal::recordEvent(JournalEvent event)
{
    add(std::move(event));
    return write();
}

QSqlQuery Journal::select(const char *columnsFromTable, const JournalQuery &query) const
{
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    if (!open_ || !ready_)
        return q;
    q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(BusyWaitMs));
    const Filter f = filterOf(query);
    q.prepare(QStringLiteral("SELECT ") + QLatin1String(columnsFromTable) + f.where + QStringLiteral(" ORDER BY id DESC"));
    for (const QVariant &v : f.values)
        q.addBindValue(v);
    q.exec();
    return q;
}

bool Journal::savedLater(const JournalDrive &drive, std::size_t after) const
{
    for (std::size_t i = after; i < pending_.size(); ++i)
        if (pending_[i].event && pending_[i].event->save && pending_[i].event->drive == drive)
            return true;
    return false;
}

QList<JournalChange> Journal::changes(const JournalQuery &query) const
{
    QList<JournalChange> rows;
    if (!open_)
        return rows;
    for (std::size_t i = pending_.size(); i-- > 0;) {
        if (!pending_[i].change)
            continue;
        JournalChange c = *pending_[i].change;
        if (!matches(query, c.drive, c.connection, c.time))
            continue;
        c.saved = c.saved || savedLater(c.drive, i + 1);
        rows << c;
    }
    QSqlQuery q = select("id, time, connection, port, slave, drive_type, revision, reg, words, caption,"
                         " before_raw, after_raw, before_shown, after_shown, source, saved, caption_source FROM changes",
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
        c.saved = q.value(15).toInt() != 0 || savedLater(c.drive, 0);
        c.captionSource = q.value(16).toString();
        rows << c;
    }
    return rows;
}

QList<JournalEvent> Journal::events(const JournalQuery &query) const
{
    QList<JournalEvent> rows;
    if (!open_)
        return rows;
    for (std::size_t i = pending_.size(); i-- > 0;)
        if (pending_[i].event && matches(query, pending_[i].event->drive, pending_[i].event->connection,
                                         pending_[i].event->time))
            rows << *pending_[i].event;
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
