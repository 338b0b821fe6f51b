#pragma once
// The main window with "SIM" as its port name over the simulated drive's model,
// answered frame by frame on the model's own clock (ModelLine): the scene of the
// pictures of the page "调试".
#include "MainWindowFixture.h"
#include "ModelLine.h"

struct ModelWindow : MainWindowFixture {
    ModelLine line;

    explicit ModelWindow(const DriveDynamics &dynamics = {}) : line(*port, dynamics)
    {
        control<QComboBox>("ComSelBox")->setEditText(QStringLiteral("SIM"));
    }
};
