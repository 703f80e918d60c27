/*
 * Carries clients between the register and Excel workbooks and reports each outcome as a
 * notification. An import reads the sheet, lets the preview plan it against the register, and on
 * confirmation reads the workbook again through run_import, which steers the core by hooks and
 * then reloads the clients page. An export first turns the dialog's answers into an ExportChoice,
 * which export_as turns into an optional list of clients. Both directions run on the UI thread.
 * The object keeps no state between commands beyond its references to the window and the clients
 * page.
 */
#include "ui/qt/windows/settings/exchange.h"

#include "core/errors.h"
#include "core/services/excel_service.h"
#include "core/services/import_service.h"
#include "core/storage/snapshots.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/utils/excel_export.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/windows/clients/clients_page.h"
#include "ui/qt/windows/import_preview_window.h"

#include "core/services/client_view.h"
#include "core/storage/register_cache.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Shows a busy cursor while it lives.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // restoreOverrideCursor has to run once per set; a copied guard would undo a cursor that it
    // did not set.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

using notification::ToastKind;

// Both are kept as references, so the window and the page must outlive this object.
Exchange::Exchange(QWidget& window, ClientsPage& clients_page)
    : window(window), clients_page(clients_page) {}

void Exchange::import_data() {
    const QString path = dialogs::ask_open_path(&window, QStringLiteral("Выберите файл"),
                                                QStringLiteral("Excel Files (*.xlsx *.xls)"));
    if (path.isEmpty())
        return;
    // existing is what the register held when the preview was prepared; run_import receives it to
    // tell numbers stored later from those already known.
    import_service::SheetData sheet;
    QSet<QString> existing;
    try {
        // Ends with the try block, so the cursor is back to normal before an error message or the
        // preview appears.
        const BusyCursor busy;
        sheet = excel_service::read_sheet(path);
        existing = import_service::stored_numbers();
    } catch (const MessageError& error) {
        notification::show_error(&window, error);
        return;
    }
    // The planning callback holds sheet by reference and must not be called after this method
    // returns; the import callback owns copies of path and existing. Taking update_existing as an
    // argument lets the same sheet be planned for either setting without opening the workbook
    // again.
    import_preview_window::open_import_preview(
        &window, sheet,
        [&sheet](bool update_existing) {
            // A copy: the next call into the cache may read the files again.
            // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
            const Json cities = register_cache::cities();
            return import_service::plan_import(sheet, register_cache::clients(), cities,
                                               {update_existing});
        },
        [this, path, existing](bool update_existing) {
            // Hands over the path, not the sheet: the import opens the workbook again, so the file
            // must still be there.
            run_import(path, existing, update_existing);
        });
}

