// The window shell: the designer form and its objects, the construction
// order, the wiring between the rooms, geometry and the background layers.

#include "ui/qt/windows/main_window.h"
#include "ui/qt/utils/background_write.h"

#include "core/config/app_config.h"
#include "core/config/settings.h"
#include "core/config/version.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/lock_wait.h"
#include "ui/qt/utils/picture_loader.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/windows/archive/archive_page.h"
#include "ui/qt/windows/branches/branches_page.h"
#include "ui/qt/windows/clients/clients_page.h"
#include "ui/qt/windows/clients/clients_pdf.h"
#include "ui/qt/windows/components/active_table.h"
#include "ui/qt/windows/components/outside_changes.h"
#include "ui/qt/windows/components/sidebar.h"
#include "ui/qt/windows/components/table.h"
#include "ui/qt/windows/components/table_keys.h"
#include "ui/qt/windows/components/text_table_model.h"
#include "ui/qt/windows/finance/finance_page.h"
#include "ui/qt/windows/forms/branch_form.h"
#include "ui/qt/windows/forms/client_form.h"
#include "ui/qt/windows/forms/form_session.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/pointer/hover_icons.h"
#include "ui/qt/windows/pointer/modal_guard.h"
#include "ui/qt/windows/settings/exchange.h"
#include "ui/qt/windows/settings/settings_panel.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

namespace {

// Division rounding towards minus infinity, as the placement formulas expect.
int floor_div(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

bool branded_look() {
    return settings::get_theme() == QLatin1String("kestro");
}

QString background_path() {
    return resources::asset_path(QStringLiteral("backgrounds/main_bg.png"));
}

} // namespace

MainWindow::MainWindow(const FormEdit& edit_form, QWidget* parent) : QMainWindow(parent) {
    // The register's file is written while the window keeps painting.
    background_write::install();
    // The form, the title, its objects and the background.
    load_ui(edit_form);
    setWindowIcon(resources::get_icon(QStringLiteral("app.ico")));
    setWindowTitle(QString::fromUtf8(app_config::APP_NAME) + QStringLiteral(" • v") +
                   version::get_version());
    ui = form_objects::bind(*centralWidget());
    if (QLayout* layout = ui.page_menu->layout())
        layout->setContentsMargins(0, 0, 0, 0);
    ui.notification_widget->hide();
    ui.stackedWidget_main->setCurrentWidget(ui.page_menu);
    ui.btn_add->setText(QStringLiteral("Добавить"));
    ui.btn_add->setIcon(resources::get_icon(QStringLiteral("add.svg")));
    ui.btn_add->setIconSize(QSize(18, 18));

    // The rooms, each setting up its own widgets. The palette of the stored
    // look is read once here and handed on at every change of look.
    palette = &theme::current_palette();
    Pages& pages = *this;
    active_table_room = std::make_unique<ActiveTable>(*this, ui);
    sidebar_room = std::make_unique<Sidebar>(ui, *settings, *palette, pages, *active_table_room);
    clients_room = std::make_unique<ClientsPage>(*this, ui, *settings, pages, *active_table_room);
    info_room =
        std::make_unique<InfoPanel>(*this, ui, form_page, pages, *active_table_room, *clients_room);
    branches_room =
        std::make_unique<BranchesPage>(*this, ui, *info_room, pages, *active_table_room);
    client_form_room =
        std::make_unique<ClientForm>(*this, ui, *settings, *palette, form_page, *info_room, pages);
    branch_form_room =
        std::make_unique<BranchForm>(*this, ui, *palette, form_page, *info_room, *client_form_room,
                                     *branches_room, pages, *active_table_room);
    form_session_room =
        std::make_unique<FormSession>(*this, ui, form_page, *info_room, *client_form_room,
                                      *branch_form_room, *branches_room, pages);
    exchange_room = std::make_unique<Exchange>(*this, *clients_room);
    settings_room =
        std::make_unique<SettingsPanel>(*this, ui, pages, *sidebar_room, *info_room,
                                        *active_table_room, *clients_room, *branches_room);
    outside_changes_room = std::make_unique<OutsideChanges>(
        *this, ui, form_page, pages, *clients_room, *branches_room, *info_room);
    finance_room = std::make_unique<FinancePage>(*this, ui, pages, *palette);
    outside_changes_room->follow(PageMode::finance, [this] {
        if (!finance_room->shows_current_register())
            finance_room->render();
    });
    archive_room = std::make_unique<ArchivePage>(*this, ui);
    outside_changes_room->follow(PageMode::archive, [this] {
        if (!archive_room->shows_current_archive())
            archive_room->render();
    });
    set_up_tables();
    wire_rooms();

    // The application's pointer events: the hover icons, and before them
    // (installed last, so it runs first) the modal guard.
    hover_icons = std::make_unique<HoverIcons>(ui, *sidebar_room, *clients_room, *info_room);
    modal_guard = std::make_unique<ModalGuard>(*this, ui, form_page);
    qApp->installEventFilter(hover_icons.get());
    qApp->installEventFilter(modal_guard.get());
    // Other programs' changes, also looked for at the user's next action.
    qApp->installEventFilter(outside_changes_room.get());
    // The keyboard over the tables.
    TableKeys::Actions keys;
    keys.open_edit = [this] {
        form_session_room->on_edit_button();
    };
    keys.delete_row = [this](QTableView* table, int row) {
        if (table == ui.table_clients) {
            if (const std::optional<QString> number = clients_room->number_at(row))
                info_room->delete_client(*number);
        } else if (table == ui.table_branch) {
            if (const std::optional<QString> code = branches_room->code_at(row))
                branches_room->delete_branch(*code);
        }
    };
    table_keys = std::make_unique<TableKeys>(*this, ui, form_page, *info_room, *active_table_room,
                                             std::move(keys));
    // The window keeps painting while a save waits for the data folder's lock.
    lock_wait::install();

    // The home page, with the keyboard focus on the window.
    form_page.set_mode(FormMode::view);
    show_home();
    ui.btn_home->setChecked(true);
    sidebar_room->refresh_sidebar_icons();
    setFocus();
    ui.search_input->clearFocus();
    // Last, so that the picture's decoding has had the set-up's time.
    update_theme_background();
}

MainWindow::~MainWindow() {
    background_write::uninstall();
    // The filters and the rooms go first (members, in reverse order). The
    // children still send signals while QWidget takes them down (a header
    // resizing its sections, a field losing the focus); by then this is no
    // longer a MainWindow, so none of its handlers may run.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void MainWindow::load_ui(const FormEdit& edit_form) {
    // The form is compiled in (uic); its objects are looked up by name and
    // checked against the table of form_objects.
    auto* form = new QWidget(this);
    Ui::MainWindowForm().setupUi(form);
    // Set here because uic cannot set it from the form's table attributes.
    for (QTableView* form_table : form->findChildren<QTableView*>())
        form_table->horizontalHeader()->setSortIndicatorShown(true);
    if (edit_form)
        edit_form(form);

    settings = new QSettings(QStringLiteral("Kestro"), QStringLiteral("MainWindow"), this);
    setCentralWidget(form);

    // From the bottom up: the picture, the tint over it, the form's own widgets.
    bg_label = new QLabel(form);
    bg_label->setObjectName(QStringLiteral("bg_label"));
    if (branded_look())
        background_picture = std::make_unique<PictureLoader>(background_path());
    bg_label->setScaledContents(true);
    bg_label->setGeometry(form->rect());
    bg_label->lower();
    bg_overlay = new QLabel(form);
    bg_overlay->setObjectName(QStringLiteral("bg_overlay"));
    bg_overlay->setStyleSheet(QStringLiteral("background: rgba(80, 120, 255, 0.035);"));
    bg_overlay->setGeometry(form->rect());
    bg_overlay->lower();
    bg_label->lower();

    setMinimumSize(1000, 600);

    const QByteArray geometry = settings->value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty()) {
        restoreGeometry(geometry);
    } else {
        resize(1200, 600);
        const QSize area = screen()->availableGeometry().size();
        move(floor_div(area.width() - width(), 2), floor_div(area.height() - height(), 2));
    }
}

