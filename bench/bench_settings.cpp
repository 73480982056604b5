// Reading a register table of N settings keys: the time per key must not grow with N.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/FileLock.h"
#include "lib/MemIni.h"
#include "machine/Machine.h"
#include "machine/MachineSettings.h"

namespace {

// Writes a temporary ini file with one [Registers] section of Count keys, then times building a
// TMemIni over it and ReadRegisters into a fresh machine; SetComplexityN lets Complexity() fit the
// time per run against Count.
void BM_ReadRegisters(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  // One file per Count, so each range writes and removes its own.
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("tarvel_bench_registers_" + std::to_string(count) + ".ini");
  {
    std::ofstream out(file);
    out << "[Registers]\n";
    // Values cycle through 1 to 32: R0=1, R31=32, R32=1.
    for (int i = 0; i < count; ++i) out << "R" << i << "=" << (i % 32 + 1) << "\n";
  }
  tarvel::TFileLock lock;
  // The ini and the machine are built inside the loop, so their construction is part of the
  // measured time.
  for (auto _ : state) {
    std::vector<std::string> opened;
    tarvel::TMemIni ini(file.string(), opened, nullptr, lock);
    tarvel::TMachine machine;
    benchmark::DoNotOptimize(tarvel::ReadRegisters(ini, machine));
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetComplexityN(count);
  std::filesystem::remove(file);
}
// Multiplier 10 over 100 to 100000 gives Count = 100, 1000, 10000 and 100000.
BENCHMARK(BM_ReadRegisters)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

} // namespace
