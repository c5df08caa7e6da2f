#include "platform/cores.h"

#include <windows.h>

namespace zelbrin {

size_t CoresAvailable() {
  // The cores of the process's affinity mask (of its first group).
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    size_t cores = 0;
    for (; process != 0; process &= process - 1) ++cores;
    return cores;
  }
  const DWORD cores = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return cores == 0 ? 1 : cores;
}

}  // namespace zelbrin
