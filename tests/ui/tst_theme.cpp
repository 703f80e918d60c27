// The palette tables, the theme rule, the Qt palettes and the application
// style sheet (rule order, substituted values, and how Qt renders the rules
// whose outcome depends on that order).

#include "core/config/settings.h"
#include "support/test_env.h"
#include "ui/qt/resources_rc.h"
#include "ui/qt/theme.h"
#include "ui/qt/themes/dark.h"
#include "ui/qt/themes/kestro.h"
#include "ui/qt/themes/light.h"
#include "ui/qt/utils/system_theme.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QtTest>

using system_theme::Answer;

// Lets QVariant hold an Answer, which the data tables need for addColumn<Answer>() and QFETCH. The
// macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(Answer)

namespace {

// Data rows name a table by text and the tests turn that text into the object here. Callers
// dereference the result at once, so a row must use one of these three spellings; any other gives
// a null pointer.
const ThemePalette* table_named(const QString& name) {
    if (name == "kestro")
        return &KESTRO_THEME;
    if (name == "dark")
        return &DARK_THEME;
    if (name == "light")
        return &LIGHT_THEME;
    return nullptr;
}

// The reverse of table_named(), comparing addresses rather than contents. It recognises only the
// three table objects themselves, so a copy of a table gives "?". Tests compare these names so
// that a failure prints which table was chosen.
QString name_of(const ThemePalette& table) {
    if (&table == &KESTRO_THEME)
        return "kestro";
    if (&table == &DARK_THEME)
        return "dark";
    if (&table == &LIGHT_THEME)
        return "light";
    return "?";
}

// The declarations of the rule whose selector list is exactly `selector`.
QString rule_body(const QString& sheet, const QString& selector) {
    // The line break in front and the brace behind tie the match to a whole selector line.
    // Searching for "QPushButton" therefore skips "#sidebar QPushButton {", where other text comes
    // before it on the line.
    const QString head = "\n" + selector + " {\n";
    // The added line break lets a rule on the very first line match too, at the price of shifting
    // each index by one.
    const qsizetype at = ("\n" + sheet).indexOf(head);
    if (at < 0)
        return QString();
    // The -1 undoes that shift. For "QMenu" the head has 9 characters; if the sheet starts with
    // "QMenu {\n", then at is 0 and start is 8, the first character after the opening line.
    const qsizetype start = at + head.size() - 1;
    // The body runs up to the first closing brace and keeps its last line break, which
    // sheet_names_table_values() relies on. A missing rule and an empty one both come back empty.
    return sheet.mid(start, sheet.indexOf('}', start) - start);
}

// The opaque colour drawn at `point` of a widget.
QColor pixel_of(QWidget* widget, QPoint point) {
    // grab() paints the widget with its current state and style. The point is used directly as an
    // image pixel, so it matches widget coordinates at a device pixel ratio of 1.
    return widget->grab().toImage().pixelColor(point);
}

} // namespace

