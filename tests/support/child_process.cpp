/*
 * Starts the test's own executable again with a role name and talks to it through its standard
 * output. The parent's Child launches the process, and in the new process run_if_child() picks the
 * role function, whose lines travel back through say(). On the parent's side the raw bytes gather
 * in `buffer` and whole lines move to `printed`, which the waiting methods search.
 */
#include "support/child_process.h"

#include "core/storage/data_lock.h"
#include "core/storage/storage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>

namespace child_process {

namespace {

const QString CHILD_FLAG = QStringLiteral("--child");

} // namespace

std::optional<int> run_if_child(const QStringList& arguments, const Roles& roles) {
    // For `test --child hold DIR 500` the role name is at index 2, and the role receives only DIR
    // and 500.
    if (arguments.size() < 3 || arguments[1] != CHILD_FLAG)
        return std::nullopt;
    const auto role = roles.find(arguments[2]);
    if (role == roles.end()) {
        std::fprintf(stderr, "no child role %s\n", qPrintable(arguments[2]));
        // A value, not nullopt, so that a misspelt role ends the child instead of running the test
        // cases in it.
        return 2;
    }
    return role->second(arguments.mid(3));
}

void say(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // Output to a pipe is held back in a block buffer, so without the flush the parent would not
    // see the line while the child lives.
    std::fflush(stdout);
}

int hold_role(const QStringList& args) {
    storage::set_data_dir(args.value(0));
    const data_lock::Hold hold;
    // Said only after the Hold is constructed: the parent takes this line as the sign that it may
    // go on.
    say(QStringLiteral("held"));
    if (args.size() > 1) {
        QThread::msleep(args[1].toULong());
        return 0;
    }
    for (;;)
        QThread::sleep(60);
}

Child::Child(const QString& role, const QStringList& args) {
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QStringList{CHILD_FLAG, role} + args);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    process.waitForStarted();
}

Child::~Child() {
    if (process.state() != QProcess::NotRunning)
        kill();
}

void Child::collect() {
    buffer += process.readAllStandardOutput();
    qsizetype end = 0;
    while ((end = buffer.indexOf('\n')) >= 0) {
        // A Windows child's standard output is in text mode: lines end in CR LF.
        const qsizetype length = end > 0 && buffer[end - 1] == '\r' ? end - 1 : end;
        // Only whole lines leave the buffer: from "held\r\nne" it takes "held" and keeps "ne"
        // until its line end arrives.
        printed << QString::fromUtf8(buffer.left(length));
        buffer.remove(0, end + 1);
    }
}

bool Child::wait_for_line(const QString& line, int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        collect();
        // Lines are not used up, so one printed before this call also matches. Collecting before
        // the state check lets the last line of an ended child still count.
        if (printed.contains(line))
            return true;
        if (process.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
}

bool Child::finish(int timeout_ms) {
    // The state is checked first because waitForFinished() also returns false for a process that
    // has already ended.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(timeout_ms)) {
        kill();
        return false;
    }
    collect();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void Child::kill() {
    process.kill();
    // Waits for the end so that the last output can be collected and the state is up to date.
    process.waitForFinished();
    collect();
}

QStringList Child::lines() {
    collect();
    return printed;
}

} // namespace child_process
