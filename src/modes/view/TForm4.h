#pragma once
// The internal setpoint dialog: the internal speed setpoint and the heartbeat time.
#include "modes/view/ModeDialog.h"

#include <array>

class TForm4 : public ModeDialog {
    Q_OBJECT
public:
    TForm4(ModeWriter &writer, QWidget *parent = nullptr);

    bool Edit1KeyPress(char16_t key);
    bool Edit2KeyPress(char16_t key);
    // Writes the fields whose text changed since the opening, one after the other's
    // acknowledgement; the dialog stays open.
    void Button1Click() override;

protected:
    void fillFromImage() override;

private:
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    std::array<QString, 2> opened_; // the texts the opener put into Edit1 and Edit2
};