// The tests share process-wide state: the application's palette and style sheet, the saved theme
// setting, the forced desktop answer and the pointer position. init() and cleanup() reset parts of
// it around each run, so a test should set up whatever else it depends on.
class TestTheme : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests. The resources are registered first because the style sheets load
    // their images from ":/icon_pictures/".
    void initTestCase() {
        resources_rc::register_resources();
        // Has to be read before a test installs a theme palette, because cleanup() does not put
        // the application palette back.
        default_link = QApplication::palette().color(QPalette::Link);
    }
    // Runs before each test function and, for data-driven ones, before every row.
    void init() {
        test_env::fresh_data_dir();
        // Widgets shown by a test start with the pointer away from them.
        QCursor::setPos(QPoint(790, 590));
    }
    // Runs after every test or row, including failed ones, so that neither a forced desktop answer
    // nor a style sheet leaks into the next one.
    void cleanup() {
        system_theme::force_answer(std::nullopt);
        qApp->setStyleSheet(QString());
    }

    // Qt Test runs private slots in the order they are declared. A slot ending in _data is not a
    // test itself: it fills the rows for the slot of the same name without the suffix.
    void tables_define_every_key_once();
    void tables_hold_listed_values_data();
    void tables_hold_listed_values();
    void unknown_key_is_refused();
    void theme_rule_data();
    void theme_rule();
    void system_light_takes_every_colour_from_light_table();
    void apply_theme_installs_palette_and_sheet_data();
    void apply_theme_installs_palette_and_sheet();
    void sheet_keeps_cascade_order_data();
    void sheet_keeps_cascade_order();
    void sheet_names_table_values_data();
    void sheet_names_table_values();
    void sheet_parses_without_warnings_data();
    void sheet_parses_without_warnings();
    void pressed_primary_button_is_flat_under_pointer();
    void settings_item_under_pointer_beats_hover_property();
    void checked_checkbox_under_pointer_takes_checked_hover_colours();

private:
    // The link colour in place before any theme was applied. The apply_theme test uses it to show
    // that unlisted roles return to the default.
    QColor default_link;
};

// Checks the key list on its own first, by size, order and uniqueness, and then uses it to walk
// through each of the three tables.
void TestTheme::tables_define_every_key_once() {
    const std::vector<std::string_view> keys = palette_keys();
    QCOMPARE(keys.size(), size_t(75));
    QCOMPARE(keys.front(), std::string_view("bg_main"));
    // Positions count from 0, so these are the 53rd and 58th keys. Together with the first and
    // last key they pin the order: adding or moving a key ahead of them shifts the positions and
    // fails here, even if the total stays at 75.
    QCOMPARE(keys[52], std::string_view("table_card_alpha"));
    QCOMPARE(keys[57], std::string_view("table_card_color"));
    QCOMPARE(keys.back(), std::string_view("sidebar_icon_default"));
    QSet<QString> unique;
    for (std::string_view key : keys)
        unique.insert(QString::fromUtf8(key.data(), qsizetype(key.size())));
    // The set drops repeats, so 75 distinct names out of 75 entries means that no key is listed
    // twice.
    QCOMPARE(unique.size(), qsizetype(75));

    // A table that forgot an entry would leave it empty.
    for (const ThemePalette* table : {&KESTRO_THEME, &DARK_THEME, &LIGHT_THEME})
        for (std::string_view key : keys)
            QVERIFY2(!palette_value(*table, key).isEmpty(),
                     qPrintable(name_of(*table) + " lacks " + QString::fromUtf8(key.data())));
}

