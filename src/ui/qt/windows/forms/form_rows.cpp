/*
 * Reads the client form's rows back from their layouts, and builds and fills the widgets that new
 * rows are made of. The readers walk a container through row_layouts, pick widgets by position
 * with widget_at and drop a row that lacks a needed part, so reordering the widgets of a row makes
 * it vanish from the result without an error. Two marks live on the widgets themselves: a property
 * of the price field says the row was filled in, and an item role says an entry was added for a
 * stored value.
 */
#include "ui/qt/windows/forms/form_rows.h"

#include "core/constants/currencies.h"
#include "core/constants/phones.h"
#include "ui/qt/utils/resources.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLayout>
#include <QSignalBlocker>
#include <QVariantMap>

namespace form_rows {

namespace {

// Item data of an entry that shows a stored value not in the list.
constexpr int UNLISTED_ROLE = Qt::UserRole + 100;
const QString UNLISTED_COLOR = QStringLiteral("#facc15");
const QString UNLISTED_NOTE =
    QStringLiteral("Этого значения нет в списке: оно сохранено так и останется, пока вы "
                   "не выберете другое");

// Null for a position past the end, an item that is no widget, or a widget of another type; the
// row readers rely on this to recognise a row's shape.
template <class T> T* widget_at(const QLayout* layout, int position) {
    if (!layout || position >= layout->count())
        return nullptr;
    QLayoutItem* item = layout->itemAt(position);
    return item && item->widget() ? qobject_cast<T*>(item->widget()) : nullptr;
}

// The layouts of the group's row widgets, in order.
std::vector<const QLayout*> row_layouts(const QLayout* container) {
    std::vector<const QLayout*> rows;
    if (!container)
        return rows;
    for (int i = 0; i < container->count(); ++i) {
        // Spacers, nested layouts and widgets without a layout are passed over, so an index in the
        // result need not match the index in the container.
        QLayoutItem* item = container->itemAt(i);
        if (item && item->widget() && item->widget()->layout())
            rows.push_back(item->widget()->layout());
    }
    return rows;
}

} // namespace

std::vector<PhoneRow> phone_rows(const QLayout* container) {
    std::vector<PhoneRow> rows;
    for (const QLayout* layout : row_layouts(container)) {
        if (layout->count() < 3)
            continue;
        PhoneRow row{widget_at<QComboBox>(layout, 0), widget_at<QComboBox>(layout, 1),
                     widget_at<QLineEdit>(layout, 2)};
        if (row.type && row.code && row.number)
            rows.push_back(row);
    }
    return rows;
}

std::vector<EmailRow> email_rows(const QLayout* container) {
    std::vector<EmailRow> rows;
    for (const QLayout* layout : row_layouts(container)) {
        if (layout->count() < 2)
            continue;
        EmailRow row{widget_at<QComboBox>(layout, 0), nullptr, nullptr};
        QWidget* second = widget_at<QWidget>(layout, 1);
        if (!second)
            continue; // a nested layout (the designer's first row) is not an added row
        // The address is either the second widget itself or a line edit somewhere inside it, as
        // when a wrapper also holds the warning label. The warning may stay null; a row without an
        // address is dropped.
        row.address = qobject_cast<QLineEdit*>(second);
        if (!row.address)
            row.address = second->findChild<QLineEdit*>();
        row.warning = second->findChild<QLabel*>();
        if (row.address)
            rows.push_back(row);
    }
    return rows;
}

std::vector<ServiceRow> service_rows(const QLayout* container) {
    std::vector<ServiceRow> rows;
    for (const QLayout* layout : row_layouts(container)) {
        if (layout->count() < 3)
            continue;
        ServiceRow row{widget_at<QComboBox>(layout, 0), widget_at<QLineEdit>(layout, 1),
                       widget_at<QComboBox>(layout, 2)};
        // The currency box is optional here, so users of a ServiceRow must test it for null.
        if (row.name && row.price)
            rows.push_back(row);
    }
    return rows;
}

namespace {
// The price field carries whether its row is filled in.
constexpr char FILLED_IN[] = "service_filled_in";
} // namespace

std::vector<client_input::Service> service_inputs(const QLayout* container) {
    std::vector<client_input::Service> services;
    // A price field that was never marked has no such property, and the invalid QVariant reads as
    // false: the row counts as not filled in.
    for (const ServiceRow& row : service_rows(container))
        services.push_back({row.name->currentText(), row.price->text(),
                            row.currency ? row.currency->currentText() : QString(),
                            row.price->property(FILLED_IN).toBool()});
    return services;
}

void watch_filled_in(const ServiceRow& row) {
    QLineEdit* price = row.price;
    // Captures the price field alone, since the ServiceRow passed in may be a temporary. The field
    // is also the connections' context, so they end when it is deleted.
    const auto mark = [price] {
        price->setProperty(FILLED_IN, true);
    };
    // textEdited and activated fire for the user's actions only, not for setText or
    // setCurrentIndex, so filling a row from code does not mark it.
    QObject::connect(price, &QLineEdit::textEdited, price, mark);
    QObject::connect(row.name, &QComboBox::activated, price, mark);
    if (row.currency)
        QObject::connect(row.currency, &QComboBox::activated, price, mark);
}

void set_filled_in(const ServiceRow& row, bool filled_in) {
    row.price->setProperty(FILLED_IN, filled_in);
}

// The row has no parent yet: the caller owns it until it is placed in a layout or given a parent.
// Without a template layout the style's default margins and spacing stay.
QWidget* make_row(const QWidget* template_row) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    if (const QLayout* model = template_row ? template_row->layout() : nullptr) {
        layout->setContentsMargins(model->contentsMargins());
        layout->setSpacing(model->spacing());
    }
    return row;
}