// The three tables share the card painter and the hover band. The clients
// and branches pages gave their tables their models; the staff table, never
// filled, has an empty one.
void MainWindow::set_up_tables() {
    ui.table_staff->setModel(new TextTableModel(ui.table_staff));
    for (QTableView* t : {ui.table_clients, ui.table_branch, ui.table_staff}) {
        table::setup_table(t, *palette);
        table::setup_table_ui(t);
        t->setShowGrid(false);
        t->setFrameShape(QFrame::NoFrame);
        t->setFocusPolicy(Qt::NoFocus);
    }
}

// The connections between the rooms, and of the buttons that lead from one
// room to another. A room connects its own widgets itself.
void MainWindow::wire_rooms() {
    for (QTableView* t : {ui.table_clients, ui.table_branch, ui.table_staff})
        connect(t, &QTableView::clicked, this,
                [this](const QModelIndex& index) { info_room->on_row_selected(index); });
    connect(info_room.get(), &InfoPanel::branch_row_selected, this,
            [this](int row) { branches_room->show_branch_info(row); });
    connect(info_room.get(), &InfoPanel::branch_menu_requested, this, [this](const QPoint& at) {
        if (const std::optional<QString> code = branches_room->get_selected_branch_code())
            branches_room->show_branch_menu(*code, at);
    });

    // The page buttons, then the icon refresh after each of them.
    connect(ui.btn_home, &QPushButton::clicked, this, [this] { show_home(); });
    connect(ui.btn_clients, &QPushButton::clicked, this, [this] { show_clients(); });
    connect(ui.btn_staff, &QPushButton::clicked, this, [this] { show_staff(); });
    connect(ui.btn_finance, &QPushButton::clicked, this, [this] { show_finance(); });
    connect(ui.btn_archive, &QPushButton::clicked, this, [this] { show_archive(); });
    connect(ui.btn_branch, &QPushButton::clicked, this, [this] { show_branch(); });
    for (QPushButton* btn :
         {ui.btn_home, ui.btn_clients, ui.btn_staff, ui.btn_branch, ui.btn_finance, ui.btn_archive})
        connect(btn, &QPushButton::clicked, this,
                [this] { sidebar_room->refresh_sidebar_icons(); });

    connect(ui.btn_add, &QPushButton::clicked, this, [this] { show_add(); });
    // Ctrl+N adds what the page lists: a client, or a branch.
    auto* add_shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+N")), this);
    connect(add_shortcut, &QShortcut::activated, this, [this] {
        if (!form_page.is_form_mode() && (mode == PageMode::clients || mode == PageMode::branches))
            show_add();
    });
    connect(ui.btn_save, &QPushButton::clicked, this, [this] { handle_save(); });
    connect(ui.btn_cancel, &QPushButton::clicked, this,
            [this] { client_form_room->cancel_client_form(); });
    connect(ui.btn_import, &QPushButton::clicked, this, [this] { exchange_room->import_data(); });
    connect(ui.btn_export, &QPushButton::clicked, this, [this] { exchange_room->export_data(); });
    connect(settings_room.get(), &SettingsPanel::theme_changed, this, [this] { apply_palette(); });
    connect(ui.btn_pdf, &QPushButton::clicked, this, [this] {
        if (mode == PageMode::finance)
            finance_room->save_pdf();
        else if (mode == PageMode::clients)
            clients_pdf::save_list(this, *clients_room);
    });
    connect(info_room.get(), &InfoPanel::card_pdf_requested, this,
            [this](const client_card::Texts& card) { clients_pdf::save_card(this, card); });
    connect(ui.search_input, &QLineEdit::textChanged, this,
            [this](const QString& text) { finance_room->apply_search(text); });
    connect(ui.search_input, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (mode == PageMode::archive)
            archive_room->apply_search(text);
    });
    connect(active_table_room.get(), &ActiveTable::scrolled_to_top, this, [this] {
        ui.search_input->clearFocus();
        setFocus();
    });
}