// Values are compared as plain text, not as colours, so spacing and letter case matter.
void TestTheme::tables_hold_listed_values_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // This value has spaces after its commas while the light one below has none. Reformatting
    // either would keep the colour but fail the row.
    QTest::newRow("kestro panel keeps its spaces") << "kestro"
                                                   << "panel"
                                                   << "rgba(15, 23, 42, 0.45)";
    QTest::newRow("light panel") << "light"
                                 << "panel"
                                 << "rgba(245,247,250,0.94)";
    QTest::newRow("kestro sidebar hover icon is violet") << "kestro"
                                                         << "sidebar_icon_hover"
                                                         << "#c084fc";
    QTest::newRow("kestro sidebar active icon is violet") << "kestro"
                                                          << "sidebar_icon_active"
                                                          << "#c084fc";
    QTest::newRow("dark sidebar hover icon is white") << "dark"
                                                      << "sidebar_icon_hover"
                                                      << "#ffffff";
    QTest::newRow("light sidebar hover icon") << "light"
                                              << "sidebar_icon_hover"
                                              << "#111827";
    QTest::newRow("light sidebar rest icon") << "light"
                                             << "sidebar_icon_default"
                                             << "#6b7280";
    // "#5da4f6" would be the same colour but would not pass.
    QTest::newRow("hover border upper case") << "dark"
                                             << "button_hover_border"
                                             << "#5DA4F6";
    QTest::newRow("dark check boxes are green") << "dark"
                                                << "checkbox_checked_bg"
                                                << "rgba(22,163,74,0.80)";
    QTest::newRow("icon file") << "light"
                               << "dateedit_arrow"
                               << "arrow-down-white.svg";
    QTest::newRow("kestro card alpha") << "kestro"
                                       << "table_card_alpha"
                                       << "11";
    QTest::newRow("kestro card hover alpha") << "kestro"
                                             << "table_card_hover_alpha"
                                             << "28";
    QTest::newRow("dark card hover alpha") << "dark"
                                           << "table_card_hover_alpha"
                                           << "18";
    QTest::newRow("light card alpha") << "light"
                                      << "table_card_alpha"
                                      << "8";
    // The value is a bare triple without rgba() around it, unlike the panel values above, so it is
    // not a complete style sheet colour by itself.
    QTest::newRow("kestro card colour") << "kestro"
                                        << "table_card_color"
                                        << "240, 240, 240";
    QTest::newRow("light card colour") << "light"
                                       << "table_card_color"
                                       << "0, 0, 0";
    QTest::newRow("kestro primary") << "kestro"
                                    << "primary_button_start"
                                    << "#4117d8";
    QTest::newRow("light icon colour") << "light"
                                       << "icon_color"
                                       << "#000000";
    QTest::newRow("dark icon colour") << "dark"
                                      << "icon_color"
                                      << "#ffffff";
}

void TestTheme::tables_hold_listed_values() {
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(palette_value(*table_named(table), key.toStdString()), value);
}

// The two lookups must agree on what a key is: has_palette_key() answers false for an unknown
// name, and palette_value() throws instead of returning an empty string that could slip unnoticed
// into a style sheet.
void TestTheme::unknown_key_is_refused() {
    QVERIFY(!has_palette_key("background"));
    QVERIFY(has_palette_key("icon_color"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, palette_value(DARK_THEME, "background"));
}

// The desktop column is the answer forced on system_theme; the last two columns are the expected
// table and the expected result of is_dark().
void TestTheme::theme_rule_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<Answer>("desktop");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("dark");
    // Each named theme is paired with the opposite desktop answer, so a rule that wrongly
    // consulted the desktop for it would fail.
    QTest::newRow("kestro") << "kestro" << Answer::Light << "kestro" << true;
    QTest::newRow("dark") << "dark" << Answer::Light << "dark" << true;
    QTest::newRow("light") << "light" << Answer::Dark << "light" << false;
    QTest::newRow("system, desktop dark") << "system" << Answer::Dark << "dark" << true;
    QTest::newRow("system, desktop light") << "system" << Answer::Light << "light" << false;
    // No answer from the desktop counts as light.
    QTest::newRow("system, no answer") << "system" << Answer::None << "light" << false;
    // An unrecognised setting takes the kestro table yet is not dark, although the setting
    // "kestro" with that same table is. The forced Dark answer shows that the desktop plays no
    // part here either.
    QTest::newRow("unknown value") << "blue" << Answer::Dark << "kestro" << false;
    QTest::newRow("names are case-sensitive") << "Dark" << Answer::Dark << "kestro" << false;
    QTest::newRow("empty") << "" << Answer::Dark << "kestro" << false;
}

// Checks the rule twice: with the setting passed in directly, and through current_palette(), which
// has to pick up the saved setting.
void TestTheme::theme_rule() {
    QFETCH(QString, setting);
    QFETCH(Answer, desktop);
    QFETCH(QString, table);
    QFETCH(bool, dark);
    // Forced before any lookup; otherwise the "system" rows would depend on the desktop the tests
    // run on.
    system_theme::force_answer(desktop);
    QCOMPARE(name_of(theme::palette_for(setting)), table);
    QCOMPARE(theme::is_dark(setting), dark);

    settings::set_theme(setting);
    QCOMPARE(name_of(theme::current_palette()), table);
}

