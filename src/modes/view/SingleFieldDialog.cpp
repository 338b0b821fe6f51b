/*
 * Runs a dialog of one field whose register and meaning travel together in field_. Opening puts
 * the derived class's shownValue into the field; Enter and "确定" both hand the raw text with field_
 * to the writer, which converts and sends it. No conversion of typed text happens here, so entry
 * errors are the writer's to report.
 */
#include "modes/view/SingleFieldDialog.h"

#include "params/view/DesignFontView.h"

#include <QLabel>
#include <QLineEdit>

SingleFieldDialog::SingleFieldDialog(ModeWriter &writer, const SingleFieldLayout &layout, const char *context,
                                     KeyFilter filter, ModeField field, QWidget *parent)
    : ModeDialog(writer, layout.objectName, context, layout.caption, layout.clientSize,
                 designFont(QString::fromLatin1(layout.fontFamily), 11), parent)
    , field_(field)
    , filter_(filter)
{
    Label1 = addLabel("Label1", context, layout.prompt, layout.promptAt, layout.promptSize);
    Edit1 = addField("Edit1", layout.fieldGeometry, [this](char16_t key) { return Edit1KeyPress(key); });
    Label2 = addLabel("Label2", QString::fromLatin1(layout.unit), layout.unitAt, layout.unitSize);
    addButtons(layout.okGeometry, layout.exitGeometry);
}

bool SingleFieldDialog::Edit1KeyPress(char16_t key)
{
    return fieldKey(key, filter_, [this] { writeField(); });
}

void SingleFieldDialog::Button1Click()
{
    writeField();
}

void SingleFieldDialog::fillFromImage()
{
    // shownValue is evaluated first, so if it throws the field keeps its former text.
    Edit1->setText(shownValue());
}

void SingleFieldDialog::writeField()
{
    writer_.writeField(field_, Edit1->text());
}

TorqueDialog::TorqueDialog(ModeWriter &writer, const SingleFieldLayout &layout, const char *context, quint16 reg,
                           QWidget *parent)
    : SingleFieldDialog(writer, layout, context, DecimalKeyFilter, {ModeField::Current, reg}, parent)
{
}

QString TorqueDialog::shownValue() const
{
    // The register counts hundredths: 125 stands for 1.25 A.
    return shownCurrent(writer_.image(), field_.reg);
}
