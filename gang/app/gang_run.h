// The gang run over the gang engine: the start of a run (adapter checks,
// target selection, supply), the connection once per run, the erase,
// blank-check, write and verify steps with their per-target lamps, the
// end of a run with its over-all results and banner, and the AUTO PROGRAM
// chain of those steps. The report goes into `report`; the lamps into
// `lamps`, which the dialog repaints from.
#pragma once

#include <cstdint>
#include <string>

#include "gang/app/gang_lamps.h"

namespace gang {

class GangRun {
 public:
  GangLamps lamps;
  std::string report;
  int32_t overall = 0;  // Gang_Overall_Results of the last run end

  // 1 ready, 0 not ready (a check failed), 15 declined.
  int32_t Start();
  // Connects the enabled targets once per run: 1 when any connected.
  int32_t Connect();
  int32_t Erase();
  int32_t BlankCheck(bool insideAutoProgram);
  int32_t Write();
  int32_t Verify();
  // Ends a run: `code` is the chain's result, | 0x4000 when the
  // application start applies. 1 when the run passed.
  int32_t Finish(int32_t code);
  int32_t AutoProgram();

 private:
  void Line(const std::string& text) { report += text; }
  void Done(bool ok) { report += ok ? " done\r\n" : " failed\r\n"; }
  bool identified_ = false;
};

}  // namespace gang
