#pragma once
// The columns of the application list, left to right. A row's caption is the first column; sub-item k of
// a row is column k + 1 (SubItemOf).

namespace listcol {

enum Column : int {
  kApplication,
  kState,
  kSize,
  kPackageVersion,  // hidden in uninstall mode
  kInstalledVersion,
  kCount,
};

constexpr int SubItemOf(Column column) { return static_cast<int>(column) - 1; }

}  // namespace listcol
