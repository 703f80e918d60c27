#pragma once
// Registers for the benchmarks: clients shaped as the client form stores
// them, spread over BRANCHES branches.

#include "core/json.h"

#include <QString>

namespace bench_register {

inline constexpr int BRANCHES = 20;
// One surname in this many clients: a search for one lists 1 % of the register.
inline constexpr int SURNAMES = 100;

QString code_of(int branch);
QString contract(int branch, int serial);
// The i-th client (about 850 bytes in clients.json).
Json client(int i);
// The surname of the i-th client.
QString surname(int i);
// Writes clients.json with `count` clients and cities.json into `data_dir`
// through the store (the store's layout).
void write_register(const QString& data_dir, int count);

} // namespace bench_register