// theme_rule() checks which table is chosen; this test reads single colours through
// current_palette(), as a user of the palette would.
void TestTheme::system_light_takes_every_colour_from_light_table() {
    settings::set_theme("system");
    system_theme::force_answer(Answer::Light);
    const ThemePalette& light = theme::current_palette();
    QCOMPARE(QString(light.icon_color), QString("#000000"));
    QCOMPARE(QString(light.sidebar_icon_default), QString("#6b7280"));
    QCOMPARE(QString(light.sidebar_icon_hover), QString("#111827"));
    QCOMPARE(QString(light.sidebar_icon_active), QString("#111827"));
    QCOMPARE(QString(light.table_text), QString("#4b5563"));

    // The desktop is asked afresh at every read.
    system_theme::force_answer(Answer::Dark);
    // Calls current_palette() again instead of reusing `light`, which is a reference still bound
    // to the light table.
    QCOMPARE(QString(theme::current_palette().icon_color), QString("#ffffff"));
    QCOMPARE(QString(theme::current_palette().sidebar_icon_default), QString("#9ca3af"));
}

// Here `dark` describes the Qt palette and `table` the style sheet. They are separate columns
// because the two can disagree, as in the last row.
void TestTheme::apply_theme_installs_palette_and_sheet_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<Answer>("desktop");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("table");
    QTest::newRow("system, desktop dark") << "system" << Answer::Dark << true << "dark";
    QTest::newRow("system, desktop light") << "system" << Answer::Light << false << "light";
    QTest::newRow("system, no answer") << "system" << Answer::None << false << "light";
    QTest::newRow("kestro") << "kestro" << Answer::Light << true << "kestro";
    QTest::newRow("dark") << "dark" << Answer::Light << true << "dark";
    QTest::newRow("light") << "light" << Answer::Dark << false << "light";
    QTest::newRow("unknown: light palette, branded sheet")
        << "sepia" << Answer::Dark << false << "kestro";
}

// Takes the whole route: saves the setting, forces the desktop answer, installs the wrong palette
// on purpose, calls apply_theme() and then reads the results back from the application.
void TestTheme::apply_theme_installs_palette_and_sheet() {
    QFETCH(QString, setting);
    QFETCH(Answer, desktop);
    QFETCH(bool, dark);
    QFETCH(QString, table);
    settings::set_theme(setting);
    system_theme::force_answer(desktop);

    // Start from the opposite palette with an odd link colour, so every
    // checked role must be set anew and the others fall back to Qt's default.
    QPalette odd = QApplication::palette();
    // setColor() without a group sets the role for the active, inactive and disabled groups alike.
    odd.setColor(QPalette::Link, QColor(1, 2, 3));
    QApplication::setPalette(odd);
    // A row expecting dark starts from light. Window, for example, starts at 245, 247, 250 and
    // must end at 24, 24, 28, so an apply_theme() that left the palette alone could not pass.
    if (dark)
        theme::apply_light_palette(*qApp);
    else
        theme::apply_dark_palette(*qApp);
    theme::apply_theme(*qApp);

    QCOMPARE(qApp->styleSheet(), theme::build_qss(*table_named(table)));
    const QPalette palette = QApplication::palette();
    // The expected colours of one role, dark first and light second, in the order used by the list
    // below.
    struct Role {
        QPalette::ColorRole role;
        QColor dark, light;
    };
    // Alpha is part of the comparison: the dark Highlight is translucent at 70 and the light one
    // fully transparent at 0.
    const Role roles[] = {
        {QPalette::Window, QColor(24, 24, 28), QColor(245, 247, 250)},
        {QPalette::WindowText, QColor(240, 240, 245), QColor(25, 25, 30)},
        {QPalette::Base, QColor(30, 30, 36), QColor(255, 255, 255)},
        {QPalette::AlternateBase, QColor(38, 38, 44), QColor(245, 245, 248)},
        {QPalette::Text, QColor(240, 240, 245), QColor(25, 25, 30)},
        {QPalette::Button, QColor(38, 38, 44), QColor(255, 255, 255)},
        {QPalette::ButtonText, QColor(240, 240, 245), QColor(25, 25, 30)},
        {QPalette::Highlight, QColor(80, 100, 140, 70), QColor(0, 0, 0, 0)},
        {QPalette::HighlightedText, QColor(255, 255, 255), QColor(0, 0, 0)},
    };
    // 9 roles in 3 groups make 27 comparisons per row. Disabled is included because Qt can give
    // that group its own colours, while the theme expects the same ones everywhere.
    for (const Role& role : roles)
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(palette.color(group, role.role), dark ? role.dark : role.light);
    // Roles not listed keep Qt's default, whatever was installed before.
    QCOMPARE(palette.color(QPalette::Link), default_link);
}

