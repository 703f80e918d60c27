#pragma once
// Helpers shared by the tests. Every test process already runs with its own
// HOME, XDG folders and data folder (set by ctest); these give each test
// case a fresh folder of its own.

#include <QByteArray>
#include <QString>

#include <functional>

namespace test_env {

// Points the store at a new, empty temporary data folder and returns it.
QString fresh_data_dir();
// A new, empty temporary folder (removed when the test process ends).
QString temp_dir();
// Path of a committed test file under tests/data.
QString fixture(const QString& name);

void write_file(const QString& path, const QByteArray& bytes);

// Runs `action` while no file may grow beyond `bytes` (writes beyond fail as
// on a full disk), then lifts the limit again.
void with_file_size_limit(qint64 bytes, const std::function<void()>& action);
QByteArray read_file(const QString& path);

} // namespace test_env
