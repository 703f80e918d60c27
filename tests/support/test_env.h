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
// on a full disk), then lifts the limit again. Linux only: Windows has no
// per-process file-size limit (see can_limit_file_size).
void with_file_size_limit(qint64 bytes, const std::function<void()>& action);
bool can_limit_file_size();

// Skips the running test where with_file_size_limit cannot work.
#define SKIP_WITHOUT_FILE_SIZE_LIMIT()                                                             \
    do {                                                                                           \
        if (!test_env::can_limit_file_size())                                                      \
            QSKIP("A write failing part-way is made with a file-size limit, which Windows "        \
                  "has not; on Windows a failing save is tested with the file held open "          \
                  "by another program (tst_storage)");                                             \
    } while (false)
QByteArray read_file(const QString& path);

} // namespace test_env
