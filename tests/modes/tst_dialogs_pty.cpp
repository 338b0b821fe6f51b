// The mode dialogs against the simulated drive, a libmodbus RTU slave on a
// pseudo-terminal: writes reach the drive's registers in order, and the echoes
// commit the image while the dialog is still open.
#include "ConfigureDialog.h"
#include "DriveOnPty.h"
#include "app/Gauge.h"
#include "modes/view/TForm5.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// An upper limit, not a delay: the QTRY macros keep the event loop running and go on as soon as
// their condition holds.
constexpr int ReplyWaitMs = 3000;
} // namespace

// The window, the simulated drive and its request log come from DriveOnPty. Unlike in DialogsTest
// the replies arrive by themselves, so a test waits inside the open dialog for the image to
// change, then compares the drive's registers after it has closed.
class DialogsPtyTest : public QObject, DriveOnPty {
    Q_OBJECT


    void readDriveInMode(quint16 mode)
    {
        // The mode must be in the drive before the read starts. The gauge at 100 marks the end of
        // that read, and clearing the log afterwards keeps its requests out of the order the tests
        // compare.
        model->setWord(RegInputMode, mode);
        control<QPushButton>("Button12")->click();
        QTRY_COMPARE_WITH_TIMEOUT(control<Gauge>("Gauge1")->value(), 100, ReplyWaitMs);
        server->clearRequests();
    }

    // The registers written, in the order the drive served them.
    QList<quint16> writtenRegisters() const
    {
        // Requests are not filtered by function code, so reads served since the log was cleared
        // appear in the list too.
        QList<quint16> regs;
        for (const ServedRequest &request : server->requests())
            regs << request.address;
        return regs;
    }

private slots:
    // Qt Test runs init and cleanup around each test function, so no test inherits registers or
    // requests from another.
    void init() { QVERIFY(start()); }
    void cleanup() { stop(); }

    void okChainsBothFieldsToTheDrive()
    {
        readDriveInMode(11);
        bool committedWhileOpen = false;
        const QString shown = configure(*form, [&](ModeDialog *dialog) {
            QCOMPARE(dialog->objectName(), u"Form4"_s);
            auto *speed = controlOf<QLineEdit>(*dialog, "Edit1");
            speed->clear();
            QTest::keyClicks(speed, u"1500"_s);
            auto *heartbeat = controlOf<QLineEdit>(*dialog, "Edit2");
            heartbeat->clear();
            QTest::keyClicks(heartbeat, u"250"_s);
            controlOf<QPushButton>(*dialog, "Button1")->click();
            // The heartbeat is last in the chain, so once it is in the image the speed must be
            // there as well: 1500 rpm is 100000 counts. Both are looked at before the lambda
            // returns and the dialog is closed.
            QTRY_COMPARE_WITH_TIMEOUT(form->session().image().word(RegHeartbeat), quint16(250), ReplyWaitMs);
            committedWhileOpen = dialog->isVisible() && form->session().image().count(RegInternalSpeed) == 100000;
        });
        QCOMPARE(shown, u"Form4"_s);
        QVERIFY(committedWhileOpen);
        QCOMPARE(writtenRegisters(), (QList<quint16>{RegInternalSpeed, RegHeartbeat}));
        QCOMPARE(driveCount(RegInternalSpeed), 100000);
        QCOMPARE(model->word(RegHeartbeat), quint16(250));
        QVERIFY(messages.isEmpty());
    }

    void segmentRowWritesSourceAndSpeed()
    {
        readDriveInMode(15);
        configure(*form, [&](ModeDialog *) {
            // The dialog reads its registers from the drive as it opens.
            QTRY_VERIFY_WITH_TIMEOUT(!form->session().link().transactionPending(), ReplyWaitMs);
            const TForm5 &form5 = *control<TForm5>("Form5");
            QComboBox *source = segmentSource(form5, 3);
            source->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, the signal Qt keeps for a choice by the
            // user, so the test emits it.
            emit source->activated(1);
            // Row 3 uses bits 6 and 7, so item 1 gives 1 << 6 = 0x0040. Waiting for the commit
            // keeps the speed write from starting before this one is done.
            QTRY_COMPARE_WITH_TIMEOUT(form->session().image().word(RegSegmentSource), quint16(0x0040), ReplyWaitMs);
            QLineEdit *speed = segmentSpeed(form5, 3);
            speed->clear();
            QTest::keyClicks(speed, u"-15"_s);
            QTest::keyClick(speed, Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(form->session().image().count(segmentSpeedRegister(3)), -1000, ReplyWaitMs);
        });
        // The source register comes twice: first as the start of the 17-register read on opening,
        // which the next two checks identify, then as the write of row 3. The speed follows, -15
        // rpm as -1000 counts.
        QCOMPARE(writtenRegisters(), (QList<quint16>{RegSegmentSource, RegSegmentSource, segmentSpeedRegister(3)}));
        QCOMPARE(server->requests().front().function, quint8(0x03));
        QCOMPARE(server->requests().front().count, quint16(17));
        QCOMPARE(model->word(RegSegmentSource), quint16(0x0040));
        QCOMPARE(driveCount(segmentSpeedRegister(3)), -1000);
        QVERIFY(messages.isEmpty());
    }
};

QTEST_MAIN(DialogsPtyTest)
#include "tst_dialogs_pty.moc"
