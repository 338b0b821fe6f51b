#pragma once
// The controls that the rows of WindowFields name, looked up by object name once when
// the window is built.
#include "app/TForm1.h"
#include "params/WindowFields.h"

#include <QString>
#include <QtGlobal>
#include <utility>
#include <vector>

class QComboBox;
class QWidget;

struct TForm1::Bindings {
    // By row of WindowFields: the row's controls, in the row's order.
    std::vector<std::vector<QWidget *>> controls;
    // The setting combos with the text they show before the first read.
    std::vector<std::pair<QComboBox *, QString>> settingCombos;

    // row: an element of WindowFields, as windowField() gives it.
    const std::vector<QWidget *> &of(const WindowField &row) const
    {
        const auto index = static_cast<std::size_t>(&row - WindowFields.data());
        Q_ASSERT(index < controls.size());
        return controls[index];
    }
};
