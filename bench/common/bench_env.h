#pragma once
// Benchmark sizes that a run may change through the environment.
#include <QtGlobal>

// The positive integer in the environment variable Name, else Fallback.
inline int EnvInt(const char* Name, int Fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(Name, &ok);
  return ok && value > 0 ? value : Fallback;
}
