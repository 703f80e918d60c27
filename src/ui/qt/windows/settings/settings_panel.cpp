/*
 * Runs the settings panel: its menu, its inner pages, and the window's change into and out of
 * settings mode. Opening stores the current page mode in `previous`, and closing returns to it,
 * with home as the substitute. Inside the panel stackedWidget_3 holds the menu and the pages
 * reached from it; the back button returns to the menu first and closes the panel from there. The
 * constructor adds the storage and backup pages with their buttons, which show_icons later finds
 * by object name. A theme choice is stored, applied to the application and followed by redrawn
 * icons and the theme_changed signal.
 */
#include "ui/qt/windows/settings/settings_panel.h"

#include "core/config/settings.h"
#include "core/config/version.h"
#include "core/errors.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/notification.h"
#include "ui/qt/utils/resources.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/branches/branches_page.h"
#include "ui/qt/windows/clients/clients_page.h"
#include "ui/qt/windows/components/active_table.h"
#include "ui/qt/windows/components/sidebar.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/pages.h"
#include "ui/qt/windows/settings/backup_settings.h"
#include "ui/qt/windows/settings/storage_settings.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

namespace {

const QString SETTINGS_TITLE = QStringLiteral("Настройки");

// Turns a stored theme key into the form used by the theme menu: "dark" becomes "Dark", "kestro"
// becomes "Kestro".
QString capitalized(const QString& text) {
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1).toLower();
}

// A popup of the settings page: rounded corners over a see-through backdrop.
ModernMenu* settings_menu(QWidget& window) {
    // The menu deletes itself when it hides. deleteLater waits for the event loop, so a triggered
    // signal that follows the hiding still finds the menu and its action alive.
    auto* menu = new ModernMenu(&window);
    menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    // A menu is made for one opening only.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    return menu;
}

} // namespace

SettingsPanel::SettingsPanel(QWidget& window, const FormObjects& form, Pages& pages,
                             Sidebar& sidebar, InfoPanel& info_panel, ActiveTable& active_table,
                             ClientsPage& clients_page, BranchesPage& branches_page)
    : window(window), form(form), pages(pages), sidebar(sidebar), info_panel(info_panel),
      active_table(active_table), clients_page(clients_page), branches_page(branches_page) {
    const QCursor hand(Qt::PointingHandCursor);
    // The back button: "Назад" from the columns page, "Выход" from the menu.
    form.btn_settings_back->setText(QString());
    form.btn_settings_back->setFixedSize(36, 36);
    form.btn_settings_back->setIconSize(QSize(24, 24));
    form.btn_settings_back->setCursor(hand);
    // Unlike the other form widgets used here, this label may be absent.
    if (form.label_version)
        form.label_version->setText(QStringLiteral("Версия ") + version::get_version());

    // The menu's entries.
    form.btn_import->setText(QStringLiteral("  Импорт"));
    form.btn_export->setText(QStringLiteral("  Экспорт"));
    form.btn_import->setIconSize(QSize(18, 18));
    form.btn_export->setIconSize(QSize(18, 18));
    form.btn_tables->setIconSize(QSize(18, 18));
    form.btn_tables->setText(QStringLiteral("  Таблицы"));
    form.btn_reset->setText(QStringLiteral("  Сбросить"));
    form.btn_reset->setIconSize(QSize(18, 18));
    // btn_storage and btn_backup do not exist yet, so this call skips them.
    show_icons();
    form.btn_reset->setCursor(hand);
    form.label_language_title->setText(QStringLiteral("Язык"));
    form.label_language_value->setText(QStringLiteral("Русский"));
    form.label_theme_title->setText(QStringLiteral("Тема"));
    form.label_theme_value->setText(capitalized(settings::get_theme()));
    for (QPushButton* btn : {form.btn_tables, form.btn_import, form.btn_export, form.btn_reset}) {
        btn->setMinimumHeight(44);
        btn->setCursor(hand);
    }
    for (QWidget* item : {form.settings_language_item, form.settings_theme_item}) {
        item->setCursor(hand);
        // These rows have no clicked signal connected here; eventFilter turns a mouse press on
        // them into opening a menu.
        item->installEventFilter(this);
    }

    // The storage page: an entry of the menu below the export, and a page of
    // the panel's own.
    auto* storage_page = new StorageSettings(form.stackedWidget_3);
    // Adds the page to the stack without switching to it; the button's handler below does that.
    form.stackedWidget_3->addWidget(storage_page);
    auto* btn_storage =
        new QPushButton(QStringLiteral("  Хранилище"), form.btn_export->parentWidget());
    btn_storage->setObjectName(QStringLiteral("btn_storage"));
    btn_storage->setIcon(
        resources::get_icon(QStringLiteral("table.svg"), theme::muted_icon_color()));
    btn_storage->setIconSize(QSize(18, 18));
    btn_storage->setMinimumHeight(44);
    btn_storage->setCursor(hand);
    // If the parent's layout is not a box layout, the button remains a child of the parent but
    // takes no place in the menu.
    if (auto* menu_layout = qobject_cast<QBoxLayout*>(form.btn_export->parentWidget()->layout()))
        menu_layout->insertWidget(menu_layout->indexOf(form.btn_export) + 1, btn_storage);
    // In this constructor a bare `form` means the parameter, which the lambda does not capture,
    // hence this->form. The page is loaded before it is shown, so it never opens with outdated
    // values.
    connect(btn_storage, &QPushButton::clicked, this, [this, storage_page] {
        storage_page->load();
        this->form.stackedWidget_3->setCurrentWidget(storage_page);
        this->form.label_settings->setText(QStringLiteral("Хранилище"));
    });
    // After a change of the storage the pages still show the former data until they are refreshed.
    connect(storage_page, &StorageSettings::home_changed, this,
            [this] { this->pages.refresh_data(); });

    // The backup page: an entry above the storage's (where its icon stands
    // out enough from the branded background), and a page of its own.
    auto* backup_page = new BackupSettings(form.stackedWidget_3);
    form.stackedWidget_3->addWidget(backup_page);
    auto* btn_backup =
        new QPushButton(QStringLiteral("  Резервные копии"), form.btn_export->parentWidget());
    btn_backup->setObjectName(QStringLiteral("btn_backup"));
    btn_backup->setIconSize(QSize(18, 18));
    btn_backup->setMinimumHeight(44);
    btn_backup->setCursor(hand);
    // Inserting at the storage button's index pushes that button down. With the export at index 2,
    // storage went to 3; the backup now takes 3 and storage moves to 4.
    if (auto* menu_layout = qobject_cast<QBoxLayout*>(form.btn_export->parentWidget()->layout()))
        menu_layout->insertWidget(menu_layout->indexOf(btn_storage), btn_backup);
    connect(btn_backup, &QPushButton::clicked, this, [this, backup_page] {
        backup_page->load();
        this->form.stackedWidget_3->setCurrentWidget(backup_page);
        this->form.label_settings->setText(QStringLiteral("Резервные копии"));
    });
    // A restore replaces the data beneath the pages, so they have to read it again.
    connect(backup_page, &BackupSettings::restored, this, [this] { this->pages.refresh_data(); });
    // Called again now that both added buttons can be found; btn_backup gets its first icon here.
    show_icons();

    // btn_import and btn_export are styled above, but their clicks are not connected in this
    // class.
    connect(form.btn_settings, &QPushButton::clicked, this, [this] { show_settings(); });
    connect(form.btn_tables, &QPushButton::clicked, this, [this] { open_table_settings(); });
    connect(form.btn_reset, &QPushButton::clicked, this, [this] { reset_settings(); });
    connect(form.btn_settings_back, &QPushButton::clicked, this,
            [this] { handle_settings_back(); });
}

