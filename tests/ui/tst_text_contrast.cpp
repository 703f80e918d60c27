// Every text of the window, in each of the three looks, stands out from what
// lies behind it by a contrast of at least 4.5:1, and every icon beside a
// text by 3:1: the texts the application's style sheet colours and those with
// a style of their own (an active filter or sort, the live checks under the
// form's fields, the empty search's message), the pop-ups (the menus with
// their highlighted entry, the form's box lists, the date field's calendar),
// the import preview with its marked rows, the settings' icons. Each text or
// icon is drawn twice, with and without it; the pixels that differ are the
// text, the same pixels of the second picture are its background.

#include "tst_main_window_fixture.h"
#include "tst_workbook_fixture.h"
#include "ui/qt/theme.h"
#include "ui/qt/utils/dialogs.h"
#include "ui/qt/widgets/modern_menu.h"
#include "ui/qt/windows/components/table.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace window_fixture;

namespace {

// A Scene starts with this limit and returns to it after an icon; a finding keeps the limit that
// held when it was measured.
constexpr double MINIMUM = 4.5;
constexpr double ICON_MINIMUM = 3.0;

// Turns one sRGB channel, 0 to 255, into linear light, 0 to 1. Dark values take the straight part
// of the curve: 10 gives 0.0392, which is under 0.04045, so 0.0392 / 12.92 = 0.0030. Brighter ones
// take the power: 119 gives 0.4667 and then about 0.184. The argument is a double because an
// averaged background is seldom a whole number.
double channel(double value) {
    value /= 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The three weights add up to 1, so black gives 0, white gives 1 and a grey gives the value of its
// single channel.
double luminance(double r, double g, double b) {
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

// The order of the two luminances does not matter, and the result runs from 1 (equal) to 21 (black
// and white, 1.05 / 0.05). Near the limit: grey 119 on white is 1.05 / 0.234, about 4.48, and
// fails 4.5, while grey 118 gives about 4.54 and passes.
double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The contrast of the text drawn in `with` against the background in
// `without`; 0 when nothing was drawn.
double text_contrast(const QImage& with, const QImage& without) {
    // First pass: the background is averaged over the changed pixels alone, so a border or a
    // neighbour inside the same rectangle has no say in it. Both pictures must be of the same
    // size, since one pair of coordinates reads them both.
    double r = 0, g = 0, b = 0;
    int count = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                const QRgb back = without.pixel(x, y);
                r += qRed(back);
                g += qGreen(back);
                b += qBlue(back);
                ++count;
            }
    // Leaves before the divisions by `count`. A real contrast is 1 or more, so 0 cannot be
    // mistaken for one, and measure() relies on that to drop the item.
    if (count == 0)
        return 0;
    // The mean is taken over the plain 0 to 255 values and only then made linear, so a patterned
    // background counts as one flat colour.
    const double background = luminance(r / count, g / count, b / count);
    // The text's own colour: the drawn pixel farthest from the background
    // (edge pixels are blends of the two).
    double best = 1.0;
    // A second pass, because a pixel can be compared with the background only once that is known
    // from the whole picture.
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                const QRgb ink = with.pixel(x, y);
                // Taking the maximum works for light text on dark and dark text on light alike, as
                // contrast() ignores which side is brighter. With a smoothed stroke the
                // half-blended edge pixels score lower and drop out.
                best = std::max(
                    best, contrast(luminance(qRed(ink), qGreen(ink), qBlue(ink)), background));
            }
    return best;
}

// Opens the menu behind `button` and clicks its entry `text`.
bool choose(QPushButton* button, const char* menu_name, const QString& text) {
    // False comes back when the menu is not found, when it has no entry with exactly this text, or
    // when the menu is still visible after the click. The callers put the call in QVERIFY, so a
    // page is not measured with its filter or sort missing.
    button->click();
    QMenu* menu = open_menu(menu_name);
    if (!menu)
        return false;
    for (QAction* action : menu->actions())
        if (action->text() == text) {
            // A click at the entry's place goes through the menu's own mouse handling, unlike
            // triggering the action, so the closing of the menu is tested along with it.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return !menu->isVisible();
        }
    return false;
}

// Paints a cell as its table does, without its text.
class TextlessCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class must run first: it fills the option from the model, text included, and would
    // undo an earlier clear. The rest of the option stays, so the cell's background and selection
    // are painted as before and the two pictures differ by the text.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text.clear();
    }
};