QPushButton* make_remove_button() {
    auto* button = new QPushButton();
    button->setObjectName(QLatin1String(REMOVE_BUTTON_NAME));
    button->setText(QString());
    button->setIcon(resources::get_icon(QStringLiteral("minus.svg"), QStringLiteral("#ffffff")));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(18, 18);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QSize template_size(const QWidget* from) {
    if (from->testAttribute(Qt::WA_WState_Visible) || from->testAttribute(Qt::WA_Resized))
        return from->size();
    // Before the first layout size() is only a default, so the hint is clamped instead: a hint of
    // 60x20 with a minimum of 80x24 gives 80x24. The maximum is applied last.
    return from->sizeHint().expandedTo(from->minimumSize()).boundedTo(from->maximumSize());
}

void copy_fixed_size(const QWidget* from, QWidget* to) {
    to->setFixedSize(template_size(from));
}

void set_popup(QComboBox* box, int min_popup_width) {
    box->setMaxVisibleItems(5);
    box->view()->setMinimumWidth(min_popup_width);
    box->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QStringList phone_types() {
    return {"Основной", "Рабочий", "Директор", "Бухгалтер", "WhatsApp", "Telegram"};
}

QStringList email_types() {
    return {"Основная", "Рабочая", "Личная", "Бухгалтерия", "Support"};
}

QStringList currency_codes() {
    QStringList codes;
    for (const auto& currency : currencies::CURRENCIES)
        codes << QString::fromUtf8(currency.code);
    return codes;
}

void fill(QComboBox* box, const QStringList& texts) {
    // Otherwise clear() and the refill would reach connected handlers as selection changes the
    // user never made.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(texts);
}

void fill_phone_codes(QComboBox* box) {
    const QSignalBlocker blocker(box);
    box->clear();
    for (const auto& country : phones::COUNTRIES) {
        const QVariantMap entry{{"key", QString::fromUtf8(country.key)},
                                {"name", QString::fromUtf8(country.name)},
                                {"flag", QString::fromUtf8(country.flag)},
                                {"code", QString::fromUtf8(country.code)},
                                {"digits", country.digits}};
        // The map is stored under Qt::UserRole, apart from UNLISTED_ROLE, so marking an entry
        // leaves its country data alone. An entry added by show_value carries no map.
        box->addItem(QString::fromUtf8(country.flag) + u' ' + QString::fromUtf8(country.code),
                     entry);
    }
}

void show_value(QComboBox* box, const QString& text, int insert_before) {
    int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        // With 5 entries, insert_before 2 inserts at 2, while -1 or 5 appends at 5.
        index = (insert_before >= 0 && insert_before < box->count()) ? insert_before : box->count();
        {
            // Inserting can shift the current index and emit a change. The block ends before
            // setCurrentIndex, so handlers hear of the final selection only.
            const QSignalBlocker blocker(box);
            box->insertItem(index, text);
        }
        mark_unlisted(box, index);
    }
    box->setCurrentIndex(index);
}

bool is_unlisted(const QComboBox* box, int index) {
    // Index -1, an empty selection, gives false.
    return index >= 0 && index < box->count() && box->itemData(index, UNLISTED_ROLE).toBool();
}

void mark_unlisted(QComboBox* box, int index, const QString& note) {
    box->setItemData(index, true, UNLISTED_ROLE);
    box->setItemIcon(index, resources::get_icon(QStringLiteral("warning.svg"), UNLISTED_COLOR));
    box->setItemData(index, note.isEmpty() ? UNLISTED_NOTE : note, Qt::ToolTipRole);
}

void drop_unlisted(QComboBox* box) {
    const QSignalBlocker blocker(box);
    // Must be read before the removals, which move the current index.
    const bool on_unlisted = is_unlisted(box, box->currentIndex());
    // Runs backwards because a removal shifts later entries down: going upwards with marked
    // entries at 2 and 3, removing 2 would move the other to 2 and the loop would miss it.
    for (int i = box->count() - 1; i >= 0; --i)
        if (is_unlisted(box, i))
            box->removeItem(i);
    if (on_unlisted && box->count() > 0)
        box->setCurrentIndex(0);
}

} // namespace form_rows