// Receives events of the two rows it was installed on. Returning true consumes the press, false
// lets the row handle the event as usual; which mouse button was pressed makes no difference.
bool SettingsPanel::eventFilter(QObject* obj, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    if (obj == form.settings_theme_item) {
        open_theme_menu();
        return true;
    }
    if (obj == form.settings_language_item) {
        open_language_menu();
        return true;
    }
    return false;
}

// Works as a toggle: with the panel visible the same button closes it and brings back the earlier
// page mode.
void SettingsPanel::show_settings() {
    if (form.settings_panel->isVisible()) {
        form.settings_panel->hide();
        sidebar.restore_after_settings();
        sidebar.set_header(QStringLiteral("Kestro"), QStringLiteral("icon.png"));
        pages.set_page_mode(previous.value_or(PageMode::home));
        return;
    }
    // Must be read before set_page_mode below, which would leave nothing but the settings mode to
    // return to.
    previous = pages.page_mode();
    sidebar.hide_for_settings();
    info_panel.clear_selection();
    // The panel opens on its menu, even if it was last closed on an inner page.
    form.stackedWidget_3->setCurrentWidget(form.page_menu_2);
    form.label_settings->setText(SETTINGS_TITLE);
    form.settings_panel->show();
    pages.set_page_mode(PageMode::settings);
    sidebar.set_header(SETTINGS_TITLE, QStringLiteral("settings.svg"));
}

// Goes back one level at a time: from an inner page to the menu, from the menu out of the
// settings.
void SettingsPanel::handle_settings_back() {
    if (form.stackedWidget_3->currentWidget() != form.page_menu_2) {
        form.stackedWidget_3->setCurrentWidget(form.page_menu_2);
        form.label_settings->setText(SETTINGS_TITLE);
        return;
    }
    close_settings();
}

