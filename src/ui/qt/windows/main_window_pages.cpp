// Page navigation: the section handlers, the top bar, the page header, the
// empty-state page and rendering the current section.

#include "core/storage/register_cache.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/windows/archive/archive_page.h"
#include "ui/qt/windows/branches/branches_page.h"
#include "ui/qt/windows/clients/clients_page.h"
#include "ui/qt/windows/components/active_table.h"
#include "ui/qt/windows/components/sidebar.h"
#include "ui/qt/windows/finance/finance_page.h"
#include "ui/qt/windows/forms/branch_form.h"
#include "ui/qt/windows/forms/client_form.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/main_window.h"
#include "ui/qt/windows/settings/settings_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

namespace {

// The under-construction sections: their title, their page header's title
// and their empty state.
struct Section {
    // The lookup key for section_in_progress, which compares it with the mode asked for.
    PageMode mode;
    const char* title;
    // UTF-8 bytes with an embedded line break; show_in_progress and render_table convert them with
    // QString::fromUtf8 before they reach a label.
    const char* text;
};

const Section SECTIONS_IN_PROGRESS[] = {
    {PageMode::staff, "Сотрудники",
     "Здесь позже можно будет добавлять сотрудников,\nназначать роли и привязывать их к филиалам."},
    {PageMode::finance, "Финансы",
     "Здесь позже появятся доходы, расходы,\nотчёты и финансовая статистика."},
};

// Looks a section up by a linear scan and returns a reference into the static array, so the result
// stays valid while the program runs and callers need no null check.
const Section& section_in_progress(PageMode mode) {
    for (const Section& section : SECTIONS_IN_PROGRESS)
        if (section.mode == mode)
            return section;
    // A mode without a row gets the first row, the staff texts. Home has no row, so a caller that
    // can be on the home page must pick its title itself, as show_add does.
    return SECTIONS_IN_PROGRESS[0];
}

const QString IN_PROGRESS_TITLE = QStringLiteral("Раздел находится в разработке");

} // namespace

// Hands over to the section's own handler. The handlers set `mode` themselves, so the settings
// case leaves both the mode and the page untouched.
void MainWindow::show_page(PageMode page) {
    switch (page) {
    case PageMode::home:
        show_home();
        break;
    case PageMode::clients:
        show_clients();
        break;
    case PageMode::branches:
        show_branch();
        break;
    case PageMode::staff:
        show_staff();
        break;
    case PageMode::finance:
        show_finance();
        break;
    case PageMode::archive:
        show_archive();
        break;
    case PageMode::settings:
        break; // the settings panel opens over a section, see SettingsPanel
    }
}

void MainWindow::clear_search_text() {
    clients_room->clear_search();
}

void MainWindow::show_home() {
    sidebar_room->set_brand_header();
    sidebar_room->keep_collapse_from_settings();
    info_room->clear_selection();
    // The mode has to change before update_top_bar below, which takes no argument and decides
    // everything from this field.
    mode = PageMode::home;
    clear_search_text();
    show_empty_state(QStringLiteral("Добро пожаловать в Kestro"),
                     QStringLiteral("Управляйте клиентами, филиалами и сотрудниками\n"
                                    "в одном приложении."));
    update_top_bar();
    update_page_header(QStringLiteral("Главная"), QStringLiteral("Обзор системы"));
}

// Resets the selection and the search, then lets render_table draw. render_table branches on
// `mode`, so the mode must already be clients by then or another section would be drawn.
void MainWindow::show_clients() {
    info_room->clear_selection();
    mode = PageMode::clients;
    update_top_bar();
    clients_room->clear_search();
    // The listing counts its rows in the page header.
    render_table();
    // Takes the keyboard focus out of the search box, so that typing after the switch does not
    // land in it.
    ui.search_input->clearFocus();
}

// Tells which section the user is in even while the settings panel covers it. With the mode at
// settings and a previous mode of clients it gives clients; with no panel object or no previous
// mode it gives home.
PageMode MainWindow::section_shown() const {
    if (mode != PageMode::settings)
        return mode;
    const std::optional<PageMode> under =
        settings_room ? settings_room->previous_mode() : std::nullopt;
    return under.value_or(PageMode::home);
}

void MainWindow::show_staff() {
    show_in_progress(PageMode::staff);
}

// Leaves the drawing to finance_room and sets no header or empty state itself. The mode and the
// top bar are switched first, as in the other handlers.
void MainWindow::show_finance() {
    info_room->clear_selection();
    mode = PageMode::finance;
    update_top_bar();
    clear_search_text();
    finance_room->show_page();
    ui.search_input->clearFocus();
}

void MainWindow::show_archive() {
    info_room->clear_selection();
    mode = PageMode::archive;
    update_top_bar();
    clear_search_text();
    // render_table makes this same call for the archive, so entering the section and redrawing it
    // take one path.
    archive_room->show_page();
    ui.search_input->clearFocus();
}

// The three sections that are not built yet show the same kind of page.
void MainWindow::show_in_progress(PageMode section_mode) {
    info_room->clear_selection();
    mode = section_mode;
    update_top_bar();
    clear_search_text();
    // `mode` was set to section_mode above, so this finds the row of the section being entered.
    const Section& section = section_in_progress(mode);
    show_empty_state(IN_PROGRESS_TITLE, QString::fromUtf8(section.text));
    update_page_header(QString::fromUtf8(section.title), QStringLiteral("В разработке"));
}

