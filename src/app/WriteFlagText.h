#pragma once
// What a write flag on the monitor's plot says about the write the drive acknowledged:
// its time, then one line a parameter it touched, in the parameter's own words.
#include <QString>
#include <QtGlobal>
#include <vector>

class ParameterImage;

// before: the image as it was before the write (it commits after this); known: whether
// the written values are known (a write may be acknowledged without them).
QString writeFlagText(double seconds, const ParameterImage &before, quint16 address,
                      const std::vector<quint16> &values, bool known);
