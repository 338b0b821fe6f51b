// The step test on a real line: the window's serial port on a pseudo-terminal, the
// simulated drive served by libmodbus at the pace of 115200 baud, the page's buttons
// pressed. Its figures against the model's own response, two gains compared, the
// frames of a whole run as the drive received them, an abort, and the window closed
// during a run: the drive holds its own values again once the program has gone.
#include "DriveOnPty.h"
#include "ModelStep.h"
#include "app/StepPage.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

class StepPtyTest : public QObject, DriveOnPty {
    Q_OBJECT

    StepPage *page() const { return control<StepPage>("TabSheet5"); }

    // The requests the drive received from the n-th on, as "03 8006 8", "06 8016 11",
    // "10 8013 66667"; back-to-back polls as one "03 8006 8 ×".
    QStringList received(std::size_t from = 0) const
    {
        QStringList list;
        const std::vector<ServedRequest> requests = server->requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            const ServedRequest &r = requests[i];
            const QString address = QString::number(r.address, 16).toUpper();
            QString line;
            if (r.function == FnWriteMultiple && r.values.size() == 2)
                line = QStringLiteral("10 %1 %2").arg(address).arg(qint32(quint32(r.values[0]) | quint32(r.values[1]) << 16));
            else if (r.function == FnWriteSingle)
                line = QStringLiteral("06 %1 %2").arg(address).arg(r.values.empty() ? 0 : r.values[0]);
            else
                line = QStringLiteral("%1 %2 %3").arg(r.function, 2, 10, QLatin1Char('0')).arg(address).arg(r.count);
            if (line == QStringLiteral("03 8006 8")) {
                line += QStringLiteral(" ×");
                if (!list.isEmpty() && list.last() == line)
                    continue;
            }
            list << line;
        }
        return list;
    }

    void readTheDrive()
    {
        form->Button12Click();
        QTRY_COMPARE_WITH_TIMEOUT(form->gauge(), 100, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(session().link().lineIdle(), 2000);
        server->clearRequests();
    }

    // At rest with no history in the loop, as modelFigures() starts: whatever the
    // drive did before (its factory setpoint is 1000 rpm, or an earlier run) left its
    // integrator where the load came to hold the rotor. A disabled bridge starts the
    // loop afresh.
    void freshLoop(quint16 vi)
    {
        model->setWord(RegAlarm, AlarmSoftwareDisable);
        atRest(*model, vi);
        model->setWord(RegAlarm, AlarmClearAndEnable);
        model->advance(0.5);
    }

    void startRun(int holdMs)
    {
        prompts.answer = [](const QString &, const QStringList &) { return 0; };
        controlOf<QSpinBox>(*page(), "StepHold")->setValue(holdMs);
        controlOf<QPushButton>(*page(), "StepStart")->click();
        QVERIFY(page()->test().isRunning());
    }

private slots:
    void init()
    {
        baud = QStringLiteral("115200");
        ServerOptions options;
        options.lineRate = 115200;
        QVERIFY(start(options));
        freshLoop(40);
        readTheDrive();
    }

    void cleanup() { stop(); }

    void twoGainsAgainstTheModel()
    {
        constexpr int HoldMs = 300;
        double overshoot[2] = {};
        int i = 0;
        for (quint16 vi : {quint16(40), quint16(80)}) {
            freshLoop(vi);
            server->clearRequests();
            startRun(HoldMs);
            QTRY_VERIFY_WITH_TIMEOUT(!page()->test().isRunning(), 15000);
            const StepRun &run = page()->test().runs().back();
            QVERIFY2(!run.aborted, qPrintable(run.note));
            QCOMPARE(run.vi, vi);
            QVERIFY(run.upFigures);
            const StepFigures &up = *run.upFigures;
            const StepFigures own = modelFigures(vi, 1000, HoldMs);
            QVERIFY(up.riseMs && own.riseMs && up.settlingMs && own.settlingMs);
            // A crossing is placed between the two samples around it: within their
            // distance, at most the longest the PC took between two samples.
            double period = up.resolutionMs;
            for (std::size_t k = 1; k < run.up.samples.size(); ++k)
                period = std::max(period, run.up.samples[k].ms - run.up.samples[k - 1].ms);
            QCOMPARE_LE(std::abs(*up.riseMs - *own.riseMs), period);
            QCOMPARE_LE(std::abs(*up.settlingMs - *own.settlingMs), period);
            overshoot[i++] = up.overshootPercent;
            // A whole run, as the drive received it.
            const QStringList expected = {
                QStringLiteral("03 8008 29"),  QStringLiteral("06 8016 11"),    QStringLiteral("06 8024 500"),
                QStringLiteral("10 8013 0"),   QStringLiteral("03 8006 8 ×"),   QStringLiteral("06 8019 0"),
                QStringLiteral("06 801A 0"),   QStringLiteral("10 8013 66667"), QStringLiteral("03 8006 8 ×"),
                QStringLiteral("10 8013 0"),   QStringLiteral("03 8006 8 ×"),   QStringLiteral("06 8019 0"),
                QStringLiteral("06 801A 0"),   QStringLiteral("10 8013 0"),     QStringLiteral("06 8024 0"),
                QStringLiteral("06 8016 11"),
            };
            QTRY_COMPARE_WITH_TIMEOUT(received(), expected, 2000);
        }
        QCOMPARE_GT(overshoot[1], overshoot[0]);
        QVERIFY(messages.isEmpty());
    }

    void abortSetsZeroFirst()
    {
        model->writeRegisters(RegInternalSpeed, {0x046B, 0x0001}); // 1000 rpm, remembered
        model->setWord(RegHeartbeat, 0);
        startRun(2000);
        QTRY_VERIFY_WITH_TIMEOUT(page()->test().current() && page()->test().current()->up.samples.size() >= 20, 10000);
        const std::size_t mark = server->requestCount();
        controlOf<QPushButton>(*page(), "StepAbort")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page()->test().isRunning(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(session().link().lineIdle(), 2000);
        QStringList after = received(mark);
        // A poll already on its way when the button was pressed may reach the drive first.
        if (after.value(0) == QStringLiteral("03 8006 8 ×"))
            after.removeFirst();
        const QStringList expected = {QStringLiteral("10 8013 0"),     QStringLiteral("06 8019 0"),
                                      QStringLiteral("06 801A 0"),     QStringLiteral("10 8013 66667"),
                                      QStringLiteral("06 8024 0"),     QStringLiteral("06 8016 11")};
        QCOMPARE(after, expected);
        QCOMPARE(driveCount(RegInternalSpeed), 66667);
        QCOMPARE(model->word(RegHeartbeat), quint16(0));
        QVERIFY(page()->test().runs().back().aborted);
        QVERIFY(messages.isEmpty());
    }

    void closeDuringRun_data()
    {
        QTest::addColumn<bool>("onSignal");
        QTest::newRow("window closed") << false;
        QTest::newRow("SIGTERM") << true;
    }

    // The window is closed during the step up, as the program's main() closes it: the
    // drive gets the setpoint 0 and its own values back, their echoes are waited for,
    // and once the window, the session and the port are gone (the program's exit) the
    // drive holds its own mode, heartbeat, ramps and setpoint, nothing was sent after
    // the close and nothing was freed twice (AddressSanitizer in the test build).
    void closeDuringRun()
    {
        QFETCH(bool, onSignal);
        // The drive as the engineer left it: the analog input at 0 V, a setpoint of
        // 1000 rpm remembered, the factory's ramps, no heartbeat.
        model->setAnalogInput(0);
        model->setWord(RegInputMode, 12);
        model->writeRegisters(RegInternalSpeed, {0x046B, 0x0001});
        model->setWord(RegAccelTime, 100);
        model->setWord(RegDecelTime, 50);
        model->setWord(RegHeartbeat, 0);
        readTheDrive();
        form->show();
        control<QTabWidget>("PageControl1")->setCurrentWidget(page());
        startRun(2000);
        QTRY_VERIFY_WITH_TIMEOUT(page()->test().current() && page()->test().current()->up.samples.size() >= 5, 10000);
        const std::size_t mark = server->requestCount();
        bool closed = false;
        prompts.answer = nullptr; // nothing is asked: the drive holds nothing unsaved again
        if (onSignal)
            form->closeOnSignal([&] { closed = true; });
        else
            form->close();
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 5000);
        QCOMPARE(closed, onSignal);
        QStringList after = received(mark);
        if (after.value(0) == QStringLiteral("03 8006 8 ×"))
            after.removeFirst(); // a poll on its way when the window was closed
        const QStringList expected = {QStringLiteral("10 8013 0"),     QStringLiteral("06 8019 100"),
                                      QStringLiteral("06 801A 50"),    QStringLiteral("10 8013 66667"),
                                      QStringLiteral("06 8024 0"),     QStringLiteral("06 8016 12")};
        QCOMPARE(after, expected);
        // The program ends: its window, its session and port go.
        const std::size_t atClose = server->requestCount();
        form.reset();
        driveSession.reset();
        QTest::qWait(50);
        QCOMPARE(server->requestCount(), atClose);
        QCOMPARE(model->word(RegInputMode), quint16(12));
        QCOMPARE(model->word(RegHeartbeat), quint16(0));
        QCOMPARE(model->word(RegAccelTime), quint16(100));
        QCOMPARE(model->word(RegDecelTime), quint16(50));
        QCOMPARE(driveCount(RegInternalSpeed), 66667);
        QVERIFY(messages.isEmpty());
    }
};

QTEST_MAIN(StepPtyTest)
#include "tst_steppty.moc"