void SettingsPanel::close_settings() {
    form.settings_panel->hide();
    // Delayed until the event loop runs again, so the position is computed after the hidden panel
    // has given up its space. With `this` as context the call is dropped if the object is gone by
    // then.
    QTimer::singleShot(0, this, [this] { active_table.update_scroll_button_position(); });

    sidebar.restore_after_settings();
    sidebar.refresh_sidebar_icons();

    // Comes before the page_mode() test below, which would otherwise still see the mode used while
    // the settings were open.
    pages.set_page_mode(previous.value_or(PageMode::home));
    sidebar.set_brand_header();
    pages.update_top_bar();
    // The branches page draws itself with its own method; the other modes go through render_table.
    if (pages.page_mode() == PageMode::branches)
        branches_page.render_branch_page();
    else
        pages.render_table();

    // Hiding the panel can pass the keyboard focus on to the search field; the window takes it
    // instead.
    form.search_input->clearFocus();
    window.setFocus();
}

void SettingsPanel::open_table_settings() {
    // The clients table beside the panel shows each box's effect at once.
    pages.set_page_mode(PageMode::clients);
    pages.render_table();
    form.stackedWidget_3->setCurrentWidget(form.page_settings_2);
    form.label_settings->setText(QStringLiteral("Таблицы"));
}

// Resets the visible columns and nothing else: theme and language stay as they are. A box that is
// already checked emits no toggled signal.
void SettingsPanel::reset_settings() {
    for (const auto& [box, key] : clients_page.column_checkboxes())
        box->setChecked(true);
}

void SettingsPanel::open_theme_menu() {
    ModernMenu* menu = settings_menu(window);
    // The first text is what the menu and the label show; the second travels as the action's data
    // and is what gets stored. Choosing "Dark" therefore calls choose_theme("dark", "Dark").
    const std::pair<const char*, const char*> themes[] = {
        {"Kestro", "kestro"}, {"Dark", "dark"}, {"Light", "light"}, {"System", "system"}};
    for (const auto& [text, key] : themes)
        menu->addAction(QString::fromLatin1(text))->setData(QString::fromLatin1(key));
    connect(menu, &QMenu::triggered, this,
            [this](QAction* action) { choose_theme(action->data().toString(), action->text()); });
    // Runs when the menu closes, with or without a choice, so the row does not keep its
    // highlighted look.
    connect(menu, &QMenu::aboutToHide, this,
            [this] { reset_settings_hover(form.settings_theme_item); });
    menu->show_right(form.settings_theme_item);
}

void SettingsPanel::open_language_menu() {
    ModernMenu* menu = settings_menu(window);
    menu->addAction(QStringLiteral("Русский"));
    menu->addAction(QStringLiteral("English"));
    menu->show_right(form.settings_language_item);
    // The choice only names the language: the interface stays Russian.
    connect(menu, &QMenu::triggered, this,
            [this](QAction* action) { form.label_language_value->setText(action->text()); });
    connect(menu, &QMenu::aboutToHide, this,
            [this] { reset_settings_hover(form.settings_language_item); });
}

void SettingsPanel::choose_theme(const QString& key, const QString& text) {
    form.label_theme_value->setText(text);
    try {
        // Stored before it is applied, because apply_theme is given the application but not the
        // key. A failed save ends here with the running theme unchanged.
        settings::set_theme(key);
    } catch (const StorageError& error) {
        notification::show_error(&window, error);
        return;
    }
    theme::apply_theme(*qApp);
    // Icons are made in a fixed colour, so they do not follow the new theme until they are built
    // again.
    show_icons();
    emit theme_changed();
    // The header's icon is renewed only while the settings are open; otherwise this would put
    // their title over another page.
    if (form.settings_panel->isVisible())
        sidebar.set_header(SETTINGS_TITLE, QStringLiteral("settings.svg"));
}

// Asks for the theme's colour on each call, so it has to run again after a theme change and after
// buttons are added.
void SettingsPanel::show_icons() {
    const QString color = theme::muted_icon_color();
    const auto icon = [&color](const char* file) {
        return resources::get_icon(QString::fromLatin1(file), color);
    };
    form.btn_settings_back->setIcon(icon("back.svg"));
    form.btn_import->setIcon(icon("import.svg"));
    form.btn_export->setIcon(icon("export.svg"));
    form.btn_tables->setIcon(icon("table.svg"));
    form.btn_reset->setIcon(icon("reset.svg"));
    // The added buttons are not form fields, so they are looked up by object name; before they
    // exist the result is null and the step is skipped.
    if (auto* storage =
            form.btn_export->parentWidget()->findChild<QPushButton*>(QStringLiteral("btn_storage")))
        storage->setIcon(icon("table.svg"));
    if (auto* backup =
            form.btn_export->parentWidget()->findChild<QPushButton*>(QStringLiteral("btn_backup")))
        backup->setIcon(icon("archive.svg"));
    // A QLabel shows a pixmap and not a QIcon, so the icon is rendered at 18 by 18 first.
    form.label_language_icon->setPixmap(icon("language.svg").pixmap(18, 18));
    form.label_theme_icon->setPixmap(icon("theme.svg").pixmap(18, 18));
}

// Qt does not re-evaluate style sheet rules when a dynamic property changes, so the style is taken
// off and put on again before the repaint.
void SettingsPanel::reset_settings_hover(QWidget* item) {
    item->setProperty("hover", false);
    item->style()->unpolish(item);
    item->style()->polish(item);
    item->update();
}
