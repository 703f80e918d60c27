#include "core/storage/data_lock.h"

#include "core/storage/storage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QThread>

#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace data_lock {

namespace {

// Between two tries the waiting thread sleeps this long (after the hook).
constexpr unsigned long SLICE_MS = 20;

struct Limits {
    std::chrono::milliseconds wait = WAIT_MS;
    std::chrono::milliseconds stale = STALE_MS;
};

Limits& limits() {
    static Limits current;
    return current;
}

std::function<void(WaitPhase)>& hook() {
    static std::function<void(WaitPhase)> installed;
    return installed;
}

// What this thread holds: the lock file, and how many Holds share it.
struct State {
    std::unique_ptr<QLockFile> lock;
    int depth = 0;
};

State& state() {
    static thread_local State held;
    return held;
}

// Tells the hook that a wait ended, however it ended.
class WaitReport {
public:
    WaitReport() = default;
    ~WaitReport() {
        if (started && hook())
            hook()(WaitPhase::finished);
    }
    WaitReport(const WaitReport&) = delete;
    WaitReport& operator=(const WaitReport&) = delete;

    void tick() {
        if (!hook())
            return;
        if (!started) {
            started = true;
            hook()(WaitPhase::started);
        }
        hook()(WaitPhase::waiting);
    }

private:
    bool started = false;
};

// Short enough for one line of a toast.
const QString BUSY_MESSAGE =
    QStringLiteral("Папка данных занята другим пользователем, повторите через несколько секунд");

QString failure_message(const QLockFile& lock) {
    const QString reason = lock.error() == QLockFile::PermissionError
                               ? QStringLiteral("нет прав на запись в папку")
                               : QStringLiteral("диск заполнен или недоступен");
    return QStringLiteral("Не удалось записать файл блокировки: %1 (%2)")
        .arg(QDir::toNativeSeparators(lock.fileName()), reason);
}

} // namespace

QString lock_path() {
    return QDir(storage::DATA_DIR()).filePath(QString::fromLatin1(LOCK_FILE));
}

Hold::Hold(Wait wait) {
    State& s = state();
    if (s.depth > 0) {
        ++s.depth;
        return;
    }
    const QString path = lock_path();
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(static_cast<int>(limits().stale.count()));

    QElapsedTimer waited;
    waited.start();
    WaitReport report;
    // Short tries rather than one long one: between them the hook keeps the
    // window alive, and a lock whose holder is gone is taken over by the try
    // itself (QLockFile judges it stale by its process, or by its age).
    while (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            throw StorageError(failure_message(*lock));
        if (wait == Wait::none || waited.elapsed() >= limits().wait.count())
            throw FolderBusy(BUSY_MESSAGE);
        report.tick();
        QThread::msleep(SLICE_MS);
    }
    s.lock = std::move(lock);
    s.depth = 1;
}

Hold::~Hold() {
    State& s = state();
    if (--s.depth == 0)
        s.lock.reset(); // unlocks: the lock file is removed
}

bool held() {
    return state().depth > 0;
}

void freshen() {
    State& s = state();
    QLockFile* held_lock = s.lock.get();
    if (held_lock == nullptr)
        return;
#ifdef Q_OS_UNIX
    // Failing to freshen only shortens the time before another computer
    // could judge the lock abandoned; nothing to report.
    ::utimensat(AT_FDCWD, QFile::encodeName(held_lock->fileName()).constData(), nullptr, 0);
#endif
    // On Windows the holder keeps the lock file open without letting others
    // delete it, so a lock of a live program is never removed, whatever its age.
}

void set_wait_hook(std::function<void(WaitPhase)> installed) {
    hook() = std::move(installed);
}

void set_limits(std::chrono::milliseconds wait, std::chrono::milliseconds stale) {
    limits().wait = wait.count() > 0 ? wait : WAIT_MS;
    limits().stale = stale.count() > 0 ? stale : STALE_MS;
}

} // namespace data_lock