// As in CSS, when two matching rules are equally specific the later one wins. Most rows therefore
// name two rules that can match the same widget at once, and the order decides how it looks.
void TestTheme::sheet_keeps_cascade_order_data() {
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    // A button held down under the pointer matches both rules with equal weight, so pressed has to
    // come last to show.
    QTest::newRow("primary: hover before pressed")
        << "QPushButton#btn_add:hover, QPushButton#btn_save:hover {"
        << "QPushButton#btn_add:pressed, QPushButton#btn_save:pressed {";
    QTest::newRow("primary: rest before hover")
        << "QPushButton#btn_add, QPushButton#btn_save {"
        << "QPushButton#btn_add:hover, QPushButton#btn_save:hover {";
    // A property test such as [hover="true"] weighs as much as the :hover state, so only the order
    // lets the real pointer win.
    QTest::newRow("settings item: hover property before pointer")
        << "QWidget#settings_language_item[hover=\"true\"]"
        << "QWidget#settings_language_item:hover, QWidget#settings_theme_item:hover {";
    // Both selectors have one id, one type and one condition, hence equal weight. Were the order
    // swapped, a collapsed button under the pointer would take the expanded hover look.
    QTest::newRow("sidebar: expanded hover before collapsed")
        << "#sidebar QPushButton:hover {"
        << "#sidebar QPushButton[sidebarCollapsed=\"true\"] {";
    QTest::newRow("sidebar: expanded checked before collapsed")
        << "#sidebar QPushButton:checked:hover {"
        << "#sidebar QPushButton[sidebarCollapsed=\"true\"]:hover {";
    QTest::newRow("sidebar: hover before checked") << "#sidebar QPushButton:hover {"
                                                   << "#sidebar QPushButton:checked {";
    QTest::newRow("collapsed: checked before checked hover")
        << "#sidebar QPushButton[sidebarCollapsed=\"true\"]:checked {"
        << "#sidebar QPushButton[sidebarCollapsed=\"true\"]:checked:hover {";
    QTest::newRow("sidebar reset: hover before pressed")
        << "#sidebar QPushButton#btn_reset:hover {"
        << "#sidebar QPushButton#btn_reset:pressed {";
    QTest::newRow("combo item: hover before selected")
        << "QComboBox QAbstractItemView::item:hover {"
        << "QComboBox QAbstractItemView::item:selected {";
    // There is no opening brace in these snippets, so they also match at the start of a longer
    // selector list.
    QTest::newRow("form inputs: hover before focus") << "QWidget#add_panel QLineEdit:hover"
                                                     << "QWidget#add_panel QLineEdit:focus";
    QTest::newRow("check box: checked before checked hover")
        << "QCheckBox::indicator:checked {"
        << "QCheckBox::indicator:checked:hover {";
    QTest::newRow("outline buttons after the base button")
        << "QPushButton {"
        << "QPushButton#btn_filter, QPushButton#btn_sort";
    QTest::newRow("minus button: hover before pressed")
        << "QWidget#add_panel QPushButton#btn_round_remove:hover"
        << "QWidget#add_panel QPushButton#btn_round_remove:pressed";
}

