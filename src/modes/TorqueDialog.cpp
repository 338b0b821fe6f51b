/*
 * Runs a form with one current field from a layout that names its texts, places and register.
 * Opening fills the field from the image; Enter and "确定" both reach writeCurrent, which converts
 * the text and sends it to that same register. Closing writes nothing, so an edit that was not
 * sent is dropped at the next fill.
 */
#include "modes/TorqueDialog.h"

#include "app/DesignFont.h"
#include "link/ModbusLink.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TorqueDialog::TorqueDialog(ModbusLink &link, const TorqueLayout &layout, const char *context, QWidget *parent)
    : ModeDialog(link, layout.objectName, QCoreApplication::translate(context, layout.caption), layout.clientSize,
                 designFont(QStringLiteral("Tahoma"), 11), parent)
    , reg_(layout.reg)
{
    Label1 = addLabel("Label1", QCoreApplication::translate(context, layout.prompt), layout.promptGeometry.topLeft(),
                      layout.promptGeometry.size());
    // The prompt breaks at the newlines in its text, not wherever the label's width would wrap it.
    Label1->setWordWrap(false);
    Edit1 = addField("Edit1", layout.fieldGeometry, [this](char16_t key) { return Edit1KeyPress(key); });
    Label2 = addLabel("Label2", QStringLiteral("A"), layout.unitAt);
    // Button texts use this class's own translation context, shared by the derived dialogs, unlike
    // the caption and prompt.
    Button1 = addButton("Button1", tr("确定"), layout.okGeometry);
    Button2 = addButton("Button2", tr("退出"), layout.exitGeometry);
    connect(Button1, &QPushButton::clicked, this, &TorqueDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TorqueDialog::Button2Click);
}

void TorqueDialog::fillFromImage()
{
    Edit1->setText(shownCurrent(link_.image(), reg_));
}

bool TorqueDialog::Edit1KeyPress(char16_t key)
{
    return fieldKey(key, DecimalKeyFilter, [this] { writeCurrent(); });
}

void TorqueDialog::Button1Click()
{
    guarded([this] { writeCurrent(); });
}

void TorqueDialog::Button2Click()
{
    close();
}

void TorqueDialog::writeCurrent()
{
    sendAndStage(currentEntry(reg_, Edit1->text()));
}
