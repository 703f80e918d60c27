#pragma once
// Registers of any size for the benchmarks and the crash trials: clients as
// the client form stores them, spread over numbered branches.

#include "core/json.h"

#include <QString>

namespace sample_register {

inline constexpr int BRANCHES = 20;

// The code of branch `branch` (1 is "01").
QString code_of(int branch);
// The contract number `serial` of branch `branch`, e.g. 01/000042.
QString contract(int branch, int serial);
// Client `i` (from 0), with one e-mail, phone and service, in branch
// 1 + i % BRANCHES (about 850 bytes in clients.json).
Json client(int i);

} // namespace sample_register
