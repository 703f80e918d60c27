// The export command's save dialog: its title, filter, folder and proposed
// name, and the three outcomes (cancelled, empty register, written); the
// import's open dialog starts in the same folder.

#include "core/storage/storage.h"
#include "support/test_env.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/utils/excel_export.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

namespace {

QString documents() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// had_parent starts as true, so a check that the dialog had no parent cannot pass unless the
// dialog was really seen.
struct SeenDialog {
    QString title;
    QStringList filters;
    QString proposed_name;
    QString folder;
    bool had_parent = true;
};

// Answers the next save dialog once it shows: accepts `path`, or cancels
// when `path` is empty. Records what the dialog looked like.
void answer_dialog(const QString& path, SeenDialog& seen) {
    // The timer has to outlive this call, since the dialog opens only after it returns. It then
    // fires inside the dialog's own event loop, while the code under test is waiting there. `seen`
    // is held by reference and must live until then.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path, &seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A tick that comes before the dialog is on screen does nothing, and the next one tries
        // again.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped first, so that one call answers one dialog. The timer is deleted later because
        // its own handler is still running and still uses the captured path.
        poll->stop();
        poll->deleteLater();
        seen.title = dialog->windowTitle();
        seen.filters = dialog->nameFilters();
        seen.had_parent = dialog->parentWidget() != nullptr;
        seen.folder = dialog->directory().absolutePath();
        // Read before the folder and the name are changed below, while the selection is still what
        // the program proposed.
        const QStringList selected = dialog->selectedFiles();
        seen.proposed_name = selected.isEmpty() ? QString() : QFileInfo(selected[0]).fileName();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // The folder is set on the dialog and only the bare file name goes into the name field.
        dialog->setDirectory(QFileInfo(path).absolutePath());
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(QFileInfo(path).fileName());
        // accept() is protected in QFileDialog, so it is called by name as a slot.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll->start(10);
}

} // namespace

class TestExcelExport : public QObject {
    Q_OBJECT

private slots:
    // Each test begins with an empty register; those that need a client store one. The documents
    // folder is created because the tests expect the dialogs to open in it.
    void init() {
        test_env::fresh_data_dir();
        QDir().mkpath(documents());
    }

    void proposed_name();
    void dialogs_open_in_the_documents_folder();
    void cancelled_dialog_writes_nothing();
    void empty_register_writes_nothing();
    void chosen_file_is_written();
};

// The second is 1 and has to appear as "01": 14:25:01 becomes 142501.
void TestExcelExport::proposed_name() {
    QCOMPARE(excel_service::export_file_name(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 1))),
             QString("Kestro_export_20240305_142501.xlsx"));
}

void TestExcelExport::dialogs_open_in_the_documents_folder() {
    // Not the program's working folder, which in a development run is the
    // source tree.
    QVERIFY(QDir::currentPath() != documents());
    QCOMPARE(dialogs::documents_folder(), documents());
    SeenDialog saving;
    // An empty path cancels the dialog. Only the folder matters here, so the result of the export
    // is not looked at.
    answer_dialog({}, saving);
    excel_service::export_to_excel();
    QCOMPARE(saving.folder, documents());
    SeenDialog opening;
    // The first answer was used up by the save dialog, so the open dialog needs one of its own.
    answer_dialog({}, opening);
    dialogs::ask_open_path(nullptr, "Выберите файл", "Excel Files (*.xlsx *.xls)");
    QCOMPARE(opening.folder, documents());
}

void TestExcelExport::cancelled_dialog_writes_nothing() {
    // With a client stored, the outcome can only come from the cancelling; an empty register has
    // an outcome of its own.
    storage::save_clients(Json::parse(R"([{"number": "01/000001"}])"));
    SeenDialog seen;
    answer_dialog({}, seen);
    const auto result = excel_service::export_to_excel();
    QCOMPARE(result.outcome, excel_service::ExportOutcome::cancelled);
    QVERIFY(result.path.isEmpty());
    QCOMPARE(seen.title, QString("Сохранить файл"));
    QCOMPARE(seen.filters, QStringList{"Excel Files (*.xlsx)"});
    QVERIFY(!seen.had_parent);
    // The name holds the current time, so only its shape can be checked: eight digits, then six.
    QVERIFY2(QRegularExpression(R"(^Kestro_export_\d{8}_\d{6}\.xlsx$)")
                 .match(seen.proposed_name)
                 .hasMatch(),
             qPrintable(seen.proposed_name));
}

void TestExcelExport::empty_register_writes_nothing() {
    // Nothing is stored after init(), and a real path is accepted, so it is the empty register
    // that stops the file from being written.
    const QString target = QDir(test_env::temp_dir()).filePath("empty.xlsx");
    SeenDialog seen;
    answer_dialog(target, seen);
    const auto result = excel_service::export_to_excel();
    QCOMPARE(seen.title, QString("Сохранить файл")); // the dialog opens all the same
    QCOMPARE(result.outcome, excel_service::ExportOutcome::empty_register);
    QVERIFY(!QFileInfo::exists(target));
}

void TestExcelExport::chosen_file_is_written() {
    storage::save_clients(Json::parse(R"([{"number": "01/000001", "name": "Иван"}])"));
    // Any extension is kept as chosen.
    const QString target = QDir(test_env::temp_dir()).filePath("register.data");
    SeenDialog seen;
    answer_dialog(target, seen);
    const auto result = excel_service::export_to_excel();
    QCOMPARE(result.outcome, excel_service::ExportOutcome::written);
    // The path comes back with ".data" and with no ".xlsx" added to it.
    QCOMPARE(result.path, target);
    // One client stored gives one row read back, so the reader does not depend on the extension
    // either.
    QCOMPARE(excel_service::read_excel_data(target).size(), size_t(1));
}

QTEST_MAIN(TestExcelExport)
#include "tst_excel_export.moc"
