// The EEPROM state: which acknowledged writes leave the drive with changes that
// power-off would lose, what clears them, the label and its list, the question
// before saving while the motor turns, and the questions when closing.
#include "FakeDrive.h"
#include "MainWindowFixture.h"
#include "app/Gauge.h"
#include "commands/Unlock.h"
#include "modes/ModeEntries.h"

#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *text : texts)
        out << QString::fromUtf8(text);
    return out;
}

const QString Unsaved = QStringLiteral("未保存");
const QString CloseQuestion = QStringLiteral("有参数尚未保存到EEPROM，断电后将丢失。");
const QString TurningQuestion = QStringLiteral("电机正在运转，保存EEPROM前请先停机。仍要保存吗？");
const QByteArray SaveFrame = QByteArray::fromHex("0106800000116006");

// A window over a drive that has been read once; questions are answered from a
// list and recorded.
struct Rig {
    MainWindowFixture f;
    FakeDrive drive{f.port};
    QStringList questions;
    QList<QStringList> buttons;
    QList<int> answers; // taken in turn; -1 when none is left

    explicit Rig(qint32 actualSpeedCount = 0)
    {
        f.prompts.answer = [this](const QString &text, const QStringList &offered) {
            questions << text;
            buttons << offered;
            return answers.isEmpty() ? -1 : answers.takeFirst();
        };
        drive.regs.setCount(RegSpeedActual, actualSpeedCount);
        f.control<QPushButton>("Button12")->click();
        drive.answer();
    }
    QLabel *label() const { return f.control<QLabel>("EepromState"); }
    bool unsaved() const { return label()->text() == Unsaved; }

    void enter(QLineEdit *field, const WindowField &entry, const QString &text)
    {
        field->setText(text);
        f.form->EntryKeyPress(entry, 13);
    }
    // The drive's echo goes missing: the watchdog runs out.
    void timeout() { QVERIFY(f.watchdog->tick()); }
};

} // namespace

class EepromStateTest : public QObject {
    Q_OBJECT

private:
    // Performs one kind of change on a rig whose drive does not answer yet.
    static void change(Rig &rig, const QString &kind)
    {
        MainWindowFixture &f = rig.f;
        if (kind == QLatin1String("gain"))
            rig.enter(f.control<QLineEdit>("Vp"), windowField("Vp"), QStringLiteral("120"));
        else if (kind == QLatin1String("speed"))
            rig.enter(f.control<QLineEdit>("MaxVelLit"), windowField("MaxVelLit"), QStringLiteral("3000"));
        else if (kind == QLatin1String("current"))
            rig.enter(f.control<QLineEdit>("Ip"), windowField("Ip"), QStringLiteral("5.5"));
        else if (kind == QLatin1String("polarity"))
            MainWindowFixture::userSelects(f.control<QComboBox>("ComboBox5"), 1);
        else if (kind == QLatin1String("motor"))
            MainWindowFixture::userSelects(f.control<QComboBox>("PolePairNum"), 3);
        else if (kind == QLatin1String("input mode"))
            MainWindowFixture::userSelects(f.control<QComboBox>("ComboBox4"), 4);
        else if (kind == QLatin1String("dialog"))
            f.session().writeField({ModeField::Current, RegInternalTorque}, QStringLiteral("1.5"));
        else if (kind == QLatin1String("dialog chain"))
            f.session().writeFields({{{ModeField::Speed, RegInternalSpeed}, QStringLiteral("1500")},
                                     {{ModeField::Heartbeat, RegHeartbeat}, QStringLiteral("250")}});
        else if (kind == QLatin1String("defaults"))
            f.control<QPushButton>("Button1")->click();
        else if (kind == QLatin1String("enable"))
            f.control<QPushButton>("Button5")->click();
        else if (kind == QLatin1String("disable"))
            f.control<QPushButton>("Button4")->click();
        else if (kind == QLatin1String("clear alarms"))
            f.control<QPushButton>("Button3")->click();
        else if (kind == QLatin1String("unlock"))
            f.control<QPushButton>("Button6")->click();
        else
            QFAIL(qPrintable(QStringLiteral("unknown change ") + kind));
    }

private slots:
    void startsClear()
    {
        Rig rig;
        QVERIFY(!rig.f.session().eepromState().unsaved());
        QCOMPARE(rig.label()->text(), QString());
        QCOMPARE(rig.label()->toolTip(), QString());
        QCOMPARE(rig.label()->objectName(), QStringLiteral("EepromState"));
        // Beside Button17 in the operations group, clear of it and of the gauge.
        QCOMPARE(rig.label()->parentWidget(), rig.f.control<QGroupBox>("GroupBox10"));
        QVERIFY(!rig.label()->geometry().intersects(rig.f.control<QPushButton>("Button17")->geometry()));
        QVERIFY(!rig.label()->geometry().intersects(rig.f.control<Gauge>("Gauge1")->geometry()));
    }

