#include "modes/TForm3.h"

#include "app/DesignFont.h"
#include "link/ModbusLink.h"

#include <QLineEdit>
#include <QPushButton>

TForm3::TForm3(ModbusLink &link, QWidget *parent)
    : ModeDialog(link, "Form3", tr("PWM输入"), {367, 116}, designFont(QStringLiteral("MS Sans Serif"), 11), parent)
{
    Label1 = addLabel("Label1", tr("PWM 占空比100%对应:"), {28, 28});
    Edit1 = addField("Edit1", {168, 24, 109, 21}, [this](char16_t key) { return Edit1KeyPress(key); });
    Label2 = addLabel("Label2", QStringLiteral("RPM"), {288, 28}, {24, 13});
    Button1 = addButton("Button1", tr("确定"), {60, 76, 101, 21});
    Button2 = addButton("Button2", tr("退出"), {188, 76, 93, 21});
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
}

void TForm3::fillFromImage()
{
    requireSpeedScale(link_.image());
    Edit1->setText(shownSpeed(link_.image(), RegPwmFullSpeed));
}

bool TForm3::Edit1KeyPress(char16_t key)
{
    return fieldKey(key, IntegerKeyFilter, [this] { writeSpeed(); });
}

void TForm3::Button1Click()
{
    guarded([this] { writeSpeed(); });
}

void TForm3::Button2Click()
{
    close();
}

void TForm3::writeSpeed()
{
    sendAndStage(speedEntry(link_.image(), RegPwmFullSpeed, Edit1->text()));
}
