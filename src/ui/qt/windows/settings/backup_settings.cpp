/*
 * Builds the backup page and drives a backup or a restore from the user's choice to the closing
 * message. Creating reads the data files on the UI thread and packs them on a worker; restoring
 * checks the zip, asks, unpacks on a worker and applies the result back on the UI thread.
 * run_with_progress links the two threads through atomics, a timer and a stored exception, so
 * callers handle failures with ordinary catch blocks. load() copies the current store, folder and
 * daily switch into the widgets and has to run again when these change. The chosen folder lives in
 * QSettings, not in a member.
 */
#include "ui/qt/windows/settings/backup_settings.h"

#include "core/config/settings.h"
#include "core/errors.h"
#include "core/services/backup_service.h"
#include "core/storage/store.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/utils/notification.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

using notification::ToastKind;

namespace {

QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #9ca3af; font-size: 11px;"));
    return label;
}

// QSettings cannot be copied, so returning it by value relies on C++17 copy elision. Separate
// objects opened under these two names see the same stored values, which lets one method write and
// another read.
QSettings state_store() {
    return QSettings(QStringLiteral("Kestro"), QStringLiteral("MainWindow"));
}

// Shows a busy cursor while it lives.
struct BusyCursor {
    // Qt keeps override cursors on a stack, so each push needs one pop; the destructor does it
    // even when an exception leaves the scope.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor a second time.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Runs `work` on a worker thread under a modal progress dialog (with
// "Отмена"), keeping the window painting meanwhile; an exception of `work`
// is passed on here.
void run_with_progress(QWidget* parent, const QString& title, const QString& text,
                       const std::function<void(const backup_service::Progress&)>& work) {
    // The bar counts thousandths, not raw amounts: QProgressDialog takes int, while the reported
    // amounts are qint64.
    QProgressDialog progress(text, QStringLiteral("Отмена"), 0, 1000, parent);
    progress.setObjectName(QStringLiteral("backup_progress"));
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // Without these two the dialog would reset and hide itself on reaching 1000, while the worker
    // may still be busy.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);

    // Shared by both threads: the worker stores done and total and reads stop, the UI timer does
    // the reverse. failure needs no atomic because it is read after wait() has joined the worker.
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    // Runs on the worker thread, so it must not touch a widget. Returning false is a request to
    // stop that `work` itself has to act on; the callers here expect a Cancelled exception then.
    const backup_service::Progress report = [&](qint64 now, qint64 all) {
        done = now;
        total = all;
        return !stop.load();
    };
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work(report);
        } catch (...) {
            // An exception must not leave the thread's function, so it is kept and thrown again on
            // the calling thread.
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Connected before start(), so a worker that ends at once is not missed: the quit is queued to
    // this thread and handled once loop.exec() runs.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &progress, [&] {
        // total is read once so that the zero test and the division use the same value. With 3000
        // of 8000 done the bar gets 3000 * 1000 / 8000 = 375; before the first report total is 0
        // and the bar stays at 0.
        const qint64 all = total.load();
        progress.setValue(all > 0 ? int(done.load() * 1000 / all) : 0);
        // A cancel takes effect at the next report call, not at once; work that finishes without
        // reporting again still counts as done.
        if (progress.wasCanceled())
            stop = true;
    });
    tick.start(50);
    worker->start();
    loop.exec();
    // finished is emitted shortly before the thread really ends, and destroying a running QThread
    // is fatal. The join also makes what the worker wrote visible here.
    worker->wait();
    progress.close();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

