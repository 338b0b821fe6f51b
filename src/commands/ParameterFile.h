#pragma once
// Parameter files: the 236-byte image form (word i at bytes 2i and 2i+1, low byte
// first), no header and no checksum.
#include "params/ParameterImage.h"

#include <QString>

// Writes the image to fileName through a temporary file that is renamed into place
// only when complete, so a failed save leaves any earlier file untouched. Returns an
// empty string on success, otherwise the message for the user, naming the file and
// the reason.
QString saveParameterFile(const ParameterImage &image, const QString &fileName);

// Copies a file of at most 236 bytes over the start of the image (file byte n onto
// image byte n; a shorter file leaves the rest of the image as it was). The content
// is not examined. Returns an empty string on success, otherwise the message for the
// user; on failure the image is unchanged.
QString loadParameterFile(ParameterImage &image, const QString &fileName);