void MainWindow::handle_save() {
    if (form_page.branch_form_open())
        branch_form_room->save_branch();
    else
        client_form_room->save_client();
}

void MainWindow::apply_palette() {
    palette = &theme::current_palette();
    sidebar_room->set_palette(*palette);
    sidebar_room->refresh_sidebar_icons();
    clients_room->restyle_view_buttons();
    update_theme_background();
    for (QTableView* t : {ui.table_clients, ui.table_branch, ui.table_staff})
        table::update_table_hover(t, *palette);
    QTimer::singleShot(0, this, [this] { active_table_room->refresh_selected_hover(); });
    client_form_room->set_palette(*palette);
    branch_form_room->set_palette(*palette);
    finance_room->set_palette(*palette);

    // Icons drawn in the look's own colour are fetched again in the new one.
    ui.btn_add->setIcon(resources::get_icon(QStringLiteral("add.svg")));
    active_table_room->scroll_button()->setIcon(
        resources::get_icon(QStringLiteral("chevron-up.svg")));
}

void MainWindow::update_theme_background() {
    const bool branded = branded_look();
    if (branded && bg_label->pixmap().isNull()) {
        const QImage picture =
            background_picture ? background_picture->take() : QImage(background_path());
        background_picture.reset();
        bg_label->setPixmap(QPixmap::fromImage(picture));
    }
    bg_label->setVisible(branded);
    bg_overlay->setVisible(branded);
}

void MainWindow::fit_background_layers() {
    if (QWidget* form = centralWidget()) {
        bg_label->setGeometry(form->rect());
        bg_overlay->setGeometry(form->rect());
    }
}

void MainWindow::refresh_data() {
    clients_room->load_data();
    // The selected row's card shows what the row holds now.
    info_room->reselect_row();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    settings->setValue(QStringLiteral("geometry"), saveGeometry());
    settings->setValue(QStringLiteral("maximized"), isMaximized());
    settings->sync();
    QMainWindow::closeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (bg_label)
        fit_background_layers();
    if (active_table_room)
        active_table_room->update_scroll_button_position();
    QTimer::singleShot(0, this, [this] {
        if (active_table_room)
            active_table_room->refresh_selected_hover();
    });
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    QWidget* under = QApplication::widgetAt(event->globalPosition().toPoint());
    if (under != ui.search_input) {
        ui.search_input->clearFocus();
        setFocus();
    }
    if (ui.info_panel->isVisible() && !form_page.is_form_mode()) {
        const auto inside = [under](QWidget* area) {
            return area && under && (under == area || area->isAncestorOf(under));
        };
        if (!inside(active_table_room->table()) && !inside(ui.info_panel))
            info_room->clear_selection();
    }
    QMainWindow::mousePressEvent(event);
}
