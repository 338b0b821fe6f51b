/*
 * Builds a dialog of one entry field from a layout and turns the field's text into a register
 * write. Enter and the "确定" button take the same route: fieldWrite, supplied by the derived class,
 * converts the text, and sendAndStage sends the result. The torque variant fills the field from
 * its register and converts the edited amperes back for that same register.
 */
#include "modes/SingleFieldDialog.h"

#include "app/DesignFont.h"
#include "link/ModbusLink.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

SingleFieldDialog::SingleFieldDialog(ModbusLink &link, const SingleFieldLayout &layout, const char *context,
                                     KeyFilter filter, QWidget *parent)
    : ModeDialog(link, layout.objectName, QCoreApplication::translate(context, layout.caption), layout.clientSize,
                 designFont(QString::fromLatin1(layout.fontFamily), 11), parent)
    , filter_(filter)
{
    Label1 = addLabel("Label1", QCoreApplication::translate(context, layout.prompt), layout.promptAt,
                      layout.promptSize);
    Edit1 = addField("Edit1", layout.fieldGeometry, [this](char16_t key) { return Edit1KeyPress(key); });
    Label2 = addLabel("Label2", QString::fromLatin1(layout.unit), layout.unitAt, layout.unitSize);
    addButtons(layout.okGeometry, layout.exitGeometry);
}

bool SingleFieldDialog::Edit1KeyPress(char16_t key)
{
    return fieldKey(key, filter_, [this] { sendAndStage(fieldWrite()); });
}

void SingleFieldDialog::Button1Click()
{
    // The conversion runs inside guarded too, so text that is no number throws there before
    // sendAndStage is called.
    guarded([this] { sendAndStage(fieldWrite()); });
}

TorqueDialog::TorqueDialog(ModbusLink &link, const SingleFieldLayout &layout, const char *context, quint16 reg,
                           QWidget *parent)
    : SingleFieldDialog(link, layout, context, DecimalKeyFilter, parent)
    , reg_(reg)
{
}

void TorqueDialog::fillFromImage()
{
    Edit1->setText(shownCurrent(link_.image(), reg_));
}

EntryWrite TorqueDialog::fieldWrite() const
{
    return currentEntry(reg_, Edit1->text());
}