// Unlike rule_body(), this is a plain text search that takes the first occurrence anywhere. A
// snippet in a new row must therefore first occur at the rule it is meant to name.
void TestTheme::sheet_keeps_cascade_order() {
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    const QString sheet = theme::build_qss(KESTRO_THEME);
    const qsizetype first = sheet.indexOf(earlier);
    const qsizetype second = sheet.indexOf(later);
    QVERIFY2(first >= 0, qPrintable(earlier));
    QVERIFY2(second >= 0, qPrintable(later));
    QVERIFY(first < second);
}

// The selector must be the complete selector list, character for character, because rule_body()
// matches the whole line. %1 in the declaration stands for the table's value of the key.
void TestTheme::sheet_names_table_values_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<QString>("key");
    // %1 appears twice, so the start colour holds from the corner to the halfway point and only
    // then blends into the end colour.
    const QString gradient =
        "qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:0.5 %1, stop:1 %2)";
    QTest::newRow("window") << "QMainWindow"
                            << "background-color: %1;"
                            << "bg_main";
    QTest::newRow("window border") << "QMainWindow"
                                   << "border: 4px solid %1;"
                                   << "panel_hover";
    QTest::newRow("sidebar") << "QWidget#sidebar"
                             << "background: %1;"
                             << "panel";
    QTest::newRow("inputs") << "QLineEdit, QComboBox"
                            << "background-color: %1;"
                            << "panel";
    QTest::newRow("focused input") << "QLineEdit:focus"
                                   << "border: 2px solid %1;"
                                   << "input_focus_border";
    // The value keeps its own extension and ".png" is added after it. With the light table this
    // gives ":/icon_pictures/arrow-down-white.svg.png".
    QTest::newRow("date arrow") << "QWidget#add_panel QDateEdit::down-arrow"
                                << "image: url(:/icon_pictures/%1.png);"
                                << "dateedit_arrow";
    QTest::newRow("check mark") << "QCheckBox::indicator:checked"
                                << "image: url(:/icon_pictures/%1.png);"
                                << "checkbox_icon";
    // This declaration needs two table values but a row has only one key. The key is left empty
    // and the names go in as @...@ marks, which the test replaces for each table.
    QTest::newRow("primary gradient")
        << "QPushButton#btn_add, QPushButton#btn_save"
        << "background: " + gradient.arg("@primary_button_start@", "@primary_button_end@") + ";"
        << "";
    QTest::newRow("pressed primary") << "QPushButton#btn_add:pressed, QPushButton#btn_save:pressed"
                                     << "background: %1;"
                                     << "primary_button_pressed_bg";
    QTest::newRow("hover property") << "QWidget#settings_language_item[hover=\"true\"], "
                                       "QWidget#settings_theme_item[hover=\"true\"]"
                                    << "background: %1;"
                                    << "panel_hover";
    QTest::newRow("checked sidebar button") << "#sidebar QPushButton:checked"
                                            << "color: %1;"
                                            << "sidebar_active_text";
    QTest::newRow("menu") << "QMenu"
                          << "background: %1;"
                          << "menu_bg";
    QTest::newRow("menu separator") << "QMenu::separator"
                                    << "background: %1;"
                                    << "menu_separator";
    QTest::newRow("combo list") << "QComboBox QAbstractItemView"
                                << "border: 1px solid %1;"
                                << "combo_popup_border";
    QTest::newRow("form list, highlighted entry") << "QWidget#add_panel QComboBox"
                                                  << "selection-color: %1;"
                                                  << "combo_item_selected_text";
    QTest::newRow("table selection") << "QTableView#table_clients, QTableView#table_branch, "
                                        "QTableView#table_staff, QTableView#preview_table"
                                     << "selection-background-color: %1;"
                                     << "table_selection_bg";
    QTest::newRow("scroll handle pressed") << "QScrollBar::handle:horizontal:pressed"
                                           << "background: %1;"
                                           << "scrollbar_pressed";
    QTest::newRow("tooltip") << "QToolTip"
                             << "background: %1;"
                             << "tooltip_bg";
    QTest::newRow("header") << "QHeaderView::section"
                            << "color: %1;"
                            << "text_secondary";
    // The pieces join into one line of six selectors. The spaces at the breaks belong to the text
    // that has to match.
    QTest::newRow("plus buttons pressed")
        << "QWidget#add_panel QPushButton#btn_add_phone:pressed, QScrollArea "
           "QPushButton#btn_add_phone:pressed, QWidget#add_panel "
           "QPushButton#btn_add_email:pressed, QScrollArea QPushButton#btn_add_email:pressed, "
           "QWidget#add_panel QPushButton#btn_add_service:pressed, QScrollArea "
           "QPushButton#btn_add_service:pressed"
        << "background-color: %1;"
        << "plus_button_pressed_bg";
    QTest::newRow("minus buttons") << "QWidget#add_panel QPushButton#btn_round_remove, QScrollArea "
                                      "QPushButton#btn_round_remove"
                                   << "background-color: %1;"
                                   << "danger_button_bg";
}

