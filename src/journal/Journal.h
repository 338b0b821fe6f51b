#pragma once
// The change journal: every parameter write a drive acknowledged, with what the
// drive held before and what it holds after, kept per drive across sessions; and the
// commands (save, enable, ...) as events. The drive has no serial number: a drive is
// its port, slave address, type and revision, so two drives of one type on one port
// and address share a history.
//
// Records are kept in memory when they are added and written together, in one SQLite
// transaction, when the owner asks (the session does once a chain of requests is over,
// so the disk never stands between an echo and the next request). The database is in
// WAL mode with synchronous NORMAL: a killed program keeps every committed record and
// never half of one. A database another program holds (locked) gets a short wait; the
// records are then kept and written once it is free again, on a timer. A journal that
// cannot be opened or written for any other reason is off and says why; nothing else
// depends on it.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

class QSqlQuery;

struct JournalDrive {
    QString port;
    int slave = 0;
    quint16 driveType = 0;
    quint16 revision = 0;
    bool operator==(const JournalDrive &o) const
    {
        return port == o.port && slave == o.slave && driveType == o.driveType && revision == o.revision;
    }
};

struct JournalChange {
    qint64 id = 0;           // set by record()
    QDateTime time;          // UTC, to the millisecond; record() sets it when invalid
    QString connection;      // the connection the write belongs to
    JournalDrive drive;
    quint16 reg = 0;         // the register, or the first of a speed count's pair
    int words = 1;           // 1, or 2 for a speed count written whole
    QString caption;         // the caption in the language the change was recorded in
    // What names the parameter whatever the language: the captions' source texts (the
    // rows of the parameter table, "、" between the rows of a shared word); empty in
    // rows of older versions, and for a register no row names.
    QString captionSource;
    std::optional<qint64> beforeRaw; // none: the tool had not read the register yet
    qint64 afterRaw = 0;     // the word, or the signed count over two words
    QString beforeShown;
    QString afterShown;
    QString source;          // "输入框", "配置对话框", "下载 <file>", "撤销", "命令行"
    bool saved = false;      // a later save of the drive's EEPROM keeps it

    // Plain names and numbers, for a command line's --json.
    QJsonObject toJson() const;
};

struct JournalEvent {
    qint64 id = 0;
    QDateTime time;
    QString connection;
    JournalDrive drive;
    QString name;            // the command's caption: "保存EEPROM", "软件使能", ...
    bool save = false;       // an acknowledged save: every earlier change of the drive is kept

    QJsonObject toJson() const;
};

// Which rows a query returns; the default: everything.
struct JournalQuery {
    std::optional<JournalDrive> drive; // only this drive's
    QString connection;                // only this connection's, when not empty
    QDateTime since;                   // only from this time on, when valid
};

class Journal : public QObject {
    Q_OBJECT
public:
    explicit Journal(QObject *parent = nullptr);
    ~Journal() override;

    // ~/.local/share/espconfig/journal.sqlite, the program's data folder.
    static QString defaultPath();

    // Opens (and creates, with its folder) the database. False with failure() set
    // when it cannot: the journal is off then.
    bool open(const QString &path);
    bool isOpen() const { return open_; }
    QString path() const { return path_; }
    // Why the journal is off; empty while it is on.
    QString failure() const { return failure_; }

    // Keeps a change or an event for the next write(). Queries see it at once.
    void add(JournalChange change);
    void add(JournalEvent event);
    // Writes what was added, in one transaction; a save event marks every earlier
    // change of its drive as saved in it. True when nothing is left to write. False
    // with the records kept when the database is held by another program (busy()),
    // and with the journal off when it refused them for another reason.
    bool write();
    // Records waiting in memory to be written.
    int waiting() const { return int(pending_.size()); }
    // The last write found the database held by another program; the records wait
    // and are written by themselves once it is free.
    bool busy() const { return busy_; }

    // Adds one change and writes; its id, or none when it is not written (yet).
    std::optional<qint64> record(JournalChange change);
    // Adds one command and writes.
    bool recordEvent(JournalEvent event);

    // Newest first; what waits to be written comes first.
    QList<JournalChange> changes(const JournalQuery &query = {}) const;
    QList<JournalEvent> events(const JournalQuery &query = {}) const;

    // How long a write waits for a database another program holds, at most.
    static constexpr int BusyWaitMs = 100;
    // How often records that wait are tried again, without waiting.
    static constexpr int RetryMs = 500;

signals:
    // A change or an event was recorded, or changes were marked saved.
    void changed();
    // The journal was opened or went off, or records began or ended waiting.
    void stateChanged();

private:
    // Runs "SELECT columns FROM table" narrowed to the query, newest first; the
    // result is inactive when the journal is off or the database refused.
    QSqlQuery select(const char *columnsFromTable, const JournalQuery &query) const;
    void turnOff(const QString &reason);
    // One write attempt, waiting at most waitMs for a held database.
    bool writeWaiting(int waitMs);
    void setBusy(bool busy);
    // The database in WAL mode, its tables there and of this version; false when it is
    // held (busy) or refused (off).
    bool prepare();
    // A save of the drive waits among the records from index after on.
    bool savedLater(const JournalDrive &drive, std::size_t after) const;

    struct Pending {
        std::optional<JournalChange> change;
        std::optional<JournalEvent> event;
    };
    std::vector<Pending> pending_;
    bool busy_ = false;
    bool ready_ = false;     // prepare() has run on this database
    qint64 lastChangeId_ = 0; // of the last change written
    QString connectionName_;
    QString path_;
    QString failure_;
    bool open_ = false;
};