// Makes the cells of `column` paint without their text: a card table's cells
// in a transparent ink (the card stays), any other table's without text.
void blank_column(QTableView* table, int column) {
    // A column's delegate takes the place of the table's own for that column, so the replacement
    // has to paint the same background. A card table therefore gets another RowCardDelegate and
    // not the plain TextlessCell, which would lose the card and make its pixels count as text.
    if (qobject_cast<RowCardDelegate*>(table->itemDelegate())) {
        // Static, so the palette outlives this call, as the delegate built with it does. It is
        // filled anew on each call, which keeps it in step with the look of the current data row.
        // The normal, hover and selected inks all go transparent, so the state of the row makes no
        // difference.
        static ThemePalette inkless;
        inkless = theme::current_palette();
        inkless.table_text = inkless.table_hover_text = inkless.table_selected_text = "transparent";
        // The view does not take ownership of a column delegate. Whoever blanks a column has to
        // unset and delete it afterwards, as Scene::table() does in its restore step.
        table->setItemDelegateForColumn(column, new RowCardDelegate(table, inkless));
    } else {
        table->setItemDelegateForColumn(column, new TextlessCell(table));
    }
    table->viewport()->update();
}

// One measured text or icon, with the limit it is to be judged by. Texts and icons can so share
// one list and be checked in one loop at the end of the test.
struct Finding {
    QString what;
    double ratio;
    double minimum = MINIMUM;
};

// Photographs `root` and collects a Finding for each text or icon that left a mark. A popup is a
// window of its own and does not appear in a picture of the main window, so it needs a Scene with
// itself as root. Areas are given in root's coordinates. Only references are kept: window and root
// must live as long as measuring goes on, though `findings` can be read after a popup has gone.
class Scene {
public:
    // `root` is what is photographed: the window, or a popup of its own.
    explicit Scene(MainWindow& window) : Scene(window, window) {}
    Scene(MainWindow& window, QWidget& root) : window(window), root(root) {}

    // Measures one text: `clear` takes the characters away, `restore` puts them back.
    void measure(const QString& what, const QRect& area, const std::function<void()>& clear,
                 const std::function<void()>& restore) {
        // Callers clip their areas to what is shown, so a text scrolled or cut out of sight
        // arrives here as an empty rectangle and is left out.
        if (area.isEmpty())
            return;
        // The order matters: picture, clear, picture, restore. Both grabs take the same area, so
        // their pixels line up. grab() renders the widget at once, so no event loop has to run
        // between the change and the second picture. The restore comes before the calculation, so
        // the next item finds the scene whole.
        const QImage with = root.grab(area).toImage();
        clear();
        const QImage without = root.grab(area).toImage();
        restore();
        const double ratio = text_contrast(with, without);

        // A ratio of 0 means the two pictures were equal, so there is nothing to judge. Callers
        // that depend on a certain item being measured check for it in `findings` themselves.
        if (ratio > 0)
            findings.push_back({what, ratio, minimum});
    }

    // Measures an icon the same way, against the icons' minimum.
    void measure_icon(const QString& what, const QRect& area, const std::function<void()>& clear,
                      const std::function<void()>& restore) {
        // The limit is swapped for the length of one measure() call, which copies it into the
        // finding. Without the reset below, the texts measured later would be held to 3 instead of
        // 4.5.
        minimum = ICON_MINIMUM;
        measure(what + " (icon)", area, clear, restore);
        minimum = MINIMUM;
    }

    // The icons of labels and buttons inside `top`.
    void icons(QWidget& top) {
        for (QLabel* label : top.findChildren<QLabel*>()) {
            // The pixmap is held by value here and in the restore lambda, because clearing the
            // label drops the label's own. The icon of a button below is kept in the same way.
            const QPixmap pixmap = label->pixmap();
            if (pixmap.isNull() || !label->isVisible())
                continue;
            measure_icon(
                label->objectName(), area_of(label), [label] { label->setPixmap(QPixmap()); },
                [label, pixmap] { label->setPixmap(pixmap); });
        }
        for (QAbstractButton* button : top.findChildren<QAbstractButton*>()) {
            const QIcon icon = button->icon();
            if (icon.isNull() || !button->isVisible())
                continue;
            measure_icon(
                button->objectName(), area_of(button), [button] { button->setIcon(QIcon()); },
                [button, icon] { button->setIcon(icon); });
        }
    }

