/*
 * Edits a speed setpoint and a heartbeat time, each filled from the image and written back to its
 * own register. Enter in a field sends that field at once, changed or not. The "确定" button instead
 * compares both texts with those saved at opening and hands the changed ones to the chain, speed
 * first.
 */
#include "modes/TForm4.h"

#include "app/DesignFont.h"
#include "link/ModbusLink.h"

#include <QLineEdit>

TForm4::TForm4(ModbusLink &link, QWidget *parent)
    : ModeDialog(link, "Form4", tr("内部给定设置"), {282, 168}, designFont(QStringLiteral("MS Sans Serif"), 11), parent)
    , chain_(link)
{
    Label1 = addLabel("Label1", tr("内部给定："), {44, 36});
    Edit1 = addField("Edit1", {120, 32, 93, 21}, [this](char16_t key) { return Edit1KeyPress(key); });
    Label2 = addLabel("Label2", QStringLiteral("RPM"), {224, 36});
    Label3 = addLabel("Label3", tr("心跳时间:"), {44, 77});
    Edit2 = addField("Edit2", {120, 74, 93, 21}, [this](char16_t key) { return Edit2KeyPress(key); });
    Edit2->setText(QStringLiteral("0"));
    Label4 = addLabel("Label4", QStringLiteral("ms"), {224, 77});
    addButtons({36, 122, 81, 21}, {150, 122, 85, 21});
}

void TForm4::fillFromImage()
{
    requireSpeedScale(link_.image());
    Edit1->setText(shownSpeed(link_.image(), RegInternalSpeed));
    Edit2->setText(QString::number(link_.image().word(RegHeartbeat)));
    // Texts are kept, not values, so retyping 100 as 0100 counts as a change.
    opened_ = {Edit1->text(), Edit2->text()};
}

bool TForm4::Edit1KeyPress(char16_t key)
{
    return fieldKey(key, IntegerKeyFilter, [this] { sendAndStage(speedWrite()); });
}

bool TForm4::Edit2KeyPress(char16_t key)
{
    return fieldKey(key, IntegerKeyFilter, [this] { sendAndStage(heartbeatWrite()); });
}

void TForm4::Button1Click()
{
    guarded([this] {
        // Every changed field converts before anything is sent.
        std::vector<EntryWrite> writes;
        if (Edit1->text() != opened_[0])
            writes.push_back(speedWrite());
        if (Edit2->text() != opened_[1])
            writes.push_back(heartbeatWrite());
        // Reached once the conversions have passed: a heartbeat of 70000 throws its range error
        // above, and a valid speed beside it stays unsent. With nothing changed the list is empty
        // and no request goes out.
        chain_.start(std::move(writes));
    });
}

EntryWrite TForm4::speedWrite() const
{
    return speedEntry(link_.image(), RegInternalSpeed, Edit1->text());
}

EntryWrite TForm4::heartbeatWrite() const
{
    return heartbeatEntry(Edit2->text());
}
