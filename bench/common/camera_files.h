#pragma once
// Camera-sized picture files for the file-job benchmarks: JPEG markers around pseudo-random
// bytes (they neither compress nor dedupe), dated one after another over 20 days.
#include <QString>

#include <benchmark/benchmark.h>

// Writes Count files IMG_0001.JPG... of Size bytes into Folder and syncs; returns the bytes
// written. Aborts the benchmark program when a file cannot be written.
qint64 WriteCameraFiles(const QString& Folder, int Count, qint64 Size);

// Files and megabytes per second over the state's iterations, as counters of the row.
inline void ReportFileRate(benchmark::State& State, int Files, qint64 Bytes) {
  State.counters["files/s"] =
      benchmark::Counter(double(Files) * double(State.iterations()), benchmark::Counter::kIsRate);
  State.counters["MB/s"] = benchmark::Counter(
      double(Bytes) * double(State.iterations()) / 1048576.0, benchmark::Counter::kIsRate);
}