    // The calendar pop-up: its month and year, the week days' row and
    // every day shown (the selected day included).
    void calendar(QCalendarWidget& calendar) {
        // The calendar's header is made of tool buttons: month and year carry a text, the arrows
        // beside them do not and are skipped.
        for (QToolButton* button : calendar.findChildren<QToolButton*>()) {
            const QString text = button->text();
            if (text.trimmed().isEmpty() || !button->isVisible())
                continue;
            measure(
                QStringLiteral("calendar: ") + text, area_of(button),
                [button] { button->setText(QString()); },
                [button, text] { button->setText(text); });
        }
        // This is the name Qt itself gives the calendar's inner day table. It is not part of the
        // public interface, so its absence ends the work here without a crash, with the header's
        // buttons already measured.
        auto* view = calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        if (!view)
            return;
        QTextCharFormat unseen;
        unseen.setForeground(Qt::transparent);
        const QAbstractItemModel* model = view->model();
        // The first day of the month shown, from which the date of a cell is counted. The model
        // holds bare day numbers, while the calendar's text formats are set by date.
        const QDate shown(calendar.yearShown(), calendar.monthShown(), 1);
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                const QString text = model->data(index).toString();
                if (text.isEmpty())
                    continue;
                const QRect cell = view->visualRect(index);
                const QRect area(view->viewport()->mapTo(&root, cell.topLeft()), cell.size());
                // Row 0 holds the names of the week days. Their format is shared, so all of them
                // vanish together, but the pictures cover one cell and one name is measured at a
                // time. The hidden format is a copy of the present one with another ink, which
                // leaves its background alone.
                if (row == 0) {
                    const QTextCharFormat was = calendar.headerTextFormat();
                    QTextCharFormat hidden = was;
                    hidden.setForeground(Qt::transparent);
                    measure(
                        QStringLiteral("calendar week day: ") + text, area,
                        [&calendar, hidden] { calendar.setHeaderTextFormat(hidden); },
                        [&calendar, was] { calendar.setHeaderTextFormat(was); });
                    continue;
                }
                const int day = text.toInt();
                // The grid also shows the ends of the neighbouring months. In May 2024, with weeks
                // from Monday, row 1 begins with 29: over 7, so it is counted from 1 April and
                // gives 29 April. Row 5 ends with 2: under 15, so it is 2 June. The 27 in row 5
                // stays in May. The grid starts at most a week before the 1st, so the shown
                // month's own days in row 5 are 22 or later and the limit of 15 cannot catch them.
                QDate date = shown.addDays(day - 1);
                if (row == 1 && day > 7)
                    date = shown.addMonths(-1).addDays(day - 1);
                else if (row >= 5 && day < 15)
                    date = shown.addMonths(1).addDays(day - 1);
                // The format set for this date is read first, so that the restore puts back
                // exactly that and not a blank one.
                const QTextCharFormat was = calendar.dateTextFormat(date);
                measure(
                    QStringLiteral("calendar day: ") + date.toString(Qt::ISODate), area,
                    [&calendar, date, unseen] { calendar.setDateTextFormat(date, unseen); },
                    [&calendar, date, was] { calendar.setDateTextFormat(date, was); });
            }
    }

    // The widget's rectangle in root's coordinates, cut to what root shows. A widget wholly
    // outside gives an empty rectangle, which measure() skips. `widget` must be root or lie inside
    // it, as mapTo() requires.
    QRect area_of(const QWidget* widget) const {
        return QRect(widget->mapTo(&root, QPoint(0, 0)), widget->size()).intersected(root.rect());
    }

    // The entries of a popup menu, the entry under the pointer included.
    void menu(QMenu& menu) {
        // actionGeometry() answers in the menu's own coordinates and is used unmapped, so the
        // Scene's root has to be this very menu.
        for (QAction* action : menu.actions()) {
            const QString text = action->text();
            if (text.isEmpty() || action->isSeparator())
                continue;
            // The word goes into the finding's name, where highlighted_measured() looks for it.
            const bool highlighted = menu.activeAction() == action;
            measure(
                menu.objectName() + (highlighted ? " highlighted: " : ": ") + text,
                menu.actionGeometry(action), [action] { action->setText(" "); },
                [action, text] { action->setText(text); });
        }
    }

    // The entries of a combo box's open list, the highlighted one included.
    void popup_list(QComboBox& box) {
        // The list must be open and lie inside root, which is why callers pass the view's window
        // as root. Rows outside that window are cut to an empty area and skipped.
        QAbstractItemView* view = box.view();
        for (int row = 0; row < box.count(); ++row) {
            const QString text = box.itemText(row);
            const QRect rect = view->visualRect(view->model()->index(row, 0));
            const bool highlighted = view->currentIndex().row() == row;
            measure(
                box.objectName() + (highlighted ? " list, highlighted: " : " list: ") + text,
                QRect(view->viewport()->mapTo(&root, rect.topLeft()), rect.size())
                    .intersected(root.rect()),
                [&box, row] { box.setItemText(row, " "); },
                [&box, row, text] { box.setItemText(row, text); });
        }
    }

    void widgets() { widgets_of(*window.centralWidget()); }

    void widgets_of(QWidget& top) {
        // findChildren() goes down through all levels, so a text inside nested frames is found
        // too. Hidden and disabled widgets are left out, and so are those with no visible part,
        // such as a field scrolled out of its area.
        for (QWidget* widget : top.findChildren<QWidget*>()) {
            if (!widget->isVisible() || !widget->isEnabled() || widget->visibleRegion().isEmpty())
                continue;
            const QString name = widget->objectName().isEmpty()
                                     ? QString::fromLatin1(widget->metaObject()->className())
                                     : widget->objectName();
            // Taking a text away and putting it back must not look like typing: a textChanged from
            // the search field, for one, could set off a new search between the two pictures. The
            // blocker lasts to the end of this turn of the loop and so covers both the clear and
            // the restore.
            const QSignalBlocker blocker(widget);
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                const QString text = label->text();
                if (!text.trimmed().isEmpty())
                    measure(
                        name + ": " + text, area_of(label), [label] { label->setText(" "); },
                        [label, text] { label->setText(text); });
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                const QString text = button->text();
                if (!text.trimmed().isEmpty())
                    measure(
                        name + ": " + text, area_of(button), [button] { button->setText(""); },
                        [button, text] { button->setText(text); });
            } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                const QString text = edit->text();
                // An emptied field would show its placeholder, and those pixels would be counted
                // as part of the text. So the placeholder goes first and comes back last.
                const QString placeholder = edit->placeholderText();
                if (!text.trimmed().isEmpty())
                    measure(
                        name + ": " + text, area_of(edit),
                        [edit] {
                            edit->setPlaceholderText("");
                            edit->setText("");
                        },
                        [edit, text, placeholder] {
                            edit->setText(text);
                            edit->setPlaceholderText(placeholder);
                        });
            } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
                // The current entry is renamed and stays current, so the box keeps its choice. An
                // index of -1 means there is no entry to rename. An editable box is passed over
                // here because its text lives in a QLineEdit child, which has its own turn in this
                // loop.
                const int index = box->currentIndex();
                const QString text = box->currentText();
                if (index >= 0 && !text.trimmed().isEmpty() && !box->isEditable())
                    measure(
                        name + ": " + text, area_of(box),
                        [box, index] { box->setItemText(index, ""); },
                        [box, index, text] { box->setItemText(index, text); });
            } else if (auto* notes = qobject_cast<QTextEdit*>(widget)) {
                // The text goes back as plain text, so this suits notes without formatting. The
                // area is the viewport, which leaves the frame out of the pictures.
                const QString text = notes->toPlainText();
                if (!text.trimmed().isEmpty())
                    measure(
                        name + ": " + text, area_of(notes->viewport()),
                        [notes] { notes->setPlainText(""); },
                        [notes, text] { notes->setPlainText(text); });
            }
        }
    }

    void table(QTableView* table) {
        // The test hands over both tables whatever page is open; the one not shown ends here.
        if (!table->isVisible())
            return;
        // The header's texts are taken away by a transparent ink, and a
        // column's cells by a painter that draws them without their text.
        QHeaderView* header = table->horizontalHeader();
        // The header's own sheet, possibly empty, is kept for the restore. The transparent ink
        // strikes all sections at once, but a picture covers a single one.
        const QString header_style = header->styleSheet();
        for (int column = 0; column < column_count(table); ++column) {
            const QString text = header_text(table, column);
            if (text.isEmpty() || table->isColumnHidden(column))
                continue;
            // sectionViewportPosition() takes horizontal scrolling into account. A section that
            // has moved partly out is then cut to root's edge.
            const QRect section(header->viewport()->mapTo(
                                    &root, QPoint(header->sectionViewportPosition(column), 0)),
                                QSize(header->sectionSize(column), header->height()));
            measure(
                table->objectName() + " header: " + text, section.intersected(root.rect()),
                [header] {
                    header->setStyleSheet(
                        QStringLiteral("QHeaderView::section { color: transparent; }"));
                },
                [header, header_style] { header->setStyleSheet(header_style); });
        }
        for (int row = 0; row < row_count(table); ++row)
            for (int column = 0; column < column_count(table); ++column) {
                const QString text = cell_text(table, row, column);
                if (text.isEmpty() || table->isColumnHidden(column))
                    continue;
                // The whole column is blanked for the sake of one cell, but the pictures show that
                // cell alone. The area is also cut to the table's viewport, so a row scrolled
                // under the header or past the lower edge is not photographed over other widgets.
                const QRect cell_rect = table->visualRect(cell(table, row, column));
                const QRect area(table->viewport()->mapTo(&root, cell_rect.topLeft()),
                                 cell_rect.size());
                measure(
                    table->objectName() + " cell: " + text,
                    area.intersected(table->viewport()->rect().translated(
                        table->viewport()->mapTo(&root, QPoint(0, 0)))),
                    [table, column] { blank_column(table, column); },
                    [table, column] {
                        // The delegate has to be fetched before it is unset, and unset before it
                        // is deleted, so the table does not hold a deleted one. Setting nullptr
                        // brings the table's own delegate back for the column. Without the delete,
                        // every measured cell would leave a delegate behind.
                        QAbstractItemDelegate* blank = table->itemDelegateForColumn(column);
                        table->setItemDelegateForColumn(column, nullptr);
                        delete blank;
                    });
            }
    }

    MainWindow& window;
    QWidget& root;
    // Read and merged directly by the test, which joins the findings of a popup's Scene to those
    // of the window's.
    std::vector<Finding> findings;
    double minimum = MINIMUM;
};

