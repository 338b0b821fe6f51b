#pragma once
// The change journal: every parameter write a drive acknowledged, with what the
// drive held before and what it holds after, kept per drive across sessions; and the
// commands (save, enable, ...) as events. The drive has no serial number: a drive is
// its port, slave address, type and revision, so two drives of one type on one port
// and address share a history.
//
// Every record is one SQLite transaction, committed before record() returns: a crash
// or a power loss keeps every acknowledged change and never half of one. A journal
// that cannot be opened or written is off and says why; nothing else depends on it.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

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
    QString caption;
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

    // Records one acknowledged change in a transaction of its own; its id, or none
    // (and the journal off) when the database refused it.
    std::optional<qint64> record(JournalChange change);
    // Records a command; a save marks every earlier change of its drive as saved, in
    // the same transaction.
    bool recordEvent(JournalEvent event);

    // Newest first.
    QList<JournalChange> changes(const JournalQuery &query = {}) const;
    QList<JournalEvent> events(const JournalQuery &query = {}) const;

signals:
    // A change or an event was recorded, or changes were marked saved.
    void changed();
    // The journal was opened or went off.
    void stateChanged();

private:
    // Runs "SELECT columns FROM table" narrowed to the query, newest first; the
    // result is inactive when the journal is off or the database refused.
    QSqlQuery select(const char *columnsFromTable, const JournalQuery &query) const;
    void turnOff(const QString &reason);

    QString connectionName_;
    QString path_;
    QString failure_;
    bool open_ = false;
};
