// Pictures of the window's pages for the README: the clients page, the
// clients page with a branch filter and a sort in force, a client whose
// services are in two currencies with its card, the branches page with
// a branch card, a branch open in its form, the settings panel, and the
// import preview with its red rows; the finance page (also at the smallest
// window), its report and a client's card as PDF files.
// Built and run by scripts/take-screenshots under Xvfb; the sample register
// lives in a temporary data folder.
//
// page_screenshots <output folder> [look]   (look: kestro, dark, light)

#include "core/config/settings.h"
#include "core/services/archive_service.h"
#include "core/services/client_service.h"
#include "core/services/xlsx/xlsx_writer.h"
#include "core/storage/storage.h"
#include "ui/qt/qt_app.h"
#include "ui/qt/resources_rc.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/clients/clients_page.h"
#include "ui/qt/windows/clients/clients_pdf.h"
#include "ui/qt/windows/finance/finance_page.h"
#include "ui/qt/windows/forms/client_form.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/main_window.h"
#include "ui/qt/windows/settings/exchange.h"
#include "ui/qt/windows/settings/settings_panel.h"
#include "ui/qt/windows/settings/storage_settings.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

const char* const CLIENTS = R"([
  {"number": "01/000001", "city_code": "01", "city_name": "Тбилиси",
   "phones": [{"code": "+995", "number": "551 258 176"}], "date": "27.09.2023",
   "name": "ООО «Альфа Строй»", "id_code": "204567891", "address": "ул. Церетели, 8",
   "object_type": "Офис", "amount": 150},
  {"number": "02/000001", "city_code": "02", "city_name": "Батуми",
   "phones": [{"code": "+995", "number": "514 190 122"}], "date": "03.04.2023",
   "name": "ИП Беридзе Г.", "address": "ул. Агмашенебели, 14", "object_type": "Склад",
   "services": [{"name": "Монтаж", "price": 12000.0, "currency": "USD"},
                {"name": "Доставка", "price": 500.0, "currency": "EUR"}],
   "amount": 12500.0},
  {"number": "03/000001", "city_code": "03", "city_name": "Кутаиси",
   "phones": [{"code": "+995", "number": "538 761 259"}], "date": "19.07.2023",
   "name": "Гостиница «Колхида»", "address": "ул. Пекина, 72", "amount": 150},
  {"number": "01/000002", "city_code": "01", "city_name": "Тбилиси",
   "phones": [{"code": "+995", "number": "547 539 499"}], "date": "04.10.2024",
   "name": "Кафе «Пури»", "address": "ул. Пекина, 75", "amount": 1200},
  {"number": "01/000003", "city_code": "01", "city_name": "Тбилиси",
   "phones": [{"code": "+995", "number": "569 714 006"}], "date": "10.04.2024",
   "name": "Школа №51", "address": "ул. Пекина, 74", "amount": 750}
])";

const char* const CITIES = R"({
  "01": {"name": "Тбилиси", "date": "12.01.2023", "address": "пр. Чавчавадзе, 1",
         "branch_type": "Головной офис", "comment": "Ключи у охраны, въезд со двора"},
  "02": {"name": "Батуми", "date": "03.04.2023", "address": "ул. Руставели, 20",
         "branch_type": "", "comment": ""},
  "03": {"name": "Кутаиси", "date": "19.07.2023", "address": "", "branch_type": "Склад",
         "comment": ""}
})";

