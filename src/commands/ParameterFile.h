#pragma once
// Parameter files: the 236-byte image form (word i at bytes 2i and 2i+1, low byte
// first), no header and no checksum.
#include "params/ParameterImage.h"

#include <QString>

// Writes the image to fileName through a temporary file that is renamed into place
// only when complete, so a failed save leaves any earlier file untouched. Returns an
// empty string on success, otherwise the message for the user, naming the file and
// the reason.
QString writeParameterFile(const ParameterImage &image, const QString &fileName);

// Copies a parameter file over the image. Only a regular file of exactly 236 bytes
// is one; anything else (another size, a folder, a FIFO or a device, which is never
// opened) is refused. The content is not examined here. Returns an empty string on
// success, otherwise the message for the user; on failure the image is unchanged.
QString readParameterFile(ParameterImage &image, const QString &fileName);