// A highlighted entry that drew nothing or was cut off leaves no finding, and the final check
// would pass without it. The popup pages call this to make sure it was measured.
bool highlighted_measured(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.what.contains(" highlighted: "); });
}

} // namespace

// One test function runs over a table of looks and pages. Each row builds its own window, brings
// it to the named state, measures the open popup if there is one, then the window, and judges all
// findings together.
class TestTextContrast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        resources_rc::register_resources();
#ifdef Q_OS_WIN
        // The headless platform on Windows draws glyphs unhinted, so a thin
        // stroke such as a dash may never reach the text's own colour in any
        // pixel; drawn without smoothing, its pixels are that colour.
        QFont font = QApplication::font();
        font.setStyleStrategy(QFont::NoAntialias);
        QApplication::setFont(font);
#endif
    }
    // The look is applied to the whole application and would otherwise carry over into the next
    // row. cleanup() also runs after a failed QVERIFY, which leaves the test function early.
    void cleanup() {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
    }

    void every_text_stands_out_data();
    void every_text_stands_out();
};

// Three looks by 22 pages give 66 rows, named like "dark, card". The page names are compared as
// plain strings in the test below. "welcome" has no branch there: it is the window as it opens, so
// a new name without a branch would measure that same state again.
void TestTextContrast::every_text_stands_out_data() {
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("page");
    for (const char* look : {"kestro", "dark", "light"})
        for (const char* page : {"home",          "welcome",
                                 "clients",       "card",
                                 "client form",   "branches",
                                 "branch form",   "settings",
                                 "columns",       "filter and sort in force",
                                 "filter menu",   "branch picker",
                                 "check: format", "check: taken",
                                 "check: free",   "branch check: taken",
                                 "nothing found", "sort menu",
                                 "theme menu",    "form lists",
                                 "calendar",      "import preview"})
            QTest::newRow((QByteArray(look) + ", " + page).constData()) << look << page;
}