BackupSettings::BackupSettings(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("backup_settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 8, 6, 8);
    layout->setSpacing(8);

    auto* title = new QLabel(QStringLiteral("Резервная копия"), this);
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addWidget(title);
    layout->addWidget(note(QStringLiteral("В копию входят данные реестра и папки документов "
                                          "клиентов. Она сохраняется одним zip-файлом с датой "
                                          "и временем в имени."),
                           this));

    create_button = new QPushButton(QStringLiteral("Создать резервную копию"), this);
    create_button->setObjectName(QStringLiteral("btn_backup_create"));
    layout->addWidget(create_button);
    // Starts empty; load() supplies the text, as it does for daily_note.
    folder_note = note(QString(), this);
    folder_note->setObjectName(QStringLiteral("backup_folder_note"));
    layout->addWidget(folder_note);

    restore_button = new QPushButton(QStringLiteral("Восстановить из копии"), this);
    restore_button->setObjectName(QStringLiteral("btn_backup_restore"));
    layout->addWidget(restore_button);
    layout->addWidget(note(QStringLiteral("Перед восстановлением копия проверяется, а текущие "
                                          "файлы и папка документов сохраняются рядом."),
                           this));
    server_note = note(QStringLiteral("Реестр хранится на сервере: восстановление из копии "
                                      "делает администратор сервера. Копия, созданная здесь, "
                                      "восстанавливается в папку данных."),
                       this);
    server_note->setObjectName(QStringLiteral("backup_server_note"));
    layout->addWidget(server_note);

    layout->addSpacing(8);
    daily_box = new QCheckBox(QStringLiteral("Ежедневная копия данных"), this);
    daily_box->setObjectName(QStringLiteral("cb_daily_backup"));
    layout->addWidget(daily_box);
    daily_note = note(QString(), this);
    daily_note->setObjectName(QStringLiteral("backup_daily_note"));
    layout->addWidget(daily_note);
    layout->addStretch(1);

    for (QPushButton* button : {create_button, restore_button}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(34);
    }
    daily_box->setCursor(Qt::PointingHandCursor);

    connect(create_button, &QPushButton::clicked, this, [this] { create_backup(); });
    connect(restore_button, &QPushButton::clicked, this, [this] { restore_backup(); });
    // Saves on each toggle. When saving fails the box goes back with its signals blocked,
    // otherwise setChecked would enter this handler again and save once more.
    connect(daily_box, &QCheckBox::toggled, this, [this](bool on) {
        try {
            settings::set_daily_backup(on);
        } catch (const MessageError& error) {
            notification::show_error(window(), error);
            const QSignalBlocker blocker(daily_box);
            daily_box->setChecked(!on);
        }
    });
    // Comes last because it writes to the labels, buttons and the box made above.
    load();
}

QString BackupSettings::remembered_folder() const {
    // Gives an empty string while no folder has been saved; load() then shows a hint instead of a
    // path.
    return state_store().value(QString::fromLatin1(FOLDER_KEY)).toString();
}

void BackupSettings::load() {
    // Restoring and the daily copy are offered only when the data lives in a folder; otherwise
    // their controls are disabled and server_note appears.
    const bool folder_home = store::current().home() == store::Home::folder;
    const QString folder = remembered_folder();
    folder_note->setText(
        folder.isEmpty()
            ? QStringLiteral("Папка для копий выбирается при "
                             "создании и запоминается.")
            : QStringLiteral("Последняя папка: %1").arg(QDir::toNativeSeparators(folder)));
    restore_button->setEnabled(folder_home);
    server_note->setVisible(!folder_home);
    {
        // Showing the stored value is not a choice of the user: unblocked, toggled would write the
        // setting back.
        const QSignalBlocker blocker(daily_box);
        bool on = true;
        try {
            on = settings::get_daily_backup();
        } catch (const MessageError&) {
            // An unreadable settings file: the default.
        }
        daily_box->setChecked(on);
    }
    daily_box->setEnabled(folder_home);
    daily_note->setText(folder_home
                            ? QStringLiteral("Раз в день при запуске программы: файлы данных "
                                             "(без документов) в папку «%1» папки данных. "
                                             "Хранятся последние %2.")
                                  .arg(QString::fromLatin1(backup_service::BACKUPS_FOLDER))
                                  .arg(backup_service::DAILY_KEEP)
                            : QStringLiteral("На сервере ежедневной копии нет: копии базы "
                                             "делает администратор сервера."));
    daily_note->setToolTip(QDir::toNativeSeparators(backup_service::daily_folder()));
}

void BackupSettings::create_backup() {
    const QString folder = dialogs::ask_folder(
        window(), QStringLiteral("Папка для резервной копии"), remembered_folder());
    if (folder.isEmpty())
        return;
    {
        // Saved before the backup is made, so the folder is remembered even if the backup is then
        // cancelled or fails. The block ends this object before load() reads the folder again.
        QSettings store = state_store();
        store.setValue(QString::fromLatin1(FOLDER_KEY), folder);
    }
    load();

    QString path;
    try {
        backup_service::DataCopy data;
        {
            const BusyCursor busy;
            // Read here on the UI thread; the worker then gets the finished copy, and data.taken
            // goes into the name of the zip.
            data = backup_service::read_data_files();
        }
        // The lambda may use locals by reference because run_with_progress returns only after the
        // worker has ended; path is read after that.
        run_with_progress(window(), QStringLiteral("Резервная копия"),
                          QStringLiteral("Создание резервной копии…"),
                          [&](const backup_service::Progress& progress) {
                              path = backup_service::write_backup(
                                  folder, backup_service::backup_name(data.taken), data, true,
                                  progress);
                          });
    } catch (const backup_service::Cancelled&) {
        // Cancelling is the user's own choice, so it is told as information and not as an error.
        notification::show_notification(window(), QStringLiteral("Резервная копия не создана"),
                                        ToastKind::info);
        return;
    } catch (const MessageError& error) {
        notification::show_notification(
            window(), QStringLiteral("Резервная копия не создана: ") + error.message(),
            ToastKind::error);
        return;
    }
    notification::show_notification(
        window(), QStringLiteral("Резервная копия создана: %1").arg(QFileInfo(path).fileName()),
        ToastKind::success);
}

void BackupSettings::restore_backup() {
    const QString zip = dialogs::ask_open_path(window(), QStringLiteral("Выберите резервную копию"),
                                               QStringLiteral("Резервные копии Kestro (*.zip)"),
                                               remembered_folder());
    if (zip.isEmpty())
        return;
    restore_from(zip);
}

void BackupSettings::restore_from(const QString& zip) {
    const QString name = QFileInfo(zip).fileName();
    QStringList problems;
    {
        const BusyCursor busy;
        // Checked before the question, so an unsuitable file is turned down before the user is
        // asked to replace anything.
        problems = backup_service::check_backup(zip);
    }
    if (!problems.isEmpty()) {
        // The log gets the whole list, the message just its first entry, which exists because the
        // list is not empty here.
        for (const QString& problem : problems)
            qWarning().noquote() << QStringLiteral("Копия %1 не подходит:").arg(zip) << problem;
        notification::show_notification(
            window(),
            QStringLiteral("Копия «%1» не подходит для восстановления: %2").arg(name, problems[0]),
            ToastKind::error);
        return;
    }
    if (!dialogs::ask_yes_no(
            window(), QStringLiteral("Восстановить из копии"),
            QStringLiteral("Данные реестра будут заменены данными копии «%1».\n\nТекущие файлы "
                           "данных и папка документов не удаляются: они сохраняются рядом с "
                           "пометкой «before-restore».\n\nВосстановить?")
                .arg(name)))
        return;

    // Declared outside the try block, so the object lives until the method returns. If its
    // constructor throws, the pointer stays null and apply() is not reached.
    std::unique_ptr<backup_service::Restore> restore;
    try {
        run_with_progress(window(), QStringLiteral("Восстановление"),
                          QStringLiteral("Распаковка резервной копии…"),
                          [&](const backup_service::Progress& progress) {
                              restore = std::make_unique<backup_service::Restore>(zip, progress);
                          });
        // Applying starts once the progress dialog is closed, so it cannot be cancelled from
        // there. The cursor is restored before a catch block shows its message.
        const BusyCursor busy;
        restore->apply();
    } catch (const backup_service::Cancelled&) {
        notification::show_notification(
            window(), QStringLiteral("Восстановление отменено, данные не изменены"),
            ToastKind::info);
        return;
    } catch (const MessageError& error) {
        notification::show_notification(
            window(), QStringLiteral("Восстановление не выполнено: ") + error.message(),
            ToastKind::error);
        return;
    }
    // Sent before the success message, so directly connected slots have already run when the
    // message appears.
    emit restored();
    notification::show_notification(window(),
                                    QStringLiteral("Данные восстановлены из копии «%1»").arg(name),
                                    ToastKind::success);
}
