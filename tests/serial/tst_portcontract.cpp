// What every serial port of the program promises its callers (the link, the port
// scan, the opening sequence), run against each implementation: the recording fake
// the other tests use, the port on QSerialPort over a pseudo-terminal, and the port
// that serves "SIM" and hands every other name to the real port.
#include "FakeSerialPort.h"
#include "Pty.h"
#include "SimulatedDrivePort.h"
#include "link/QtSerialPort.h"

#include <QtTest>
#include <memory>

class PortContract : public QObject {
    Q_OBJECT

protected:
    // A fresh port with a far end: a name that opens and one that names no port.
    virtual std::unique_ptr<SerialPort> make() = 0;
    virtual QString goodName() const = 0;
    virtual QString missingName() const = 0;
    // What has left the port so far, as the far end sees it.
    virtual QByteArray farEndRead() = 0;
    // Bytes from the far end to the port.
    virtual void farEndWrite(const QByteArray &bytes) = 0;

private slots:
    void settingsAreKept()
    {
        auto port = make();
        port->setCommName(goodName());
        port->setBaudRate(19200);
        QCOMPARE(port->commName(), goodName());
        QCOMPARE(port->baudRate(), quint32(19200));
    }

    // A closed port sends nothing and says so; closing it again is harmless.
    void closedPortWritesNothing()
    {
        auto port = make();
        port->stopComm();
        QVERIFY(!port->writeCommData("\x01\x03", 2));
        port->setCommName(goodName());
        port->startComm();
        port->stopComm();
        port->stopComm();
        QVERIFY(!port->writeCommData("\x01\x06", 2));
        QCOMPARE(farEndRead(), QByteArray());
    }

    void bytesBothWaysInOrder()
    {
        auto port = make();
        QByteArray received;
        port->onReceiveData = [&](const char *data, quint16 length) {
            QVERIFY(length >= 1);
            received.append(data, length);
        };
        port->setCommName(goodName());
        port->startComm();
        const QByteArray first = QByteArray::fromHex("0103800000370c1c");
        const QByteArray second = QByteArray::fromHex("010680080064a03b");
        QVERIFY(port->writeCommData(first.constData(), quint16(first.size())));
        QVERIFY(port->writeCommData(second.constData(), quint16(second.size())));
        QCOMPARE(farEndRead(), first + second);
        const QByteArray reply = QByteArray::fromHex("010680080064a03b01830184f0");
        farEndWrite(reply);
        QTRY_COMPARE(received, reply);
    }

    void missingPortThrowsNoSuchPort()
    {
        auto port = make();
        port->setCommName(missingName());
        try {
            port->startComm();
            QFAIL("opened a port that does not exist");
        } catch (const ECommsError &error) {
            QCOMPARE(error.reason(), ECommsError::Reason::NoSuchPort);
            QVERIFY(error.message().startsWith(QStringLiteral("Error opening serial port")));
        }
        QVERIFY(!port->writeCommData("\x01", 1));
    }
};

class FakePortContract : public PortContract {
    Q_OBJECT
    FakeSerialPort *fake_ = nullptr;
    int read_ = 0;

protected:
    std::unique_ptr<SerialPort> make() override
    {
        auto port = std::make_unique<FakeSerialPort>();
        port->failingNames[missingName()] = ECommsError::Reason::NoSuchPort;
        fake_ = port.get();
        read_ = 0;
        return port;
    }
    QString goodName() const override { return QStringLiteral("ttyUSB0"); }
    QString missingName() const override { return QStringLiteral("ttyNONE7"); }
    QByteArray farEndRead() override
    {
        QByteArray bytes;
        for (; read_ < fake_->written.size(); ++read_)
            bytes += fake_->written.at(read_);
        return bytes;
    }
    void farEndWrite(const QByteArray &bytes) override { fake_->deliver(bytes); }
};

class PtyPortContract : public PortContract {
    Q_OBJECT
    std::unique_ptr<Pty> pty_;

protected:
    std::unique_ptr<SerialPort> make() override
    {
        pty_ = std::make_unique<Pty>();
        return std::make_unique<QtSerialPort>();
    }
    QString goodName() const override { return pty_ ? pty_->path() : QString(); }
    QString missingName() const override { return QStringLiteral("/dev/ttyUSB-none"); }
    QByteArray farEndRead() override { return pty_->read(); }
    void farEndWrite(const QByteArray &bytes) override { QVERIFY(pty_->write(bytes)); }
};

// The port of the program's port list: a device's name goes to the real port behind
// it, and the contract holds through it as it does for the real port alone.
class SimulatedDrivePortContract : public PtyPortContract {
    Q_OBJECT
protected:
    std::unique_ptr<SerialPort> make() override
    {
        PtyPortContract::make();
        return std::make_unique<SimulatedDrivePort>(std::make_unique<QtSerialPort>(), QString());
    }

private slots:
    void servesSimBesideTheMachinesPorts()
    {
        auto port = make();
        QCOMPARE(port->builtInNames(), QStringList{SimulatedDrivePort::simName()});
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    FakePortContract fake;
    PtyPortContract pty;
    SimulatedDrivePortContract simulated;
    return QTest::qExec(&fake, argc, argv) | QTest::qExec(&pty, argc, argv) | QTest::qExec(&simulated, argc, argv);
}

#include "tst_portcontract.moc"