void TestTextContrast::every_text_stands_out() {
    QFETCH(QString, look);
    QFETCH(QString, page);
    // State, theme and register are put in place before the window is made. Client 01/000001 fills
    // nearly every field, 01/000002 leaves many empty, and there is a single branch, 01. The pages
    // below build on these numbers.
    reset_state();
    write_theme(look);
    write_register(
        R"([
        {"number": "01/000001", "city_code": "01", "date": "05.03.2024", "name": "ООО «Альфа»",
         "id_code": "204567891", "address": "ул. Руставели, 12", "object_type": "Офис",
         "phones": [{"type": "Основной", "code": "+995", "number": "555 111 222"}],
         "emails": [{"type": "Основная", "email": "info@alfa.ge"}],
         "services": [{"name": "Монтаж", "price": 150, "currency": "GEL"}], "amount": 150,
         "comment": "Ключи у охраны"},
        {"number": "01/000002", "city_code": "01", "date": "06.03.2024", "name": "Кафе «Пури»",
         "address": "ул. Пекина, 75", "amount": 1200}
    ])",
        R"({"01": {"name": "Тбилиси", "date": "01.02.2024", "address": "пр. Чавчавадзе, 1",
                              "branch_type": "Офис", "comment": "Главный"}})");
    auto window = make_window();
    theme::apply_theme(*qApp);
    // A fixed size keeps the set of visible widgets from depending on the window's default, since
    // what does not fit is not measured.
    window->resize(1400, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // Holds what was measured outside the main window, until it is joined to the window's findings
    // at the end. Some pages fill it from a popup of their own, others use it only as a container
    // for findings collected elsewhere.
    std::unique_ptr<Scene> popup;
    if (page == "home") {
        ui(window).stackedWidget_pages->setCurrentWidget(ui(window).home_page);
    } else if (page == "filter and sort in force" || page == "filter menu") {
        // With a filter and a sort chosen, both buttons show their active style. The filter menu
        // is then opened again with its choice in force.
        ui(window).btn_clients->click();
        QVERIFY(choose(ui(window).btn_filter, "filter_menu", QStringLiteral("Тбилиси")));
        QVERIFY(choose(ui(window).btn_sort, "sort_menu", QStringLiteral("Дата (сначала новые)")));
        if (page == "filter menu") {
            ui(window).btn_filter->click();
            auto* menu = open_menu("filter_menu");
            QVERIFY(menu);
            // The menu stays open while it is photographed, pointer or not.
            menu->hide_timer->setInterval(60'000);
            // value() gives a null pointer when there is no such entry. Nothing is highlighted
            // then, and the highlighted_measured() check below fails the row instead of letting it
            // pass.
            menu->setActiveAction(menu->actions().value(1)); // the entry under the pointer
            const QPointer<QMenu> open(menu);
            QVERIFY(open && menu->isVisible());
            popup = std::make_unique<Scene>(*window, *menu);
            popup->menu(*menu);
            QVERIFY(highlighted_measured(popup->findings));
        }
    } else if (page == "nothing found") {
        ui(window).btn_clients->click();
        // The filter stays in force while the search finds nothing, so the message is measured
        // together with the active filter button.
        QVERIFY(choose(ui(window).btn_filter, "filter_menu", QStringLiteral("Тбилиси")));
        ui(window).search_input->setText(QStringLiteral("щщщ"));
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("label_no_results"))->isVisible());
    } else if (page == "sort menu") {
        ui(window).btn_clients->click();
        ui(window).btn_sort->click();
        auto* menu = open_menu("sort_menu");
        QVERIFY(menu);
        menu->hide_timer->setInterval(60'000);
        menu->setActiveAction(menu->actions().value(2));
        popup = std::make_unique<Scene>(*window, *menu);
        popup->menu(*menu);
        QVERIFY(highlighted_measured(popup->findings));
    } else if (page == "theme menu") {
        ui(window).btn_settings->click();
        window->settings_panel().open_theme_menu();
        // The theme menu is taken as whatever popup is open now. If none is open, or it is of
        // another type, the cast gives null and the next check stops the row.
        auto* menu = qobject_cast<ModernMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        menu->hide_timer->setInterval(60'000);
        menu->setActiveAction(menu->actions().value(1));
        popup = std::make_unique<Scene>(*window, *menu);
        popup->menu(*menu);
        QVERIFY(highlighted_measured(popup->findings));
    } else if (page == "form lists") {
        // Every box list of the client form, one after the other.
        ui(window).btn_clients->click();
        QTest::mouseClick(ui(window).btn_add, Qt::LeftButton);
        popup = std::make_unique<Scene>(*window);
        for (QComboBox* box :
             {ui(window).input_phone_type, ui(window).input_phone_code, ui(window).input_email_type,
              ui(window).input_service_name, ui(window).input_service_currency}) {
            // Each list opens in a window of its own, so each gets its own Scene, and its findings
            // are gathered in `popup`. The list is closed before the next box opens.
            box->showPopup();
            QAbstractItemView* view = box->view();
            // Highlights the second entry, so each of these boxes needs at least two. With fewer
            // the index is invalid, no row counts as highlighted and the check below fails.
            view->setCurrentIndex(view->model()->index(1, 0));
            QTest::qWait(30);
            QWidget* list = view->window();
            QVERIFY(list && list->isVisible());
            Scene scene(*window, *list);
            scene.popup_list(*box);
            box->hidePopup();
            QVERIFY(highlighted_measured(scene.findings));
            popup->findings.insert(popup->findings.end(), scene.findings.begin(),
                                   scene.findings.end());
        }
    } else if (page == "calendar") {
        ui(window).btn_clients->click();
        QTest::mouseClick(ui(window).btn_add, Qt::LeftButton);
        QCalendarWidget* calendar = ui(window).input_date->calendarWidget();
        // A click on the field's arrow opens it.
        QDateEdit* date = ui(window).input_date;
        // The point lies 12 pixels from the right edge at half height, on the arrow and not on the
        // date's text.
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 12, date->height() / 2));
        QTRY_VERIFY(calendar->isVisible());
        QTest::qWait(30);
        // The month is named.
        bool month_named = false;
        // The stand-alone form is the one for a month named without a day; in Russian it differs
        // from the form used in dates. The check is needed because calendar() skips a button
        // without a text, so a month left blank would go unnoticed.
        const QString month = QLocale().standaloneMonthName(calendar->monthShown());
        for (QToolButton* button : calendar->findChildren<QToolButton*>())
            month_named |=
                button->isVisible() && button->text().compare(month, Qt::CaseInsensitive) == 0;
        QVERIFY2(month_named, qPrintable(month));
        popup = std::make_unique<Scene>(*window, *calendar->window());
        popup->calendar(*calendar);
    } else if (page == "import preview") {
        const QString book = QDir(test_env::temp_dir()).filePath("book.xlsx");
        // The first row reuses the number 01/000001, which the register already holds, and the
        // second, 01/000009, is new. The preview thus has both kinds of row to show.
        workbook_fixture::write_workbook(
            book, {{"01/000001", "05.03.2024", "Снова Альфа"}, {"01/000009", "", "Новый"}});
        dialogs::answer_open_path([book](const QString&) { return QString(book); });
        ui(window).btn_clients->click();
        ui(window).btn_settings->click();
        bool seen = false;
        std::vector<Finding> found;
        // import_data() does not return while its modal dialog is open, so the measuring has to
        // happen from inside the dialog's event loop. The timer looks every 10 ms until the active
        // modal widget is the preview.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QLatin1String("import_preview"))
                return;
            // Stopped before the wait below: qWait() runs the event loop, and a timer still going
            // would enter this handler again in the middle of its work.
            poll.stop();
            seen = true;
            QTest::qWait(30);
            Scene scene(*window, *dialog);
            scene.widgets_of(*dialog);
            scene.table(dialog->findChild<QTableView*>(QStringLiteral("preview_table")));
            // Copied out because the Scene ends with this handler, while the findings are judged
            // after the import has returned. Rejecting the dialog then lets import_data() go on.
            found = scene.findings;
            dialog->reject();
        });
        poll.start();
        window->exchange().import_data();
        // Takes back the answer set above, so the path of this workbook does not reach later rows.
        dialogs::answer_open_path({});
        // Shows that the preview did open. Without it an import that ended early would leave
        // `found` empty for a less telling reason.
        QVERIFY(seen);
        // The marked row was measured with the others.
        QVERIFY(std::any_of(found.begin(), found.end(), [](const Finding& f) {
            return f.what.contains(QStringLiteral("Снова Альфа"));
        }));
        popup = std::make_unique<Scene>(*window);
        popup->findings = found;
    } else if (page == "branch picker") {
        ui(window).btn_clients->click();
        QTest::mouseClick(ui(window).btn_add, Qt::LeftButton);
        // The register has one branch, so a second entry is added by hand: index 1 is highlighted
        // below and has to exist.
        ui(window).input_branch->addItem(QStringLiteral("Батуми"), QStringLiteral("02"));
        ui(window).input_branch->showPopup();
        QAbstractItemView* view = ui(window).input_branch->view();
        view->setCurrentIndex(view->model()->index(1, 0)); // highlighted as under the pointer
        QTest::qWait(50);
        QWidget* list = view->window();
        QVERIFY(list && list->isVisible());
        popup = std::make_unique<Scene>(*window, *list);
        popup->popup_list(*ui(window).input_branch);
        QVERIFY(highlighted_measured(popup->findings));
    } else if (page.startsWith("check: ")) {
        // The live checks under the number and e-mail fields.
        ui(window).btn_clients->click();
        QTest::mouseClick(ui(window).btn_add, Qt::LeftButton);
        // Automatic numbering is switched off first so that the number typed below is the one
        // checked.
        ui(window).check_auto_number->setChecked(false);
        // The three cases against the register: "12a" has a letter, "000001" belongs to client
        // 01/000001, and "000100" is used by nobody. The e-mail below is incomplete in all three,
        // so its message is shown each time.
        const QString number = page == "check: format"  ? "12a"
                               : page == "check: taken" ? "000001"
                                                        : "000100";
        ui(window).input_number->setText(number);
        ui(window).input_email->setText(QStringLiteral("почта@"));
        QTest::qWait(20);
        QVERIFY(!ui(window).label_number_validation->text().isEmpty());
        QVERIFY(!ui(window).label_email_validation->text().isEmpty());
    } else if (page == "branch check: taken") {
        ui(window).btn_branch->click();
        QTest::mouseClick(ui(window).btn_add, Qt::LeftButton);
        ui(window).check_auto_number->setChecked(false);
        // 01 is the number of the one branch in the register, so the check under the field has
        // something to report.
        ui(window).input_number->setText(QStringLiteral("01"));
        QVERIFY(!ui(window).label_number_validation->text().isEmpty());
    } else if (page == "clients" || page == "card" || page == "client form") {
        ui(window).btn_clients->click();
        if (page == "card")
            window->info_panel().on_row_selected(cell(ui(window).table_clients, 0, 0));
        if (page == "client form") {
            // The edit form opens from the card, so a client has to be selected before it.
            window->info_panel().on_row_selected(cell(ui(window).table_clients, 0, 0));
            window->client_form().open_edit_from_info();
        }
    } else if (page == "branches" || page == "branch form") {
        ui(window).btn_branch->click();
        // The row is selected for both pages, so the branch's card is filled before the add form
        // is opened for "branch form".
        window->info_panel().on_row_selected(cell(ui(window).table_branch, 0, 0));
        if (page == "branch form") {
            QTest::mouseClick(ui(window).btn_add, Qt::LeftButton);
            ui(window).input_name->setText(QStringLiteral("Юг"));
            ui(window).check_auto_number->setChecked(false);
        }
    } else if (page == "settings" || page == "columns") {
        ui(window).btn_settings->click();
        if (page == "columns")
            window->settings_panel().open_table_settings();
    }
    // Lets pending layout and paint events run, so the pictures are not taken of a half-built
    // page.
    QTest::qWait(50);

    // The window itself is measured for every page, after any popup. A popup still open does no
    // harm, as it is a separate window and not part of this picture.
    Scene scene(*window);
    scene.widgets();
    if (page == "settings")
        scene.icons(*ui(window).settings_panel);
    scene.table(ui(window).table_clients);
    scene.table(ui(window).table_branch);
    if (popup)
        scene.findings.insert(scene.findings.end(), popup->findings.begin(), popup->findings.end());
    // An empty list would pass the checks below without anything having been tested.
    QVERIFY(!scene.findings.empty());
    QStringList failing;
    // Findings of the number field are gathered apart and checked last. QVERIFY2 leaves the
    // function when it fails, so they are reported only when all else has passed.
    QStringList number_field;
    for (const Finding& finding : scene.findings)
        if (finding.ratio < finding.minimum)
            (finding.what.startsWith("input_number:") ? number_field : failing)
                << QStringLiteral("%1 (%2:1)").arg(finding.what).arg(finding.ratio, 0, 'f', 2);
    // The message lists all failures at once, each with its ratio to two places, such as "label_x:
    // text (3.97:1)", so one run shows everything to be mended in that look and page.
    QVERIFY2(failing.isEmpty(),
             qPrintable(QStringLiteral("below %1:1 (icons %2:1): ").arg(MINIMUM).arg(ICON_MINIMUM) +
                        failing.join("; ")));
    QVERIFY2(number_field.isEmpty(), qPrintable(number_field.join("; ")));
}

QTEST_MAIN(TestTextContrast)
#include "tst_text_contrast.moc"
