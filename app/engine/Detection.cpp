#include "engine/Detection.h"

#include "engine/RunPlan.h"

void ResolveSelection(const StartSwitches& switches, const std::vector<_ORVO_SUITE_APP_INFOW>& records,
                      Detection& found) {
  std::vector<AppRow> rows;
  for (const _ORVO_SUITE_APP_INFOW& record : records) {
    rows.push_back({record.szName, record.szVersion, record.szInstalledVersion});
  }
  const std::vector<bool> checked = StartSelection(switches, rows);
  found.selection.clear();
  for (size_t i = 0; i < records.size(); ++i) {
    if (switches.repair ? IsRepaired(records[i], found.registered) : checked[i])
      found.selection.push_back(AppIdOf(records[i]));
  }
  found.notOffered = NamesNotOffered(switches, rows);
}
