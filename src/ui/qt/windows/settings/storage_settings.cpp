/*
 * Builds a form for choosing between a local folder and a PostgreSQL server, and carries out what
 * its buttons ask. The constructor creates the widgets, wires them and ends with load(), which
 * fills them from home_choice::current(). From then on the widgets themselves hold the pending
 * choice: connection() reads the fields afresh for the test, for applying and for both copies, so
 * these work on what is typed, applied or not. Only apply() switches the program's home and stores
 * the choice. Results and errors pass through say() into one label.
 */
#include "ui/qt/windows/settings/storage_settings.h"

#include "core/errors.h"
#include "core/storage/home_choice.h"
#include "core/storage/storage.h"
#include "core/storage/store.h"

#ifdef KESTRO_SERVER_STORE
#include "core/storage/server/server_store.h"
#endif

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <initializer_list>
#include <memory>

namespace {

// The TLS box: what it shows and the sslmode it means.
const std::pair<const char*, const char*> TLS_MODES[] = {
    {"По умолчанию (prefer)", ""},
    {"Не использовать (disable)", "disable"},
    {"Обязательно (require)", "require"},
    {"С проверкой сертификата (verify-full)", "verify-full"},
};

// The parent owns the label, so callers may drop the pointer, as the password note does, or keep
// it to change the text or visibility later.
QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #9ca3af; font-size: 11px;"));
    return label;
}

} // namespace