void Exchange::run_import(const QString& file_path,
                          const std::optional<QSet<QString>>& preview_numbers,
                          bool update_existing) {
    // Shown only when the import takes a while; the window keeps painting
    // meanwhile, and nothing is written until every row has been read.
    QProgressDialog progress(QStringLiteral("Импорт данных..."), QStringLiteral("Отмена"), 0, 0,
                             &window);
    progress.setObjectName(QStringLiteral("import_progress"));
    progress.setWindowTitle(QStringLiteral("Импорт"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(400);
    // Reaching the maximum would otherwise reset or hide the dialog although the import may still
    // have work to do, such as writing.
    progress.setAutoReset(false);
    progress.setAutoClose(false);

    excel_service::ImportHooks hooks;
    hooks.progress = [&progress](int done, int total) {
        // The dialog starts with the range 0 to 0, which Qt draws as a busy bar; the first known
        // total turns it into a measured one. With total 300 and done 120 it stands at 40 %.
        if (total > 0 && progress.maximum() != total)
            progress.setMaximum(total);
        progress.setValue(total > 0 ? done : 0);
        // The import occupies the UI thread, so waiting clicks and repaints are handled here;
        // otherwise a press on the cancel button could go unseen by the next line.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    // A wrong import can be undone from the copies kept here.
    hooks.before_write = [] {
        snapshots::take();
    };
    // The preview's red rows are marked again on the register as it is when
    // the import runs (another program may have stored some numbers since).
    hooks.preview_numbers = preview_numbers;
    hooks.update_existing = update_existing;

    excel_service::ImportResult result;
    try {
        // Runs to its end before returning, which is why the hooks may refer to the local progress
        // dialog. A cancel reported by the progress hook is expected back as ImportCancelled.
        result = excel_service::import_from_excel(file_path, hooks);
    } catch (const excel_service::ImportCancelled&) {
        notification::show_notification(
            &window, QStringLiteral("Импорт отменён, данные не изменены"), ToastKind::info);
        return;
    } catch (const UserError& error) {
        // This error's text is shown as it is, whereas a storage error gets a prefix saying that
        // the import was not done.
        notification::show_error(&window, error);
        return;
    } catch (const StorageError& error) {
        notification::show_notification(
            &window, QStringLiteral("Импорт не выполнен: ") + error.message(), ToastKind::error);
        return;
    }
    // Left open, the modal dialog would stay until the method returns, through the reload and the
    // message.
    progress.close();

    clients_page.load_data();
    // The parts are joined as they apply. With 5 added, 2 updated, 1 unchanged and 3 skipped, an
    // updating import reads "Импорт: добавлено 5, обновлено 2, без изменений 1, пропущено 3";
    // without updating the two middle counts are left out.
    QString message = QStringLiteral("Импорт: добавлено %1").arg(result.added);
    if (update_existing)
        message +=
            QStringLiteral(", обновлено %1, без изменений %2").arg(result.updated).arg(result.same);
    message += QStringLiteral(", пропущено %1").arg(result.skipped);
    if (result.branches_added > 0)
        message += QStringLiteral(", новых филиалов %1").arg(result.branches_added);
    if (result.taken_since_preview > 0)
        message +=
            QStringLiteral(" (занято после предпросмотра: %1)").arg(result.taken_since_preview);
    notification::show_notification(&window, message, ToastKind::info);
}

QString Exchange::whole_register_text() const {
    return QStringLiteral("Весь реестр (клиентов: %1)").arg(register_cache::all().size());
}

QString Exchange::listed_text() const {
    const client_view::ViewState& view = clients_page.view_state();
    QStringList narrowed;
    // A search of nothing but spaces is not named as a restriction.
    if (!view.search.trimmed().isEmpty())
        narrowed << QStringLiteral("поиск «%1»").arg(view.search.trimmed());
    if (view.branch) {
        // A key missing from cities yields an empty object instead of an exception, and the branch
        // key itself is passed along as the substitute for a missing name.
        const QString name = json_text::member_text(
            register_cache::cities().value(json_text::to_std(*view.branch), Json::object()), "name",
            *view.branch);
        narrowed << QStringLiteral("филиал «%1»").arg(name);
    }
    if (view.sort)
        narrowed << QStringLiteral("в порядке сортировки");
    // The counts are filled in before the restrictions are appended, so a "%1" typed into the
    // search is not taken for a placeholder. The bracket opened here is closed in the return.
    QString text = QStringLiteral("Показанные в списке клиентов (%1 из %2")
                       .arg(client_view::list(view).size())
                       .arg(register_cache::all().size());
    if (!narrowed.isEmpty())
        text += QStringLiteral(": ") + narrowed.join(QStringLiteral(", "));
    return text + u')';
}

void Exchange::export_data() {
    QDialog dialog(&window);
    dialog.setObjectName(QStringLiteral("export_choice"));
    dialog.setWindowTitle(QStringLiteral("Экспорт"));
    auto* layout = new QVBoxLayout(&dialog);

    auto* kind_box = new QGroupBox(QStringLiteral("Что выгрузить"));
    auto* kind_layout = new QVBoxLayout(kind_box);
    // Qt makes radio buttons exclude each other among children of one parent, so the two group
    // boxes give two independent choices.
    auto* table = new QRadioButton(
        QStringLiteral("Таблица из 8 столбцов (number, date, name, … — для других программ)"));
    table->setObjectName(QStringLiteral("export_kind_table"));
    auto* full = new QRadioButton(QStringLiteral(
        "Полная выгрузка (все поля клиентов и лист филиалов — можно загрузить обратно)"));
    full->setObjectName(QStringLiteral("export_kind_full"));
    table->setChecked(true);
    kind_layout->addWidget(table);
    kind_layout->addWidget(full);
    layout->addWidget(kind_box);

    auto* scope_box = new QGroupBox(QStringLiteral("Каких клиентов"));
    auto* scope_layout = new QVBoxLayout(scope_box);
    QString whole;
    QString listed;
    // Both labels need the register, so a failure to read it is reported before the dialog is ever
    // shown.
    try {
        whole = whole_register_text();
        listed = listed_text();
    } catch (const MessageError& error) {
        notification::show_error(&window, error);
        return;
    }
    auto* all = new QRadioButton(whole);
    all->setObjectName(QStringLiteral("export_scope_all"));
    auto* shown = new QRadioButton(listed);
    shown->setObjectName(QStringLiteral("export_scope_listed"));
    all->setChecked(true);
    scope_layout->addWidget(all);
    scope_layout->addWidget(shown);
    layout->addWidget(scope_box);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Выгрузить"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btn_export_ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The order follows ExportChoice: full first, then listed_only. Both are bool, so swapping
    // them would still compile.
    export_as({full->isChecked(), shown->isChecked()});
}

void Exchange::export_as(const ExportChoice& choice) {
    excel_service::ExportResult result;
    // Left unset it stands for the whole register, which differs from a set but empty list.
    excel_service::ExportScope scope;
    QString which;
    try {
        if (choice.listed_only) {
            // The list is taken anew from the page's current view, so a direct call of export_as
            // needs no dialog before it.
            scope = client_view::list(clients_page.view_state());
            which = QStringLiteral("показанные в списке, клиентов: %1").arg(scope->size());
        } else {
            which = QStringLiteral("весь реестр, клиентов: %1").arg(register_cache::all().size());
        }
        result = excel_service::export_to_excel(choice.full, scope);
    } catch (const MessageError& error) {
        notification::show_error(&window, error);
        return;
    }
    // A cancelled export stays silent. There is no default branch, so a new outcome needs a case
    // of its own to be reported.
    switch (result.outcome) {
    case excel_service::ExportOutcome::empty_register:
        notification::show_notification(&window, QStringLiteral("Нет данных для экспорта"),
                                        ToastKind::warning);
        break;
    case excel_service::ExportOutcome::written:
        notification::show_notification(&window,
                                        (choice.full
                                             ? QStringLiteral("Полная выгрузка сохранена: ")
                                             : QStringLiteral("Файл успешно экспортирован: ")) +
                                            which,
                                        ToastKind::success);
        break;
    case excel_service::ExportOutcome::cancelled:
        break;
    }
}