// Builds the expected line from each table and looks for it in that table's sheet. For
// "QWidget#sidebar" the light table gives "background: rgba(245,247,250,0.94);" and kestro
// "background: rgba(15, 23, 42, 0.45);".
void TestTheme::sheet_names_table_values() {
    QFETCH(QString, selector);
    QFETCH(QString, declaration);
    QFETCH(QString, key);
    for (const ThemePalette* table : {&KESTRO_THEME, &DARK_THEME, &LIGHT_THEME}) {
        QString expected = declaration;
        // arg() on a text without a place marker makes Qt print a warning, so rows without a key
        // skip it.
        if (!key.isEmpty())
            expected = expected.arg(palette_value(*table, key.toStdString()));
        // Tries every key, which leaves rows without marks unchanged. For kestro,
        // "@primary_button_start@" becomes "#4117d8".
        for (std::string_view name : palette_keys()) {
            const QString mark = "@" + QString::fromUtf8(name.data(), qsizetype(name.size())) + "@";
            expected.replace(mark, palette_value(*table, name));
        }
        const QString body = rule_body(theme::build_qss(*table), selector);
        QVERIFY2(!body.isEmpty(), qPrintable("no rule " + selector));
        // The indent and line break make this a whole-line match; otherwise "color: ...;" would
        // also be found inside "background-color: ...;".
        QVERIFY2(body.contains("    " + expected + "\n"),
                 qPrintable(name_of(*table) + ": " + expected + " not in\n" + body));
    }
}

void TestTheme::sheet_parses_without_warnings_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("kestro") << "kestro";
    QTest::newRow("dark") << "dark";
    QTest::newRow("light") << "light";
}

// Checks the text first, then lets Qt parse the sheet and paint with it, since some problems only
// show up once a rule is applied to a widget.
void TestTheme::sheet_parses_without_warnings() {
    QFETCH(QString, table);
    const QString sheet = theme::build_qss(*table_named(table));
    // A remaining @ would be a mark that was never replaced by a table value.
    QVERIFY(!sheet.contains('@'));
    QCOMPARE(sheet.count('{'), sheet.count('}'));
    // Must come before setStyleSheet(), because Qt reports a sheet it cannot parse only as a
    // warning. From here on any warning fails the row.
    QTest::failOnWarning(QRegularExpression(".*"));
    qApp->setStyleSheet(sheet);
    QWidget window;
    auto* button = new QPushButton("x", &window);
    // The object name brings the primary button rules into play, so the gradient is parsed and
    // painted too.
    button->setObjectName("btn_add");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.grab();
}