void write(const QString& path, const char* text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A workbook of six rows, two of them with numbers already stored and one
// repeating an earlier row.
QString sample_workbook(const QString& folder) {
    using xlsx::CellValue;
    QString path = QDir(folder).filePath("import.xlsx");
    xlsx::SheetWriter writer(path, "Clients");
    // An office's own sheet: Russian headers in its own order, a column the
    // program does not know, a currency column.
    writer.write_header({"Номер договора", "Название", "Дата", "Телефон", "Адрес", "Менеджер",
                         "Сумма", "Валюта", "Тип объекта"});
    const QStringList rows[] = {
        {"02/000002", "Аптека «Здоровье»", "12.02.2024", "555 123 456", "ул. Гагарина, 3", "Нино",
         "300", "GEL", "Аптека"},
        {"01/000001", "ООО «Альфа Строй»", "27.09.2023", "551 258 176", "ул. Церетели, 10",
         "Гиорги", "150", "GEL", "Офис"},
        {"03/000002", "Магазин «Нико»", "01.03.2024", "599 000 111", "ул. Цхалтубо, 9", "Нино",
         "450", "USD", "Магазин"},
        {"09/000001", "Фитнес «Олимп»", "05.03.2024", "577 222 333", "пр. Казбеги, 15", "Гиорги",
         "900", "GEL", "Спортзал"},
        {"", "Гостиница «Колхида»", "19.07.2023", "538 761 259", "ул. Пекина, 72", "", "150", "GEL",
         "Гостиница"},
        {"09/000001", "Фитнес «Олимп» (повтор)", "06.03.2024", "", "пр. Казбеги, 15", "", "900",
         "GEL", "Спортзал"},
    };
    for (const QStringList& row : rows) {
        std::vector<CellValue> cells;
        for (const QString& text : row)
            cells.push_back(text.isEmpty() ? CellValue() : CellValue::from_text(text));
        writer.write_row(cells);
    }
    writer.commit();
    return path;
}

void save(QWidget* widget, const QString& path) {
    if (!widget->grab().save(path))
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

void settle() {
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

// Opens the menu behind `button` and chooses its entry `text`.
void choose(QPushButton* button, const QString& text) {
    button->click();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<ModernMenu*>(widget);
        if (!menu || !menu->isVisible())
            continue;
        for (QAction* action : menu->actions())
            if (action->text() == text)
                action->trigger();
        menu->hide();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: page_screenshots <output folder> [look]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString look = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("kestro");
    const QString suffix = look == QLatin1String("kestro") ? QString() : "-" + look;
    QDir().mkpath(out);

    QTemporaryDir data;
    storage::set_data_dir(data.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, data.path());
    write(storage::file_path(storage::CLIENTS_FILE), CLIENTS);
    write(storage::file_path(storage::CITIES_FILE), CITIES);

    resources_rc::register_resources();
    qt_app::KestroApplication app(argc, argv);
    // As the program sets its application up: its style and the fonts it
    // carries (₾ among their signs).
    qt_app::set_up_application(app);
    settings::set_theme(look);
    MainWindow window;
    const FormObjects form = form_objects::find(window);
    theme::apply_theme(app);
    window.resize(1200, 640);
    window.show();
    settle();

    // The clients page.
    form.btn_clients->click();
    settle();
    save(&window, QDir(out).filePath("clients" + suffix + ".png"));

    // A branch chosen in the filter and the largest amounts first.
    choose(form.btn_filter, QStringLiteral("Тбилиси"));
    choose(form.btn_sort, QStringLiteral("Сумма (от большей к меньшей)"));
    settle();
    save(&window, QDir(out).filePath("clients-filter-sort" + suffix + ".png"));
    choose(form.btn_filter, QStringLiteral("Все"));
    choose(form.btn_sort, QStringLiteral("Сброс"));
    settle();

    // A search that finds nothing says so in the table area.
    form.search_input->setText(QStringLiteral("Петренко"));
    settle();
    save(&window, QDir(out).filePath("clients-nothing-found" + suffix + ".png"));
    form.search_input->clear();
    settle();

    // The client form at the smallest window, then its date field's calendar.
    window.resize(1000, 600);
    form.btn_add->click();
    settle();
    save(&window, QDir(out).filePath("client-form-smallest" + suffix + ".png"));
    // A press on the field's arrow opens it.
    const QPointF arrow(form.input_date->width() - 12, form.input_date->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, arrow, form.input_date->mapToGlobal(arrow),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.input_date, &press);
    settle();
    if (QWidget* calendar = form.input_date->calendarWidget(); calendar->isVisible()) {
        save(calendar->window(), QDir(out).filePath("calendar" + suffix + ".png"));
        calendar->window()->hide();
    }
    window.client_form().cancel_client_form();
    window.resize(1200, 640);
    settle();

    // A client whose services are in dollars and in euros, with its card,
    // in a window wide enough for the whole table beside the card.
    window.resize(1560, 640);
    window.info_panel().on_row_selected(form.table_clients->model()->index(1, 0));
    settle();
    save(&window, QDir(out).filePath("clients-mixed-currency" + suffix + ".png"));
    window.info_panel().clear_selection();
    window.resize(1200, 640);
    settle();

    // The branches page with the first branch's card.
    form.btn_branch->click();
    window.info_panel().on_row_selected(form.table_branch->model()->index(0, 0));
    settle();
    save(&window, QDir(out).filePath("branches" + suffix + ".png"));

    // A branch's card beside the table at the smallest window, then the
    // branch open in its form through the card's edit button (its code fixed).
    window.resize(1000, 600);
    settle();
    save(&window, QDir(out).filePath("branch-card" + suffix + ".png"));
    form.btn_edit->click();
    settle();
    save(&window, QDir(out).filePath("branch-edit" + suffix + ".png"));
    window.client_form().cancel_client_form();
    window.resize(1200, 640);
    settle();

    // The finance page over the whole register, and at the smallest window
    // with chosen dates; its report and a client's card as PDF files.
    form.btn_finance->click();
    settle();
    save(&window, QDir(out).filePath("finance" + suffix + ".png"));
    window.resize(1000, 600);
    form.input_finance_period->setCurrentIndex(static_cast<int>(FinancePage::PeriodChoice::dates));
    form.input_finance_from->setDate(QDate(2023, 1, 1));
    form.input_finance_to->setDate(QDate(2024, 12, 31));
    settle();
    save(&window, QDir(out).filePath("finance-smallest" + suffix + ".png"));
    window.finance_page().write_pdf(QDir(out).filePath("finance-report" + suffix + ".pdf"));
    form.input_finance_period->setCurrentIndex(static_cast<int>(FinancePage::PeriodChoice::all));
    window.resize(1200, 640);
    settle();
    pdf_report::write(
        QDir(out).filePath("client-card.pdf"),
        clients_pdf::card_document(client_card::stored_card_texts(client_card::RowCells{
                                       QString(), QStringLiteral("02/000001"), {}, {}, {}, {}, {}}),
                                   QDateTime::currentDateTime()));

    // The settings panel over the clients page.
    form.btn_clients->click();
    form.btn_settings->click();
    settle();
    save(&window, QDir(out).filePath("settings" + suffix + ".png"));

    // The storage page of the settings panel, with a server filled in.
    if (auto* storage = window.findChild<QPushButton*>(QStringLiteral("btn_storage"))) {
        storage->click();
        if (auto* page = window.findChild<StorageSettings*>()) {
            page->server_choice()->setChecked(true);
            page->host_field()->setText(QStringLiteral("db.kestro.ge"));
            page->port_field()->setText(QStringLiteral("5432"));
            page->database_field()->setText(QStringLiteral("kestro"));
            page->user_field()->setText(QStringLiteral("tbilisi"));
            page->tls_field()->setCurrentIndex(page->tls_field()->count() - 1);
        }
        settle();
        save(&window, QDir(out).filePath("storage-settings" + suffix + ".png"));
        form.btn_settings_back->click();
    }

    // The backup page of the settings panel at the smallest window, with
    // the menu that leads to it.
    if (auto* backup = window.findChild<QPushButton*>(QStringLiteral("btn_backup"))) {
        window.resize(1000, 600);
        settle();
        save(&window, QDir(out).filePath("settings-small" + suffix + ".png"));
        backup->click();
        settle();
        save(&window, QDir(out).filePath("backup-settings" + suffix + ".png"));
        form.btn_settings_back->click();
        window.resize(1200, 640);
        settle();
    }

    // The archive page with a client taken out of work, and the deleted list
    // at the smallest window; both come back afterwards.
    archive_service::archive_client(QStringLiteral("02/000001"));
    archive_service::archive_client(QStringLiteral("01/000003"));
    client_service::delete_client(QStringLiteral("03/000001"));
    window.settings_panel().close_settings();
    form.btn_archive->click();
    settle();
    save(&window, QDir(out).filePath("archive" + suffix + ".png"));
    window.resize(1000, 600);
    if (auto* deleted = window.findChild<QPushButton*>(QStringLiteral("btn_archive_deleted")))
        deleted->click();
    settle();
    save(&window, QDir(out).filePath("archive-deleted-smallest" + suffix + ".png"));
    for (const archive_service::State state :
         {archive_service::State::archived, archive_service::State::deleted})
        for (const archive_service::Entry& entry : archive_service::entries(state))
            archive_service::restore(entry.id);
    form.btn_clients->click();
    window.resize(1200, 640);
    settle();

    // The import preview, taken while it is on screen and then closed.
    const QString book = sample_workbook(data.path());
    dialogs::answer_open_path([book](const QString&) { return QString(book); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        poll.stop();
        // Updates chosen: the rows show every outcome.
        if (auto* update = preview->findChild<QCheckBox*>("preview_update_existing"))
            update->setChecked(true);
        preview->resize(1100, 640);
        settle();
        save(preview, QDir(out).filePath("import-preview" + suffix + ".png"));
        preview->reject();
    });
    poll.start(50);
    window.exchange().import_data();
    return 0;
}
