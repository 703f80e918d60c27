#pragma once
// QCOMPARE of two JSON values compares their texts, and a failure shows both.
// Every test program includes this first (tests/CMakeLists.txt): QtTest's own
// printing of a value would try nlohmann's conversion into each type it can
// print, which does not compile on Windows (one of them is incomplete there).

#include <QTest>

#include "core/json.h"

#include <string>
#include <vector>

// The keys of a JSON object, in their stored order.
inline std::vector<std::string> keys_of(const Json& record) {
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

namespace QTest {

inline bool qCompare(const Json& actual_value, const Json& expected_value, const char* actual,
                     const char* expected, const char* file, int line) {
    return qCompare(QString::fromStdString(actual_value.dump()),
                    QString::fromStdString(expected_value.dump()), actual, expected, file, line);
}

} // namespace QTest
