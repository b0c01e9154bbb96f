#pragma once
// Camera-sized picture files for the file-job benchmarks: JPEG markers around pseudo-random
// bytes (they neither compress nor dedupe), dated one after another over 20 days.
#include <QString>

// Writes Count files IMG_0001.JPG... of Size bytes into Folder and syncs; returns the bytes
// written. Aborts the benchmark program when a file cannot be written.
qint64 WriteCameraFiles(const QString& Folder, int Count, qint64 Size);
