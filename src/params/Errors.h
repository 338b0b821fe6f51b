#pragma once
// Errors that a handler does not catch itself. They travel up to the edge of the
// work that started them (a button's handler, a received chunk, a watchdog tick),
// where the message is shown in a modal box; the remaining steps do not run. Each
// carries the kind of its notice (a refusal unless it says otherwise).
#include "params/Notice.h"

#include <QByteArray>
#include <QString>
#include <exception>

class ReportedError : public std::exception {
public:
    explicit ReportedError(QString message, Notice::Kind kind = Notice::Kind::Refused)
        : message_(std::move(message)), utf8_(message_.toUtf8()), kind_(kind)
    {
    }
    const QString &message() const { return message_; }
    Notice notice() const { return {kind_, message_, 0}; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
    Notice::Kind kind_;
};

// Typed text that is not a number ("'abc' is not a valid integer value").
class EConvertError : public ReportedError {
public:
    using ReportedError::ReportedError;
};

// A number that its register cannot hold. The message names the allowed range.
class ERangeError : public ReportedError {
public:
    using ReportedError::ReportedError;
};
