// Records changes into the journal at argv[1] one after another, forever, and prints
// the number of each one after its record() returned: a test kills it at any moment
// and then looks at what the database kept.
#include "journal/Journal.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Journal journal;
    if (!journal.open(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s\n", qPrintable(journal.failure()));
        return 1;
    }
    for (qint64 n = 1;; ++n) {
        JournalChange change;
        change.connection = QStringLiteral("killed");
        change.drive = {QStringLiteral("ttyUSB0"), 1, 0x0441, 0x0102};
        change.reg = 0x8008;
        change.caption = QStringLiteral("row %1").arg(n);
        change.beforeRaw = n - 1;
        change.afterRaw = n;
        change.beforeShown = QString::number(n - 1);
        change.afterShown = QString::number(n);
        change.source = QStringLiteral("命令行");
        if (!journal.record(change))
            return 1;
        std::printf("%lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}
