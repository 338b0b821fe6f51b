#pragma once
// What main() sets up around the QApplication, shared with the benchmark so that
// it measures the program as it runs.

// Once the QApplication exists: a CJK-capable font at the window design's size.
void applyProgramFont();