// Shows on screen what the "hover before pressed" row checks in the text: one button goes through
// rest, hover and pressed, and each state must show its own colour.
void TestTheme::pressed_primary_button_is_flat_under_pointer() {
    qApp->setStyleSheet(theme::build_qss(LIGHT_THEME));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(&window);
    button->setObjectName("btn_add");
    button->setFixedSize(120, 40);
    layout->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The centre of the 120 by 40 button. It has no text, so the pixel shows the background, and
    // it lies around the 0.5 stop, where the gradient still has its start colour.
    const QPoint middle(60, 20);
    QCOMPARE(pixel_of(button, middle), QColor("#2563eb"));
    QTest::mouseMove(button, middle);
    // The move reaches the widget through the event loop, so the colour is polled until it changes
    // or the wait times out.
    QTRY_COMPARE(pixel_of(button, middle), QColor("#3b82f6"));
    // setDown() sets the pressed state without a mouse event. The pointer is still over the
    // button, so the hover and pressed rules both match and only their order decides.
    button->setDown(true);
    QCOMPARE(pixel_of(button, middle), QColor("#1d4ed8"));
}

void TestTheme::settings_item_under_pointer_beats_hover_property() {
    qApp->setStyleSheet(theme::build_qss(DARK_THEME));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* item = new QWidget(&window);
    item->setObjectName("settings_theme_item");
    // A plain QWidget does not draw the background and border of a style sheet without this
    // attribute.
    item->setAttribute(Qt::WA_StyledBackground, true);
    item->setFixedSize(200, 40);
    layout->addWidget(item);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // If the pointer were already here, the :hover rule would apply too early and the property
    // could not be observed alone.
    QVERIFY(!item->underMouse());
    // The middle of the top edge shows the border colour.
    const QPoint top(100, 0);
    item->setProperty("hover", true);
    // Qt does not re-evaluate style sheet rules when a dynamic property changes. Removing and
    // reapplying the style makes the [hover="true"] rule take effect.
    item->style()->unpolish(item);
    item->style()->polish(item);
    const QColor with_property = pixel_of(item, top);
    QVERIFY(with_property != QColor("#5DA4F6"));
    // The property stays true, so both rules now match and the border must change to the colour of
    // the :hover rule.
    QTest::mouseMove(item, QPoint(100, 20));
    QTRY_COMPARE(pixel_of(item, top), QColor("#5DA4F6"));
}

// A checked box under the pointer must get the colour of its combined state and still keep its
// check mark.
void TestTheme::checked_checkbox_under_pointer_takes_checked_hover_colours() {
    qApp->setStyleSheet(theme::build_qss(LIGHT_THEME));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QCheckBox(&window);
    layout->addWidget(box);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStyleOptionButton option;
    // Copies the size, state and font of the box into the option, from which the style works out
    // the indicator's place.
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    // Close to the corner, so that the sample shows the fill rather than the check mark in the
    // middle.
    const QPoint corner = indicator.topLeft() + QPoint(2, 2);
    QVERIFY(!box->underMouse());
    box->setChecked(true);
    QCOMPARE(pixel_of(box, corner), QColor("#3b82f6"));
    QTest::mouseMove(box, indicator.center());
    QTRY_COMPARE(pixel_of(box, corner), QColor("#2563eb"));
    // The check mark stays: white pixels in the middle of the indicator.
    const QImage image = box->grab().toImage();
    // Looks for at least one pure white pixel. right() and bottom() of a QRect are its last
    // pixels, hence the <= in both loops.
    bool white = false;
    for (int x = indicator.left(); x <= indicator.right(); ++x)
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            white = white || image.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(white);
}

// Creates the QApplication that the widgets, palette and style sheet need, then runs the slots.
// The moc include after it is required because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
