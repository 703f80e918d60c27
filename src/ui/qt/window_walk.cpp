/*
 * Drives the main window through a fixed list of steps by clicking its own buttons, and leaves a
 * text note and, on request, pictures of them. start_if_asked() reads the environment and creates
 * a Walk, whose start() clears the notes and queues the first next(). Each next() takes one step,
 * grabs the visible top-level widgets, writes the note and queues the following step by timer, so
 * the event loop runs in between. The order of steps matters: "cancel" leaves the form that "edit"
 * opened, and "closing" hides the list that "phone-codes" left open.
 */
#include "ui/qt/window_walk.h"

#include "core/constants/phones.h"
#include "core/json.h"
#include "core/storage/register_cache.h"
#include "ui/qt/windows/branches/branches_page.h"
#include "ui/qt/windows/clients/clients_page.h"
#include "ui/qt/windows/components/active_table.h"
#include "ui/qt/windows/form_objects.h"
#include "ui/qt/windows/forms/phone_code_box.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace window_walk {

namespace {

struct Step {
    const char* name;
    // Takes the step; returns what the note says besides the step's name.
    std::function<QString()> take;
};

// A value that is not a string, null and numbers included, comes out empty, so callers cannot tell
// a missing member from one of another type.
QString text_of(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The first client of the register that `wanted` picks, by its number.
QString find_client(const std::function<bool(const Json&)>& wanted) {
    // Records that are not objects are passed over. An empty register or no match ends in the
    // throw below, which next() turns into a failure note and exit status 3.
    for (int position = 0; position < register_cache::size(); ++position)
        if (const Json client = register_cache::record(position);
            client.is_object() && wanted(client))
            return text_of(client.value("number", Json()));
    throw std::runtime_error("the register has no such client");
}

// The set holds distinct currencies: services in A, A and B give 2 and pass, two services in A
// give 1 and do not.
bool priced_in_two_currencies(const Json& client) {
    QSet<QString> currencies;
    const Json services = client.value("services", Json::array());
    if (services.is_array())
        for (const Json& service : services)
            if (service.is_object())
                currencies.insert(text_of(service.value("currency", Json())));
    return currencies.size() >= 2;
}

// A phone counts as listed only when its stored code equals flag, space and code exactly, so a
// code stored without its flag is unlisted.
bool has_unlisted_phone_code(const Json& client) {
    QStringList listed;
    for (const phones::Country& country : phones::COUNTRIES)
        listed << QString::fromUtf8(country.flag) + u' ' + QString::fromUtf8(country.code);
    const Json list = client.value("phones", Json::array());
    if (list.is_array())
        for (const Json& phone : list)
            if (phone.is_object() && !listed.contains(text_of(phone.value("code", Json()))))
                return true;
    return false;
}

// Shows the client's row, and its card, as a click on it does.
int click_client(MainWindow& window, const QString& number) {
    // The number comes from the register, but the row from the table, which need not hold every
    // client; the throw covers that case.
    const std::optional<int> row = window.clients_page().row_of_number(number);
    if (!row)
        throw std::runtime_error("the table has no row " + number.toStdString());
    window.active_table().scroll_to_row(*row);
    window.info_panel().show_row(*row);
    return *row;
}

// What a phone-code box shows: its shown text, the width that text needs and
// the width the box's field has beside the icon.
QString box_text_note(const QComboBox* box) {
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.currentText = box->currentText();
    option.currentIcon = box->itemIcon(box->currentIndex());
    option.iconSize = box->iconSize();
    // The style places the edit field within the box, so frame and arrow are already outside this
    // width and only the icon is left to subtract.
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, box);
    // An icon 16 wide takes 20 off: a field of 90 is noted as room=70.
    const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    const QString shown = phone_code_box::shown_text(box->currentText(), box->fontMetrics());
    return QStringLiteral("text=%1 need=%2 room=%3")
        .arg(shown)
        .arg(box->fontMetrics().horizontalAdvance(shown))
        .arg(field.width() - icon);
}

// The window owns the walk as its QObject parent, and the timers that run next() are bound to the
// walk, so destroying the window also drops a pending step.
class Walk : public QObject {
public:
    Walk(MainWindow& window, const QString& notes_file, const QString& pictures_folder,
         int pause_ms)
        : QObject(&window), window(&window), ui(form_objects::find(window)), notes(notes_file),
          pictures(pictures_folder), pause(pause_ms) {
        // The lambdas hold this and run in the order listed. The name goes into the note and also
        // forms the picture's file name, so it has to be unique and fit for a file name.
        steps = {
            {"home",
             [this] {
                 return click(ui.btn_home);
             }},
            {"branches",
             [this] {
                 click(ui.btn_branch);
                 // The constructor's parameter hides the member of the same name and only this is
                 // captured, hence this->window.
                 return QStringLiteral("rows=%1").arg(this->window->branches_page().row_count());
             }},
            {"clients",
             [this] {
                 click(ui.btn_clients);
                 // The fonts the table and its header draw in, as the
                 // platform and the look left them.
                 return QStringLiteral("rows=%1 table-fonts=%2 header-fonts=%3")
                     .arg(this->window->clients_page().row_count())
                     .arg(ui.table_clients->font().families().join(u','),
                          ui.table_clients->horizontalHeader()->font().families().join(u','));
             }},
            {"settings",
             [this] {
                 return click(ui.btn_settings);
             }},
            {"card",
             [this] {
                 return open_card();
             }},
            {"edit",
             [this] {
                 return open_edit_form();
             }},
            {"cancel",
             [this] {
                 return click(ui.btn_cancel);
             }},
            {"phone-codes",
             [this] {
                 return open_phone_codes();
             }},
            {"closing",
             [this] {
                 return close_window();
             }},
        };
    }

