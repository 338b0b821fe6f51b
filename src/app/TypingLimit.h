#pragma once
// A length limit on typing only: text set by the program may be longer and stays
// whole; the user may edit or shorten it but never make it longer than the limit
// or than it already is. (QLineEdit's maxLength would cut text set from code.)
#include <QLineEdit>
#include <QValidator>

class TypingLimit : public QValidator {
    Q_OBJECT
public:
    TypingLimit(int limit, QLineEdit *edit)
        : QValidator(edit), edit_(edit), limit_(limit), accepted_(edit->text().size())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { accepted_ = text.size(); });
        edit->setValidator(this);
    }
    int limit() const { return limit_; }

    // Runs after the change, before textChanged: accepted_ is still the length
    // before it. Text set by the program (setText) leaves the field unmodified.
    State validate(QString &input, int &) const override
    {
        if (!edit_->isModified() || input.size() <= limit_ || input.size() <= accepted_)
            return Acceptable;
        return Invalid;
    }

private:
    QLineEdit *edit_;
    int limit_;
    qsizetype accepted_;
};
