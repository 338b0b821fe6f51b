/*
 * Lays out two fields and moves their values between the parameter image and the writer.
 * fillFromImage() shows the image's values and keeps the texts in opened_; Button1Click() compares
 * against those and sends what differs, while the key handlers can write one field on its own.
 */
#include "modes/view/TForm4.h"

#include "params/view/DesignFontView.h"

#include <QLineEdit>

namespace {
const ModeField SpeedField{ModeField::Speed, RegInternalSpeed};
const ModeField HeartbeatField{ModeField::Heartbeat, RegHeartbeat};
} // namespace

TForm4::TForm4(ModeWriter &writer, QWidget *parent)
    : ModeDialog(writer, "Form4", "TForm4", QT_TR_NOOP("内部给定设置"), {282, 168},
                 designFont(QStringLiteral("MS Sans Serif"), 11), parent)
{
    Label1 = addLabel("Label1", "TForm4", QT_TR_NOOP("内部给定："), {44, 36});
    Edit1 = addField("Edit1", {120, 32, 93, 21}, [this](char16_t key) { return Edit1KeyPress(key); });
    Label2 = addLabel("Label2", QStringLiteral("RPM"), {224, 36});
    Label3 = addLabel("Label3", "TForm4", QT_TR_NOOP("心跳时间:"), {44, 77});
    Edit2 = addField("Edit2", {120, 74, 93, 21}, [this](char16_t key) { return Edit2KeyPress(key); });
    // Stands until fillFromImage() puts in the image's value.
    Edit2->setText(QStringLiteral("0"));
    Label4 = addLabel("Label4", QStringLiteral("ms"), {224, 77});
    addButtons({36, 122, 81, 21}, {150, 122, 85, 21});
}

void TForm4::fillFromImage()
{
    requireSpeedScale(writer_.image());
    Edit1->setText(shownSpeed(writer_.image(), RegInternalSpeed));
    Edit2->setText(QString::number(writer_.image().word(RegHeartbeat)));
    // Read back from the fields, so the later comparison is text against text.
    opened_ = {Edit1->text(), Edit2->text()};
}

bool TForm4::Edit1KeyPress(char16_t key)
{
    // The lambda reads Edit1 when it runs, so it sends the text of that moment.
    return fieldKey(key, IntegerKeyFilter, [this] { writer_.writeField(SpeedField, Edit1->text()); });
}

bool TForm4::Edit2KeyPress(char16_t key)
{
    return fieldKey(key, IntegerKeyFilter, [this] { writer_.writeField(HeartbeatField, Edit2->text()); });
}

void TForm4::Button1Click()
{
    std::vector<std::pair<ModeField, QString>> changed;
    // 1500 changed to 1600 and back to 1500 counts as unchanged.
    if (Edit1->text() != opened_[0])
        changed.emplace_back(SpeedField, Edit1->text());
    if (Edit2->text() != opened_[1])
        changed.emplace_back(HeartbeatField, Edit2->text());
    writer_.writeFields(changed);
}
