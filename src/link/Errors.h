#pragma once
// Errors that a handler does not catch itself. They travel up to the edge of the
// event handler that started the work, which shows the message in a modal box;
// the handler's remaining steps do not run.
#include <QString>
#include <exception>

class ReportedError : public std::exception {
public:
    explicit ReportedError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// Typed text that is not a number ("'abc' is not a valid integer value").
class EConvertError : public ReportedError {
public:
    using ReportedError::ReportedError;
};

// The serial port could not be opened.
class ECommsError : public ReportedError {
public:
    enum class Reason { NoSuchPort, Other };
    ECommsError(QString message, Reason reason) : ReportedError(std::move(message)), reason_(reason) {}
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};
