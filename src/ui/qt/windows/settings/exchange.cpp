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

#include <QApplication>
#include <QProgressDialog>

namespace {

// Shows a busy cursor while it lives.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

using notification::ToastKind;

Exchange::Exchange(QWidget& window, ClientsPage& clients_page)
    : window(window), clients_page(clients_page) {}

void Exchange::import_data() {
    const QString path = dialogs::ask_open_path(&window, QStringLiteral("Выберите файл"),
                                                QStringLiteral("Excel Files (*.xlsx *.xls)"));
    if (path.isEmpty())
        return;
    std::vector<excel_service::ImportRow> rows;
    QSet<QString> existing;
    try {
        const BusyCursor busy;
        rows = excel_service::read_excel_data(path);
        existing = import_service::stored_numbers();
    } catch (const MessageError& error) {
        notification::show_error(&window, error);
        return;
    }
    import_preview_window::open_import_preview(
        &window, rows, [this, path, existing] { run_import(path, existing); }, existing);
}

void Exchange::run_import(const QString& file_path,
                          const std::optional<QSet<QString>>& preview_numbers) {
    // Shown only when the import takes a while; the window keeps painting
    // meanwhile, and nothing is written until every row has been read.
    QProgressDialog progress(QStringLiteral("Импорт данных..."), QStringLiteral("Отмена"), 0, 0,
                             &window);
    progress.setObjectName(QStringLiteral("import_progress"));
    progress.setWindowTitle(QStringLiteral("Импорт"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(400);
    progress.setAutoReset(false);
    progress.setAutoClose(false);

    excel_service::ImportHooks hooks;
    hooks.progress = [&progress](int done, int total) {
        if (total > 0 && progress.maximum() != total)
            progress.setMaximum(total);
        progress.setValue(total > 0 ? done : 0);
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

    excel_service::ImportResult result;
    try {
        result = excel_service::import_from_excel(file_path, hooks);
    } catch (const excel_service::ImportCancelled&) {
        notification::show_notification(
            &window, QStringLiteral("Импорт отменён, данные не изменены"), ToastKind::info);
        return;
    } catch (const UserError& error) {
        notification::show_error(&window, error);
        return;
    } catch (const StorageError& error) {
        notification::show_notification(
            &window, QStringLiteral("Импорт не выполнен: ") + error.message(), ToastKind::error);
        return;
    }
    progress.close();

    clients_page.load_data();
    QString message =
        QStringLiteral("Импорт: добавлено %1, пропущено %2").arg(result.added).arg(result.skipped);
    if (result.taken_since_preview > 0)
        message +=
            QStringLiteral(" (занято после предпросмотра: %1)").arg(result.taken_since_preview);
    notification::show_notification(&window, message, ToastKind::info);
}

void Exchange::export_data() {
    excel_service::ExportResult result;
    try {
        result = excel_service::export_to_excel();
    } catch (const MessageError& error) {
        notification::show_error(&window, error);
        return;
    }
    switch (result.outcome) {
    case excel_service::ExportOutcome::empty_register:
        notification::show_notification(&window, QStringLiteral("Нет данных для экспорта"),
                                        ToastKind::warning);
        break;
    case excel_service::ExportOutcome::written:
        notification::show_notification(&window, QStringLiteral("Файл успешно экспортирован"),
                                        ToastKind::success);
        break;
    case excel_service::ExportOutcome::cancelled:
        break;
    }
}