StorageSettings::StorageSettings(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("storage_settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);

    auto* title = new QLabel(QStringLiteral("Где хранится реестр"), this);
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addWidget(title);

    // The group makes the two buttons exclusive: checking one unchecks the other, so reading
    // server_button alone tells which home is chosen.
    auto* group = new QButtonGroup(this);
    folder_button = new QRadioButton(QStringLiteral("Папка на этом компьютере"), this);
    folder_path = note(QString(), this);
    server_button = new QRadioButton(QStringLiteral("Сервер PostgreSQL"), this);
    group->addButton(folder_button);
    group->addButton(server_button);
    layout->addWidget(folder_button);
    layout->addWidget(folder_path);
    layout->addWidget(server_button);

    server_fields = new QWidget(this);
    auto* fields = new QFormLayout(server_fields);
    fields->setContentsMargins(0, 0, 0, 0);
    host = new QLineEdit(server_fields);
    host->setPlaceholderText(QStringLiteral("db.example.ge"));
    port = new QLineEdit(server_fields);
    port->setPlaceholderText(QStringLiteral("5432"));
    dbname = new QLineEdit(server_fields);
    dbname->setPlaceholderText(QStringLiteral("kestro"));
    user = new QLineEdit(server_fields);
    sslmode = new QComboBox(server_fields);
    // The mode is kept as item data beside the visible text; load() finds a row by it and
    // connection() reads it back, so the labels can be reworded freely.
    for (const auto& [text, mode] : TLS_MODES)
        sslmode->addItem(QString::fromUtf8(text), QString::fromLatin1(mode));
    // The list's type is spelled out because line edits and a combo box share only the base
    // QWidget, which the compiler would not deduce from a bare braced list.
    for (QWidget* field : std::initializer_list<QWidget*>{host, port, dbname, user, sslmode}) {
        field->setMinimumHeight(28);
        field->setStyleSheet(QStringLiteral("padding: 2px 6px;"));
    }
    fields->addRow(QStringLiteral("Сервер"), host);
    fields->addRow(QStringLiteral("Порт"), port);
    fields->addRow(QStringLiteral("База данных"), dbname);
    fields->addRow(QStringLiteral("Пользователь"), user);
    fields->addRow(QStringLiteral("TLS"), sslmode);
    layout->addWidget(server_fields);
    layout->addWidget(note(QStringLiteral("Пароль программа не хранит: он берётся из файла паролей "
                                          "PostgreSQL (pgpass.conf в %APPDATA%\\postgresql, "
                                          "~/.pgpass или PGPASSFILE)."),
                           this));
    environment_note = note(QStringLiteral("Сервер задан администратором в переменной среды "
                                           "KESTRO_DATABASE."),
                            this);
    layout->addWidget(environment_note);

    test = new QPushButton(QStringLiteral("Проверить"), this);
    test->setToolTip(QStringLiteral("Проверить подключение к серверу"));
    apply_now = new QPushButton(QStringLiteral("Применить"), this);
    answer = new QLabel(this);
    answer->setObjectName(QStringLiteral("storage_answer"));
    answer->setWordWrap(true);
    layout->addWidget(test);
    layout->addWidget(answer);
    layout->addWidget(apply_now);

    layout->addSpacing(8);
    copy_in = new QPushButton(QStringLiteral("Папку → на сервер"), this);
    copy_in->setToolTip(QStringLiteral("Скопировать реестр папки в пустую базу на сервере"));
    save_out = new QPushButton(QStringLiteral("Сервер → в папку…"), this);
    save_out->setToolTip(QStringLiteral("Сохранить реестр сервера в папку (три файла)"));
    layout->addWidget(copy_in);
    layout->addWidget(save_out);
    layout->addStretch(1);
    for (QPushButton* button : {test, apply_now, copy_in, save_out}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(34);
    }

    // Inserting at the index of server_fields puts the explanation between the server button and
    // its fields; adding it to the layout would place it at the bottom.
    if (!home_choice::server_supported()) {
        server_button->setEnabled(false);
        layout->insertWidget(layout->indexOf(server_fields),
                             note(QStringLiteral("В этой сборке нет работы с сервером: только "
                                                 "папка данных."),
                                  this));
    }

    // One button's signal is enough: in an exclusive pair folder_button flips on every change,
    // whichever button was clicked.
    connect(folder_button, &QRadioButton::toggled, this, [this] { update_enabled(); });
    connect(test, &QPushButton::clicked, this, [this] { test_connection(); });
    connect(apply_now, &QPushButton::clicked, this, [this] { apply(); });
    connect(copy_in, &QPushButton::clicked, this, [this] { copy_folder_to_server(); });
    connect(save_out, &QPushButton::clicked, this, [this] { save_server_to_folder(); });
    // Comes last because it writes to almost every widget made above.
    load();
}

void StorageSettings::load() {
    const home_choice::Choice choice = home_choice::current();
    folder_path->setText(QDir::toNativeSeparators(storage::DATA_DIR()));
    (choice.server ? server_button : folder_button)->setChecked(true);
    const home_choice::ServerFields values = home_choice::fields_of(choice.connection);
    host->setText(values.host);
    port->setText(values.port);
    dbname->setText(values.dbname);
    user->setText(values.user);
    const int mode = sslmode->findData(values.sslmode);
    // findData gives -1 for a mode the box has no row for; the first row is then selected rather
    // than leaving the box blank.
    sslmode->setCurrentIndex(mode < 0 ? 0 : mode);
    environment_note->setVisible(choice.from_environment);
    answer->clear();
    // Called directly because toggled is not emitted when the checked button was already the right
    // one, while the environment's hold on the choice still has to be applied.
    update_enabled();
}

QString StorageSettings::connection() const {
    return home_choice::connection_string({host->text(), port->text(), dbname->text(), user->text(),
                                           sslmode->currentData().toString()});
}

// Two conditions combine here. A choice fixed by the environment locks the buttons, the fields and
// applying, but testing and both copies change no choice, so they depend only on the server button
// and on server support. Example: with the server fixed by the environment, the fields are grey
// while the test button still works.
void StorageSettings::update_enabled() {
    const bool fixed = home_choice::current().from_environment;
    const bool server = server_button->isChecked();
    folder_button->setEnabled(!fixed);
    server_button->setEnabled(!fixed && home_choice::server_supported());
    server_fields->setEnabled(server && !fixed);
    test->setEnabled(server && home_choice::server_supported());
    copy_in->setEnabled(server && home_choice::server_supported());
    save_out->setEnabled(server && home_choice::server_supported());
    apply_now->setEnabled(!fixed);
}

void StorageSettings::say(const QString& text, bool ok) {
    answer->setText(text);
    answer->setStyleSheet(ok ? QStringLiteral("color: #22c55e;")
                             : QStringLiteral("color: #ef4444;"));
}

void StorageSettings::test_connection() {
    // The call blocks this thread until it returns, so the wait cursor is the only sign of
    // progress.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const home_choice::Test result = home_choice::test_connection(connection());
    QApplication::restoreOverrideCursor();
    say(result.message, result.ok);
}

bool StorageSettings::apply() {
    home_choice::Choice choice;
    choice.server = server_button->isChecked();
    choice.connection = connection();
    // Taken before open(), so that a failed switch has a choice to return to.
    const home_choice::Choice before = home_choice::current();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<QString> problem = home_choice::open(choice);
    QApplication::restoreOverrideCursor();
    if (problem) {
        // Back to the register the program was on.
        home_choice::open(before);
        say(*problem, false);
        // Sent on failure as well: the register was opened again by the way back, so listeners
        // have to list anew.
        emit home_changed();
        return false;
    }
    // Stored only after a successful open, so a server that could not be opened never becomes the
    // saved choice.
    home_choice::store(choice);
    say(choice.server ? QStringLiteral("Реестр на сервере открыт.")
                      : QStringLiteral("Реестр в папке открыт."),
        true);
    emit home_changed();
    return true;
}

void StorageSettings::copy_folder_to_server() {
#ifdef KESTRO_SERVER_STORE
    QProgressDialog progress(QStringLiteral("Копирование реестра на сервер…"),
                             QStringLiteral("Отмена"), 0, 100, window());
    // Blocks input to the parent window during the copy, since the callback below runs the event
    // loop and other buttons could otherwise start a second action.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        store::ServerStore server(connection());
        // Connecting is the part without progress; the normal cursor returns before the copy, when
        // the dialog takes over and can be cancelled.
        QApplication::restoreOverrideCursor();
        // Called back during the copy with the amount done so far; returning false reports that
        // the user pressed cancel. A total of 0 becomes a maximum of 1, because a range of 0 to 0
        // would turn the bar into a busy indicator. Handling events here lets the cancel click
        // arrive while the copy holds the thread.
        store::copy_folder_to_server(server, [&progress](int done, int total) {
            progress.setMaximum(total > 0 ? total : 1);
            progress.setValue(done);
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
        progress.reset();
        say(QStringLiteral("Реестр папки скопирован на сервер."), true);
    } catch (const MessageError& error) {
        // The error may come from connecting, with the wait cursor still set, or from the copy,
        // after it was restored; the check keeps the restore matched to the set.
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        progress.reset();
        say(error.message(), false);
    }
#endif
}

void StorageSettings::save_server_to_folder(QString folder) {
#ifdef KESTRO_SERVER_STORE
    if (folder.isEmpty())
        folder = QFileDialog::getExistingDirectory(
            window(), QStringLiteral("Папка для файлов реестра"), QDir::homePath());
    // Still empty means the folder dialog was cancelled, so nothing is opened and the last answer
    // stays.
    if (folder.isEmpty())
        return;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        store::ServerStore server(connection());
        store::save_register_as_files(server, folder);
        QApplication::restoreOverrideCursor();
        say(QStringLiteral("Реестр сервера сохранён в папку %1.")
                .arg(QDir::toNativeSeparators(folder)),
            true);
    } catch (const MessageError& error) {
        // Here the cursor stays set through both connecting and saving, so an error from either
        // needs exactly one restore.
        QApplication::restoreOverrideCursor();
        say(error.message(), false);
    }
#else
    (void)folder;
#endif
}
