#pragma once
// Helpers shared by the tests. Every test process already runs with its own
// HOME, XDG folders and data folder (set by ctest); these give each test
// case a fresh folder of its own.

#include <QByteArray>
#include <QString>

namespace test_env {

// Points the store at a new, empty temporary data folder and returns it.
QString fresh_data_dir();
// A new, empty temporary folder (removed when the test process ends).
QString temp_dir();
// Path of a committed test file under tests/data.
QString fixture(const QString& name);

void write_file(const QString& path, const QByteArray& bytes);
QByteArray read_file(const QString& path);

// While it lives, a file written by this process may grow to `bytes` at most;
// a write beyond that fails, as on a full disk (0: no write succeeds).
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long saved_;
};

} // namespace test_env
