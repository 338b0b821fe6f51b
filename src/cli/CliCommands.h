#pragma once
// The commands of espconfig-cli, one row each: what the parser accepts, what --help
// and the man page say, and what the run gives every command alike.
//
// A new command (tune, freq) is a row here and a method of CliRun named in its table
// of runs (CliRun.cpp). Being a row gives it, without code of its own:
//   - its options checked before anything opens, --opt=value and -- included;
//   - a parameter file it reads checked before the port opens (readsParameterFile),
//     and every file it writes refused unless it is a regular file or a new one, one
//     per drive with a slave list (outputOptions);
//   - one JSON record per drive with the common keys and its own (recordKeys, null
//     until the command sets them), also when a file or the port fails first;
//   - the exit statuses, and Ctrl+C/SIGTERM: the request that is out gets its reply,
//     nothing goes out after it, the drive's record says "interrupted" and the rest
//     of the list "not-tried". A command that moved the motor sets its own ending
//     (CliRun::setEnding) so that a signal puts back what it changed first.
#include <QList>
#include <QString>
#include <QStringList>

struct CliCommand {
    QString name;
    QString synopsis;
    QString summary;
    QStringList options; // its own, besides the common ones
    int minArguments = 0;
    int maxArguments = 0; // -1: any number
    bool needsPort = true;
    // One run and one record per drive of --slave; false: one for the whole run.
    bool perDrive = true;
    // Keys of its JSON record besides the common ones (CommonRecordKeys).
    QStringList recordKeys;
    // Its first argument is a parameter file that it reads.
    bool readsParameterFile = false;
    // Its options that name a file it writes.
    QStringList outputOptions;
};

// Every command, in the order --help lists them.
const QList<CliCommand> &cliCommands();
const CliCommand *findCliCommand(const QString &name);