    void start() {
        // note() appends, so the file of an earlier run has to go first.
        QFile::remove(notes);
        note(QStringLiteral("start platform=%1").arg(QGuiApplication::platformName()));
        QTimer::singleShot(pause, this, [this] { next(); });
    }

private:
    void next() {
        // window turns null once the main window is destroyed; the walk then ends without a note.
        if (!window || at >= steps.size())
            return;
        // steps does not change after the constructor, so the reference holds while the step runs.
        const Step& step = steps[at++];
        QString said;
        try {
            said = step.take();
            // Everything on screen is laid out and drawn now, as the screen
            // will draw it (the program's text meets its fonts here).
            int others = 0;
            // An open combo box list is a top-level widget of its own, which is why the main
            // window alone would not be enough.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible()) {
                    // The grab is made even without a picture folder; only saving depends on one.
                    const QPixmap drawn = top->grab();
                    // The main window gets no suffix; other visible widgets are numbered from 1
                    // afresh in each step.
                    const QString suffix =
                        top == window ? QString() : QStringLiteral("-%1").arg(++others);
                    if (!pictures.isEmpty())
                        drawn.save(QDir(pictures).filePath(QLatin1String(step.name) + suffix +
                                                           QStringLiteral(".png")));
                }
        } catch (const std::exception& error) {
            note(QStringLiteral("failed %1: %2")
                     .arg(QLatin1String(step.name), QString::fromUtf8(error.what())));
            // Returning without a new timer is what stops the walk here.
            QCoreApplication::exit(3);
            return;
        }
        // Written only after the step and its drawing came through, so the last plain line names
        // the last step completed.
        note(QLatin1String(step.name) + (said.isEmpty() ? QString() : u' ' + said));
        if (at < steps.size())
            QTimer::singleShot(pause, this, [this] { next(); });
    }

    void note(const QString& line) const {
        QFile file(notes);
        // The file is opened and closed for every line, so earlier lines survive if the program
        // dies in a later step.
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write((line + u'\n').toUtf8());
    }

    // The empty result lets a step that is a single click return it directly, which leaves its
    // note with the name alone.
    static QString click(QPushButton* button) {
        if (!button)
            throw std::runtime_error("a button is missing from the window");
        button->click();
        return QString();
    }

    QString open_card() {
        // The settings step may have left its panel open, so its back button is used before the
        // clients page is called up.
        if (ui.settings_panel && ui.settings_panel->isVisible())
            click(ui.btn_settings_back);
        click(ui.btn_clients);
        const QString number = find_client(priced_in_two_currencies);
        const int row = click_client(*window, number);
        // The amount is found by its content, not by column: the last cell of the row holding a
        // spaced middle dot wins, and without one the note has an empty amount.
        QString amount;
        for (int column = 0; column < register_cache::COLUMN_COUNT; ++column)
            if (const QString cell = window->clients_page().cell_text(row, column);
                cell.contains(QStringLiteral(" · ")))
                amount = cell;
        return QStringLiteral("number=%1 amount=%2").arg(number, amount);
    }

    // No page is switched here, so the clients table opened by the card step must still be the
    // active one.
    QString open_edit_form() {
        const QString number = find_client(has_unlisted_phone_code);
        click_client(*window, number);
        click(ui.btn_edit);
        return QStringLiteral("number=%1 ").arg(number) + box_text_note(ui.input_phone_code);
    }

    QString open_phone_codes() {
        click(ui.btn_add);
        QComboBox* box = ui.input_phone_code;
        if (!box)
            throw std::runtime_error("the form has no phone-code box");
        // The list must be open before its window and viewport are measured below.
        box->showPopup();
        QWidget* popup = box->view()->window();
        // Entries are measured in the list's own font, which can differ from the font of the
        // closed box.
        const QFontMetrics metrics = box->view()->fontMetrics();
        int widest = 0;
        for (int i = 0; i < box->count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(
                                          phone_code_box::shown_text(box->itemText(i), metrics)));
        const QScreen* screen = box->screen();
        // A width of -1 marks a popup that is not visible or a box without a screen.
        return QStringLiteral("popup=%1 screen=%2 widest-entry=%3 entry-room=%4 ")
                   .arg(popup->isVisible() ? popup->width() : -1)
                   .arg(screen ? screen->availableGeometry().width() : -1)
                   .arg(widest)
                   .arg(box->view()->viewport()->width()) +
               box_text_note(box);
    }

    QString close_window() {
        // Not tested for null: open_phone_codes() throws when the box is missing, and a failed
        // step ends the walk before this one.
        ui.input_phone_code->hidePopup();
        // After the note: closing ends the event loop.
        QTimer::singleShot(pause, window, [window = window] {
            if (window)
                window->close();
        });
        return QString();
    }

    QPointer<MainWindow> window;
    FormObjects ui;
    QString notes;
    QString pictures;
    int pause;
    std::vector<Step> steps;
    size_t at = 0;
};

} // namespace

bool start_if_asked(MainWindow& window) {
    const QString notes = qEnvironmentVariable(ENVIRONMENT_VARIABLE);
    if (notes.isEmpty())
        return false;
    bool ok = false;
    int pause = qEnvironmentVariableIntValue("KESTRO_WINDOW_WALK_PAUSE", &ok);
    // "250" gives 250 and "0" is accepted; an unset, non-numeric or negative value falls back to
    // 400.
    if (!ok || pause < 0)
        pause = 400;
    const QString pictures = qEnvironmentVariable("KESTRO_WINDOW_WALK_PICTURES");
    if (!pictures.isEmpty())
        QDir().mkpath(pictures);
    // Not deleted here, as the window is its parent.
    auto* walk = new Walk(window, notes, pictures, pause);
    walk->start();
    return true;
}

} // namespace window_walk