    // Every kind of write, acknowledged or not: only an acknowledged parameter write
    // leaves the drive with something to lose, and the list names it with its value.
    void writes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("acknowledged");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<QStringList>("listed");

        QTest::newRow("gain") << QStringLiteral("gain") << true << true << lines({"速度比例：120"});
        QTest::newRow("gain unanswered") << QStringLiteral("gain") << false << false << QStringList{};
        QTest::newRow("speed count (16)") << QStringLiteral("speed") << true << true << lines({"速度限制：3000 rpm"});
        QTest::newRow("speed count unanswered") << QStringLiteral("speed") << false << false << QStringList{};
        QTest::newRow("current") << QStringLiteral("current") << true << true << lines({"峰值电流：5.50 A"});
        QTest::newRow("polarity combo") << QStringLiteral("polarity") << true << true
                                        << lines({"使能信号极性：低电平有效", "刹车信号极性：低电平刹车",
                                                       "方向信号极性：低电平正转"});
        QTest::newRow("motor combo") << QStringLiteral("motor") << true << true
                                     << lines({"霍尔传感器：Deg_120", "电机极对数：4对极"});
        QTest::newRow("input mode") << QStringLiteral("input mode") << true << true << lines({"输入选择：速度内部给定"});
        QTest::newRow("dialog") << QStringLiteral("dialog") << true << true << lines({"内部给定力矩电流：1.50 A"});
        QTest::newRow("dialog chain") << QStringLiteral("dialog chain") << true << true
                                      << lines({"内部给定速度：1500 rpm", "心跳时间：250 ms"});
        QTest::newRow("restore defaults") << QStringLiteral("defaults") << true << true << lines({"恢复默认：全部参数"});
        QTest::newRow("restore defaults unanswered") << QStringLiteral("defaults") << false << false << QStringList{};
        // Commands to the alarm word and the unlock answer change no parameter.
        QTest::newRow("software enable") << QStringLiteral("enable") << true << false << QStringList{};
        QTest::newRow("software disable") << QStringLiteral("disable") << true << false << QStringList{};
        QTest::newRow("clear alarms") << QStringLiteral("clear alarms") << true << false << QStringList{};
        QTest::newRow("unlock") << QStringLiteral("unlock") << true << false << QStringList{};
    }
    void writes()
    {
        QFETCH(QString, kind);
        QFETCH(bool, acknowledged);
        QFETCH(bool, unsaved);
        QFETCH(QStringList, listed);
        Rig rig;
        rig.drive.silent = !acknowledged;
        change(rig, kind);
        QVERIFY2(!rig.f.port->written.isEmpty(), "the change sent nothing");
        if (acknowledged)
            rig.drive.answer();
        else
            rig.timeout();

        QCOMPARE(rig.f.session().eepromState().unsaved(), unsaved);
        QCOMPARE(rig.unsaved(), unsaved);
        QCOMPARE(rig.f.session().unsavedChanges(), listed);
        // The list follows a moment later.
        if (unsaved)
            QTRY_COMPARE(rig.label()->toolTip(), QStringLiteral("以下参数尚未保存到EEPROM：\n") + listed.join(QLatin1Char('\n')));
        else
            QCOMPARE(rig.label()->toolTip(), QString());
    }

    // A download writes every parameter register: the list has them all, with the
    // file's values, and neither the unlock answer nor the alarm word.
    void download()
    {
        Rig rig;
        ParameterImage file = rig.drive.regs;
        file.setWord(RegSpeedGain, 77);
        file.setWord(RegAlarm, 64);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("set.esp"));
        QFile out(name);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.toFileBytes());
        out.close();
        rig.f.prompts.chooseOpen = [&] { return name; };
        rig.f.control<QPushButton>("Button11")->click();
        rig.drive.answer();

        QVERIFY(rig.unsaved());
        const QStringList listed = rig.f.session().unsavedChanges();
        QVERIFY(listed.contains(QStringLiteral("速度比例：77")));
        QCOMPARE(listed.count(QStringLiteral("保留：0")), 8);
        // Hovering right after the burst of echoes shows the whole list, not a stale one.
        QHelpEvent hover(QEvent::ToolTip, QPoint(1, 1), rig.label()->mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(rig.label(), &hover);
        QCOMPARE(rig.label()->toolTip(), QStringLiteral("以下参数尚未保存到EEPROM：\n") + listed.join(QLatin1Char('\n')));
        for (const QString &line : listed) {
            QVERIFY2(!line.startsWith(QStringLiteral("驱动器标识")), qPrintable(line));
            QVERIFY2(!line.startsWith(QStringLiteral("报警信息")), qPrintable(line));
        }
    }

    // The save: acknowledged it clears; unanswered the changes stay, since nobody
    // knows whether the drive saved; a late echo still clears.
    void save_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("lateEcho");
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("acknowledged") << true << false << false;
        QTest::newRow("unanswered") << false << false << true;
        QTest::newRow("echo after the timeout") << false << true << false;
    }
    void save()
    {
        QFETCH(bool, answered);
        QFETCH(bool, lateEcho);
        QFETCH(bool, unsaved);
        Rig rig;
        change(rig, QStringLiteral("gain"));
        rig.drive.answer();
        QVERIFY(rig.unsaved());

        rig.drive.silent = !answered;
        rig.f.control<QPushButton>("Button17")->click();
        QCOMPARE(rig.f.port->written.last(), SaveFrame);
        if (answered) {
            rig.drive.answer();
        } else {
            rig.timeout();
            QCOMPARE(rig.f.messages, lines({"通信超时"}));
        }
        if (lateEcho)
            rig.f.acknowledge();
        QCOMPARE(rig.unsaved(), unsaved);
        QCOMPARE(rig.f.session().eepromState().unsaved(), unsaved);
    }

    // "保存后关闭" while an edit's echo is still due: that echo is no answer to the
    // save, so the window stays until the save's own echo; a repeated echo answers
    // nothing again. The requester of a save hears once.
    void saveAtCloseWaitsForItsOwnEcho()
    {
        Rig rig;
        change(rig, QStringLiteral("gain"));
        rig.drive.answer();
        change(rig, QStringLiteral("speed"));
        const QByteArray edit = rig.f.port->written.last();
        rig.f.form->show();
        rig.answers = {0};
        QVERIFY(!rig.f.form->close());
        QCOMPARE(rig.f.port->written.last(), SaveFrame);
        rig.f.port->deliver(LinkFixture::ackOf(edit));
        QCoreApplication::processEvents();
        QVERIFY(rig.f.form->isVisible());
        QVERIFY(rig.unsaved());
        rig.f.port->deliver(LinkFixture::ackOf(SaveFrame));
        QTRY_VERIFY(!rig.f.form->isVisible());
        QVERIFY(!rig.unsaved());
        QVERIFY(rig.f.messages.isEmpty());

        QList<bool> answers;
        QVERIFY(rig.f.session().saveEeprom([&](bool acknowledged) { answers << acknowledged; }));
        rig.f.acknowledge();
        rig.f.acknowledge();
        QCOMPARE(answers, QList<bool>{true});
        // Unanswered: the timeout answers once, and a late echo adds nothing.
        answers.clear();
        QVERIFY(rig.f.session().saveEeprom([&](bool acknowledged) { answers << acknowledged; }));
        rig.timeout();
        rig.f.acknowledge();
        QCOMPARE(answers, QList<bool>{false});
    }

    // An earlier write to the save's own register (the unlock answer) whose echo comes
    // while the save waits: the same function and register, another value. It answers
    // nothing; the mark stays until the save's own echo.
    void saveIsNotAnsweredByAnEarlierWriteToItsRegister()
    {
        Rig rig;
        change(rig, QStringLiteral("gain"));
        rig.drive.answer();
        rig.f.image().setWord(RegUnlockSeed, 0x1234);
        QVERIFY(unlockAnswer(0x1234) != CmdSaveEeprom);
        rig.f.control<QPushButton>("Button6")->click();
        const QByteArray unlock = rig.f.port->written.last();
        QCOMPARE(FnWriteSingle, quint8(unlock[1]));

        QList<bool> answers;
        QVERIFY(rig.f.session().saveEeprom([&](bool acknowledged) { answers << acknowledged; }));
        QCOMPARE(rig.f.port->written.last(), SaveFrame);
        rig.f.port->deliver(LinkFixture::ackOf(unlock));
        QCOMPARE(answers, QList<bool>());
        QVERIFY(rig.unsaved());
        QVERIFY(rig.f.session().saveEepromPending());

        rig.f.port->deliver(LinkFixture::ackOf(SaveFrame));
        QCOMPARE(answers, QList<bool>{true});
        QVERIFY(!rig.unsaved());
        QVERIFY(rig.f.messages.isEmpty());
    }

    // The unlock answer can take any value, the save code included: its echo is no save.
    void unlockAnswerThatEqualsTheSaveCode()
    {
        int seed = 0;
        while (seed < 0x10000 && unlockAnswer(quint16(seed)) != CmdSaveEeprom)
            ++seed;
        QVERIFY(seed < 0x10000);
        Rig rig;
        change(rig, QStringLiteral("gain"));
        rig.drive.answer();
        rig.f.image().setWord(RegUnlockSeed, quint16(seed));
        rig.f.control<QPushButton>("Button6")->click();
        QCOMPARE(rig.f.port->written.last(), SaveFrame); // the same frame on the line
        rig.drive.answer();
        QVERIFY(rig.unsaved());
    }

    // A new connection starts clear, whatever the last one left.
    void newConnection()
    {
        Rig rig;
        change(rig, QStringLiteral("gain"));
        rig.drive.answer();
        rig.answers = {1}; // "直接关闭"
        rig.f.control<QPushButton>("Button13")->click();
        QVERIFY(!rig.f.form->portIsOpen());
        QVERIFY(rig.unsaved()); // nothing has saved it
        rig.f.control<QPushButton>("Button13")->click();
        QVERIFY(rig.f.form->portIsOpen());
        QVERIFY(!rig.unsaved());
        QCOMPARE(rig.label()->toolTip(), QString());
    }

    // "保存EEPROM" asks first when the last read showed the motor turning.
    void saveWhileTurning_data()
    {
        QTest::addColumn<qint32>("count");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("sent");
        QTest::newRow("standing") << 0 << -1 << false << true;
        QTest::newRow("turning, save") << 200000 << 0 << true << true;
        QTest::newRow("turning, cancel") << 200000 << 1 << true << false;
        QTest::newRow("turning backwards, box closed") << -67 << -1 << true << false;
        // Below one rpm the drive still turns: the count decides, not the rounded rpm.
        QTest::newRow("turning slower than 1 rpm") << 1 << 1 << true << false;
    }
    void saveWhileTurning()
    {
        QFETCH(qint32, count);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, sent);
        Rig rig(count);
        rig.answers = {answer};
        rig.f.port->written.clear();
        rig.drive.answered = 0;
        rig.f.control<QPushButton>("Button17")->click();
        QCOMPARE(rig.questions, asked ? QStringList{TurningQuestion} : QStringList{});
        if (asked)
            QCOMPARE(rig.buttons.first(), (lines({"保存", "取消"})));
        QCOMPARE(rig.f.port->written, sent ? QList<QByteArray>{SaveFrame} : QList<QByteArray>{});
    }

    // Closing the window: with nothing unsaved as ever; with changes one question,
    // and the save, when chosen, answered before the window goes. A save that times
    // out keeps the window: the changes are not in EEPROM, the user may try again or
    // close without saving. A close on a signal asks nothing: nobody would answer.
    void closeWindow_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("onSignal");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("driveAnswers");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saveSent");
        QTest::addColumn<bool>("unsavedAfter");
        QTest::addColumn<QStringList>("messages");

        QTest::newRow("nothing unsaved") << false << false << -1 << true << true << false << false << QStringList{};
        QTest::newRow("save then close") << true << false << 0 << true << true << true << false << QStringList{};
        QTest::newRow("save unanswered: stays open") << true << false << 0 << false << false << true << true
                                                     << lines({"通信超时", "保存EEPROM失败，参数尚未保存"});
        QTest::newRow("close without saving") << true << false << 1 << true << true << false << true << QStringList{};
        QTest::newRow("cancel") << true << false << 2 << true << false << false << true << QStringList{};
        QTest::newRow("box closed") << true << false << -1 << true << false << false << true << QStringList{};
        QTest::newRow("on a signal") << true << true << -1 << true << true << false << true << QStringList{};
    }
    void closeWindow()
    {
        QFETCH(bool, changed);
        QFETCH(bool, onSignal);
        QFETCH(int, answer);
        QFETCH(bool, driveAnswers);
        QFETCH(bool, closed);
        QFETCH(bool, saveSent);
        QFETCH(bool, unsavedAfter);
        QFETCH(QStringList, messages);
        Rig rig;
        if (changed) {
            change(rig, QStringLiteral("gain"));
            rig.drive.answer();
        }
        rig.f.form->show();
        rig.f.port->written.clear();
        rig.drive.answered = 0;
        rig.drive.silent = !driveAnswers;
        rig.answers = {answer};

        const bool asked = changed && !onSignal;
        if (onSignal)
            rig.f.form->closeOnSignal();
        else
            rig.f.form->close();
        QCOMPARE(rig.questions, asked ? QStringList{CloseQuestion} : QStringList{});
        if (asked)
            QCOMPARE(rig.buttons.first(), (lines({"保存后关闭", "直接关闭", "取消"})));
        if (saveSent) {
            QCOMPARE(rig.f.port->written, QList<QByteArray>{SaveFrame});
            QVERIFY(rig.f.form->isVisible()); // not before the answer
            // A second close while the save is out neither asks again nor closes.
            QVERIFY(!rig.f.form->close());
            QCOMPARE(rig.questions.size(), 1);
            if (driveAnswers)
                rig.drive.answer();
            else
                rig.timeout();
        } else {
            QCOMPARE(rig.f.port->written, QList<QByteArray>{});
        }
        QTRY_COMPARE(rig.f.form->isVisible(), !closed);
        QCOMPARE(rig.questions.size(), asked ? 1 : 0); // asked once, not again at the close
        QCOMPARE(rig.f.messages, messages);
        QCOMPARE(rig.unsaved(), unsavedAfter);
        // The settings file is written when the window really closes, and only then.
        QCOMPARE(QFile::exists(rig.f.iniPath), closed);
    }

    // Closing the port asks the same question; the port closes after the answer.
    void closePort_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saveSent");
        QTest::newRow("nothing unsaved") << false << -1 << true << false;
        QTest::newRow("save then close") << true << 0 << true << true;
        QTest::newRow("close without saving") << true << 1 << true << false;
        QTest::newRow("cancel") << true << 2 << false << false;
    }
    void closePort()
    {
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, saveSent);
        Rig rig;
        if (changed) {
            change(rig, QStringLiteral("gain"));
            rig.drive.answer();
        }
        rig.f.port->written.clear();
        rig.drive.answered = 0;
        rig.answers = {answer};
        rig.f.control<QPushButton>("Button13")->click();
        QCOMPARE(rig.questions, changed ? QStringList{CloseQuestion} : QStringList{});
        QCOMPARE(rig.f.port->written, saveSent ? QList<QByteArray>{SaveFrame} : QList<QByteArray>{});
        if (saveSent) {
            QVERIFY(rig.f.form->portIsOpen()); // until the save is answered
            rig.drive.answer();
        }
        QTRY_COMPARE(rig.f.form->portIsOpen(), !closed);
        QCOMPARE(rig.f.control<QPushButton>("Button13")->text(),
                 closed ? QStringLiteral("打开串口") : QStringLiteral("关闭串口"));
    }

    // With the port closed nothing can be saved: the window closes without asking,
    // whether the question was answered at the port's close ("直接关闭": asked once
    // per connection) or the port went away.
    void closeWindowWithThePortClosed_data()
    {
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QStringList>("questionsAtThePort");
        QTest::newRow("closed by the button, without saving") << false << QStringList{CloseQuestion};
        QTest::newRow("lost") << true << QStringList{};
    }
    void closeWindowWithThePortClosed()
    {
        QFETCH(bool, lost);
        QFETCH(QStringList, questionsAtThePort);
        Rig rig;
        change(rig, QStringLiteral("gain"));
        rig.drive.answer();
        rig.answers = {1, 0}; // "直接关闭"; then the default, "保存后关闭", were it asked again
        if (lost)
            rig.f.port->onPortLost(QStringLiteral("设备已拔出"));
        else
            rig.f.control<QPushButton>("Button13")->click();
        QVERIFY(!rig.f.form->portIsOpen());
        QCOMPARE(rig.questions, questionsAtThePort);
        rig.f.messages.clear();
        rig.f.form->show();
        QVERIFY(rig.f.form->close());
        QCOMPARE(rig.questions, questionsAtThePort);
        QCOMPARE(rig.f.messages, QStringList{});
        QVERIFY(QFile::exists(rig.f.iniPath));
    }
};

QTEST_MAIN(EepromStateTest)
#include "tst_eepromstate.moc"