// Follows the common order of selection, mode, top bar and search before the branches page draws
// itself.
void MainWindow::show_branch() {
    info_room->clear_selection();
    mode = PageMode::branches;
    update_top_bar();
    clear_search_text();
    branches_room->render_branch_page();
}

// Decides what the add button means in the current section. Cases that return are finished; cases
// that break fall through to the notice at the end.
void MainWindow::show_add() {
    switch (mode) {
    case PageMode::clients:
        client_form_room->show_add();
        return;
    case PageMode::branches:
        branch_form_room->open_branch_form();
        return;
    // Nothing can be added here, so the call ends silently, without the notice.
    case PageMode::settings:
    case PageMode::finance:
    case PageMode::archive:
        return;
    case PageMode::home:
    case PageMode::staff:
        break;
    }
    // Home is named by hand because the table has no row for it and the lookup would fall back to
    // the staff title.
    const QString title = mode == PageMode::home
                              ? QStringLiteral("Главная")
                              : QString::fromUtf8(section_in_progress(mode).title);
    // On the staff page the text becomes "Раздел «Сотрудники» пока в разработке".
    notification::show_notification(this,
                                    QStringLiteral("Раздел «%1» пока в разработке").arg(title),
                                    notification::ToastKind::info);
}

// Derives the buttons and the search placeholder from `mode` alone, so it must run after each
// change of the mode and may be repeated freely.
void MainWindow::update_top_bar() {
    const bool clients_page = mode == PageMode::clients;
    // These two follow the clients page without exception, so a call in settings mode hides them,
    // unlike the buttons in the block below.
    ui.btn_filter->setVisible(clients_page);
    ui.btn_sort->setVisible(clients_page);
    // The settings panel opens over a section and keeps its buttons.
    if (mode != PageMode::settings) {
        const bool finance_page = mode == PageMode::finance;
        ui.btn_finance_excel->setVisible(finance_page);
        // The page as PDF: the finance report, or the clients list as shown.
        ui.btn_pdf->setVisible(finance_page || clients_page);
        // Nothing is added on the finance and archive pages.
        ui.btn_add->setVisible(!finance_page && mode != PageMode::archive);
    }

    // Gives the add button its text and icon together with the search placeholder, for the
    // sections that name what they add.
    const auto look = [this](const QString& add_text, const QString& placeholder) {
        ui.btn_add->setText(add_text);
        ui.btn_add->setIcon(resources::get_icon(QStringLiteral("add.svg")));
        ui.search_input->setPlaceholderText(placeholder);
    };
    switch (mode) {
    case PageMode::clients:
        look(QStringLiteral("Добавить"), QStringLiteral("Поиск клиентов..."));
        break;
    case PageMode::branches:
        look(QStringLiteral("Добавить филиал"), QStringLiteral("Поиск филиалов..."));
        break;
    case PageMode::staff:
        look(QStringLiteral("Добавить сотрудника"), QStringLiteral("Поиск сотрудников..."));
        break;
    // The add button stays visible on the home page but loses its text, and its icon is left as it
    // was.
    case PageMode::home:
        ui.btn_add->setText(QString());
        ui.search_input->setPlaceholderText(QString());
        break;
    // The add button is hidden here, so just the placeholder needs a value.
    case PageMode::finance:
        ui.search_input->setPlaceholderText(QStringLiteral("Поиск филиала..."));
        break;
    case PageMode::archive:
        ui.search_input->setPlaceholderText(QStringLiteral("Поиск в архиве..."));
        break;
    case PageMode::settings:
        break; // as they were
    }
}

void MainWindow::update_page_header(const QString& title, const QString& subtitle) {
    // Either label may be null; its half of the header is then skipped and the other is still
    // written.
    if (ui.page_title)
        ui.page_title->setText(title);
    if (ui.page_subtitle)
        ui.page_subtitle->setText(subtitle);
}

// Fills the shared empty page before bringing it to the front, so the texts of the section shown
// before do not appear on it.
void MainWindow::show_empty_state(const QString& title, const QString& text) {
    ui.label_empty_title->setText(title);
    ui.label_empty_text->setText(text);
    ui.stackedWidget_pages->setCurrentWidget(ui.page_empty);
}

// Draws the current section again without changing the mode, and without clearing the selection or
// the search itself. Use the show_ methods to enter a section and this one to refresh it.
void MainWindow::render_table() {
    switch (mode) {
    case PageMode::clients:
        active_table_room->set_active_table(ui.table_clients);
        clients_room->load_data();
        break;
    case PageMode::branches:
        active_table_room->set_active_table(ui.table_branch);
        branches_room->load_branch_data();
        break;
    case PageMode::staff:
        // Puts back the texts as well as the page, because the home page writes its own welcome
        // into the same labels.
        show_empty_state(IN_PROGRESS_TITLE, QString::fromUtf8(section_in_progress(mode).text));
        break;
    case PageMode::home:
        ui.stackedWidget_pages->setCurrentWidget(ui.home_page);
        break;
    case PageMode::finance:
        ui.stackedWidget_pages->setCurrentWidget(ui.page_finance);
        finance_room->render();
        break;
    case PageMode::archive:
        archive_room->show_page();
        break;
    // The section under the panel is left as it was drawn.
    case PageMode::settings:
        break;
    }
}
