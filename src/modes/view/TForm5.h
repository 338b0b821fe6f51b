#pragma once
// The multi-speed dialog: eight speed segments, segment n chosen when the inputs
// X1 X2 X3 read n (X1 the high bit), each with a source box and a speed field.
#include "modes/view/ModeDialog.h"

#include <array>

class TForm5 : public ModeDialog {
    Q_OBJECT
public:
    TForm5(ModeWriter &writer, QWidget *parent = nullptr);

    bool EditKeyPress(int segment, char16_t key);
    // A change of segment n's source box: item 0 or 1 picked, or -1 for typed text.
    void ComboBoxChange(int segment, int item);
    // Writes the speed fields whose text changed since the opening, one after the
    // other's acknowledgement; the dialog stays open.
    void Button1Click() override;

protected:
    void fillFromImage() override;
    // The segment registers are never part of a full read: they are read from the
    // drive as the dialog opens, and shown when they arrive.
    void aboutToShow() override;

private:
    // Row n holds ComboBox n+1 and Edit n+1.
    struct Row {
        QLabel *label = nullptr;
        QComboBox *ComboBox = nullptr;
        QLineEdit *Edit = nullptr;
        QLabel *unit = nullptr;
    };
    QLabel *Label1 = nullptr; // heading "X1   X2   X3"
    std::array<Row, SegmentCount> rows;
    std::array<QString, SegmentCount> opened_;
};
