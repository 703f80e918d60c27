#pragma once
// Tests that need a second program on the same data folder start their own
// executable again as a child: `<test> --child ROLE ARGS...` runs the role
// instead of the test cases. A test's main() asks run_if_child() first.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace child_process {

using Role = std::function<int(const QStringList& args)>;
using Roles = std::map<QString, Role>;

// When this process was started as a child, runs its role and returns the
// exit code; no value otherwise (run the tests).
std::optional<int> run_if_child(const QStringList& arguments, const Roles& roles);

// Prints one line on standard output at once (for the parent to read).
void say(const QString& line);

// The role "hold DIR [MS]": takes the data folder's lock of DIR, says "held"
// and keeps it for MS milliseconds, or until it is killed when no time is
// given.
int hold_role(const QStringList& args);

// This program running one role as a child process.
class Child {
public:
    Child(const QString& role, const QStringList& args);
    // A child still running is killed.
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits until the child printed a line equal to `line` (true), or ended
    // or took longer than `timeout_ms` (false).
    bool wait_for_line(const QString& line, int timeout_ms = 30000);
    // Waits for the end; true when it exited normally with status 0.
    bool finish(int timeout_ms = 120000);
    // Ends it at once (SIGKILL on Linux), as a crash or a power cut would.
    void kill();
    // Everything it printed so far, one entry per line.
    QStringList lines();

private:
    void collect();

    QProcess process;
    QByteArray buffer;
    QStringList printed;
};

} // namespace child_process
