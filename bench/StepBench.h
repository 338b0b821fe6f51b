#pragma once
// The step test's figures, each printed against its goal as a ratio: its sample rate
// against the wire limit of its plan (one read of 0x8006..0x800D) and against a plain
// libmodbus master polling the same read on the same paced line, at 19200 and 115200
// baud; and its rise time on the paced simulated drive against the model's own, at
// 115200 baud.

// Prints the figures; throws std::runtime_error when a run fails.
void runStepBench(int holdMs);
