#pragma once
// Downloading the image into the drive: read the drive's unlock seed, answer it, then
// write the parameter registers one by one, each only after the previous one was
// acknowledged, and end with a watched full read that brings the drive's values
// back. Only acknowledgements move it on: a request sent by anything else in the
// meantime takes over the acknowledgement and the download stops where it is.
#include "link/ModbusLink.h"
#include "params/ParameterImage.h"

#include <array>

struct DownloadRow {
    enum class Source { Answer, ImageWord }; // the unlock answer, or the image word of reg
    quint16 reg;
    Source source;
};

constexpr int DownloadRows = 35;

// The writes of a download in order. 32-bit values go as two single-register writes,
// low word first; the signal polarity is written twice in a row with the same value.
extern const std::array<DownloadRow, DownloadRows> DownloadTable;

class Download {
public:
    static constexpr int GaugeMaximum = 100;

    // The rows' values are taken from image as each row goes out.
    Download(ModbusLink &link, const ParameterImage &image);
    Download(const Download &) = delete;
    Download &operator=(const Download &) = delete;

    // Gauge to 0, position to 0, and the seed read with UnlockThenDownload as its
    // acknowledgement.
    void start();

    // Rows of DownloadTable sent in the current download, 0..35. Kept after the
    // download ends or stops; start() sets it back.
    int DownloadPosition() const { return position_; }
    // Rows the drive has acknowledged so far while the download waits for a reply;
    // what the user is told when it breaks off there.
    int rowsAcknowledged() const;
    QString interruptionNote() const;
    // The answer to the seed of the current download.
    quint16 UnlockAnswer() const { return answer_; }

private:
    // Acknowledgement of the seed read: answer the seed and send row 0.
    void UnlockThenDownload(const Reply &seed);
    // Acknowledgement of a row: send the next row, or after the last one the watched
    // full read.
    void DownloadStep();

    ModbusLink &link_;
    const ParameterImage &image_;
    int position_ = 0;
    quint16 answer_ = 0;
    // A step that gets no reply ends the download: one box, and a late reply to the
    // step moves nothing on. Made once: every step installs the same one.
    const Continuation stepTimeout_;
    const Continuation nextStep_;
};
