/*
 * Builds the added phone, e-mail and service rows of the client form, and keeps the user's own
 * service names and the last one used in the settings store. A picked service goes through
 * handle_service_choice() and a typed one ends in finish_custom_service_input(); both learn the
 * name through remember_service_text(). Name boxes are filled from the store by
 * load_service_items(), which also wires a box the first time and marks it with properties that
 * the refresh and the event filter rely on. Row edits and removals are announced by changed(), and
 * a change to a service's price or currency also recalculates the total line.
 */
#include "ui/qt/windows/forms/client_form_rows.h"

#include "core/utils/validators.h"
#include "ui/qt/theme.h"
#include "ui/qt/windows/forms/form_rows.h"
#include "ui/qt/windows/forms/phone_code_box.h"
#include "ui/qt/windows/forms/service_combo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString CUSTOM_ENTRY = QString::fromUtf8(service_combo::CUSTOM_ENTRY);
const QString CUSTOM_SERVICES_KEY = QStringLiteral("custom_services");
const QString LAST_SERVICE_KEY = QStringLiteral("last_service");

// Typed names shorter than this (in characters) are dropped.
constexpr int MIN_CUSTOM_NAME = 2;

// Counts code points, not UTF-16 units: a single emoji outside the basic plane has a QString size
// of 2 but counts as 1 here, so it is too short for a name.
qsizetype characters(const QString& text) {
    return text.toUcs4().size();
}

// Leaves the current choice as it is when the text is not in the list, so callers need not check
// first.
void select_text(QComboBox* box, const QString& text) {
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
}

} // namespace

ClientFormRows::ClientFormRows(const FormObjects& form, QSettings& store)
    : form(form), store(store) {
    // The first service row's name box.
    load_service_items(form.input_service_name);
    form_rows::watch_filled_in(
        {form.input_service_name, form.input_service_price, form.input_service_currency});
}

// ---------------------------------------------------------------- service names

QStringList ClientFormRows::get_custom_services() const {
    const QVariant value = store.value(CUSTOM_SERVICES_KEY);
    QStringList names;
    // What comes back depends on the store's backend, so each form a list of names can take is
    // read. A missing key gives an invalid value and ends in the default branch as an empty list.
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QVariantList:
        for (const QVariant& item : value.toList())
            if (item.typeId() == QMetaType::QString)
                names << item.toString();
        return names;
    case QMetaType::QString:
        // The native store writes a list of one name as that name alone.
        if (!value.toString().isEmpty())
            names << value.toString();
        return names;
    default:
        return names;
    }
}

// Replaces the whole list, so callers read it, change it and pass it back. The sync writes it out
// at once.
void ClientFormRows::save_custom_services(const QStringList& names) {
    store.setValue(CUSTOM_SERVICES_KEY, names);
    store.sync();
}

QString ClientFormRows::get_last_service() const {
    return store.value(LAST_SERVICE_KEY, QString()).toString().trimmed();
}

void ClientFormRows::save_last_service(const QString& text) {
    const QString name = text.trimmed();
    // The custom entry is a command in the list, not a service; neither it nor a blank text may
    // replace the last real name.
    if (name.isEmpty() || name == CUSTOM_ENTRY)
        return;
    store.setValue(LAST_SERVICE_KEY, name);
    store.sync();
}

void ClientFormRows::remember_service_text(const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty() || name == CUSTOM_ENTRY)
        return;
    QStringList custom = get_custom_services();
    // Built-in names are not copied into the user's list, but they still become the last service
    // below. The comparison is case-sensitive, so "Visa" and "visa" are two names.
    if (!service_combo::default_services().contains(name) && !custom.contains(name)) {
        custom << name;
        save_custom_services(custom);
    }
    save_last_service(name);
}

void ClientFormRows::delete_custom_service(const QString& text) {
    const QString name = text.trimmed();
    if (service_combo::default_services().contains(name))
        return;
    QStringList custom = get_custom_services();
    custom.removeOne(name);
    save_custom_services(custom);
    // A deleted name must not remain the last service, which load_service_items() offers to boxes
    // with no choice yet.
    if (get_last_service() == name) {
        store.setValue(LAST_SERVICE_KEY, QString());
        store.sync();
    }
    refresh_all_service_combos();
}

// Refills a box from the store while keeping its choice; safe to repeat, since the wiring at the
// end is done once per box.
void ClientFormRows::load_service_items(QComboBox* box) {
    // The text and its unlisted mark have to be read before clear() wipes them.
    const QString noted = box->currentText().trimmed();
    const bool noted_unlisted = form_rows::is_unlisted(box, box->currentIndex());
    const QString last = get_last_service();
    const QStringList entries = service_combo::entries(get_custom_services());
    {
        // Without this, clearing and refilling would send out index and text changes for choices
        // the user never made.
        const QSignalBlocker blocker(box);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setProperty(service_combo::CUSTOM_INPUT_MODE, false);
        box->setEditable(false);
        box->clear();
        box->addItems(entries);
        // A stored name from outside the lists stays offered in its box.
        if (noted_unlisted && !entries.contains(noted)) {
            // Goes in just before the last entry, which stays last. With 5 entries it is inserted
            // at index 4; the count is then 6, so count() - 2 marks that same index 4.
            box->insertItem(box->count() - 1, noted);
            form_rows::mark_unlisted(box, box->count() - 2);
        }
        // The noted name comes first, and the last service is used only when nothing real was
        // noted. A noted name that is no longer listed selects nothing here;
        // refresh_all_service_combos() handles that case.
        if (!noted.isEmpty() && noted != CUSTOM_ENTRY)
            select_text(box, noted);
        else if (!last.isEmpty())
            select_text(box, last);
    }
    // The old delegate is released from the event loop, not at once, because a reload can start
    // from a press inside this box's own popup.
    QAbstractItemDelegate* previous = box->itemDelegate();
    box->setItemDelegate(new ServiceComboDelegate(box, service_combo::default_services()));
    if (qobject_cast<ServiceComboDelegate*>(previous))
        previous->deleteLater();

    // Boxes are reloaded many times; connecting again on each reload would handle one pick several
    // times.
    if (box->property(service_combo::SERVICE_CONNECTED).toBool())
        return;
    // activated comes only from the user's own pick, so selections made in code are not learnt as
    // services.
    connect(box, &QComboBox::activated, this,
            [this, box](int index) { handle_service_choice(box, index); });
    QWidget* viewport = box->view()->viewport();
    viewport->installEventFilter(this);
    // Tracking delivers moves with no button held, which the cursor change over the cross needs.
    viewport->setMouseTracking(true);
    // Events arrive at the popup's viewport, so it carries a pointer back to its box for
    // eventFilter().
    viewport->setProperty(service_combo::SERVICE_COMBO, QVariant::fromValue<QObject*>(box));
    box->setProperty(service_combo::SERVICE_CONNECTED, true);
}

void ClientFormRows::refresh_all_service_combos() {
    const QStringList builtins = service_combo::default_services();
    for (QComboBox* box : form.page_add->findChildren<QComboBox*>()) {
        // The first test passes over phone, e-mail and currency boxes. The second spares a box
        // being typed in, since a reload would make it non-editable and lose the text.
        if (!box->property(service_combo::SERVICE_CONNECTED).toBool() ||
            box->property(service_combo::CUSTOM_INPUT_MODE).toBool())
            continue;
        QString wanted = box->currentText().trimmed();
        const bool unlisted = form_rows::is_unlisted(box, box->currentIndex());
        load_service_items(box);
        // A name that has just been deleted gives way to the last service. If that was the deleted
        // name too, it is now empty and the box keeps what the reload chose.
        if (!unlisted && !builtins.contains(wanted) && !get_custom_services().contains(wanted))
            wanted = get_last_service();
        if (!wanted.isEmpty())
            select_text(box, wanted);
    }
    // The reloads run with signals blocked, so listeners are told once here.
    emit changed();
}

void ClientFormRows::handle_service_choice(QComboBox* box, int index) {
    if (form_rows::is_unlisted(box, index)) {
        // A stored name kept from outside the lists is not learnt as one's own.
        emit changed();
        return;
    }
    const QString text = box->itemText(index).trimmed();
    if (text != CUSTOM_ENTRY) {
        remember_service_text(text);
        return;
    }
    // From here until finish_custom_service_input() the box is in typing mode, and refreshes leave
    // it alone.
    box->setProperty(service_combo::CUSTOM_INPUT_MODE, true);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    QLineEdit* edit = box->lineEdit();
    edit->clear();
    // If the box was already editable, its line edit may still hold the handlers of an earlier
    // pick.
    disconnect(edit, &QLineEdit::returnPressed, this, nullptr);
    disconnect(edit, &QLineEdit::editingFinished, this, nullptr);
    connect(edit, &QLineEdit::returnPressed, this,
            [this, box] { finish_custom_service_input(box); });
    service_combo::keep_focus_through_window_changes(box);
    // Enter raises both returnPressed and editingFinished; the second call finds typing mode off
    // and returns. Losing focus because the window changed does not end the input.
    connect(edit, &QLineEdit::editingFinished, this, [this, box, edit] {
        if (!service_combo::left_by_window_change(edit))
            finish_custom_service_input(box);
    });
    // Focus waits until the pick has been handled. The box as context cancels the call if it is
    // destroyed first, and the line edit is null if typing has ended by then.
    QTimer::singleShot(0, box, [box] {
        if (box->lineEdit())
            box->lineEdit()->setFocus();
    });
}

void ClientFormRows::finish_custom_service_input(QComboBox* box) {
    if (!box->property(service_combo::CUSTOM_INPUT_MODE).toBool())
        return;
    // Cleared before anything else, so an editingFinished raised while the line edit goes away
    // cannot run this twice.
    box->setProperty(service_combo::CUSTOM_INPUT_MODE, false);
    // Read before setEditable(false), which removes the line edit.
    const QString text = box->lineEdit() ? box->lineEdit()->text().trimmed() : QString();
    box->setEditable(false);
    // "A" is dropped and "AB" is kept; surrounding spaces do not count.
    const bool kept = characters(text) >= MIN_CUSTOM_NAME;
    if (kept) {
        remember_service_text(text);
        refresh_all_service_combos();
    }
    // After a dropped text, a box still standing on the custom entry gets the last service here.
    load_service_items(box);
    if (kept)
        select_text(box, text);
    emit changed();
}

bool ClientFormRows::eventFilter(QObject* obj, QEvent* event) {
    // The press zone is wider than the cursor's, so a press just beside the
    // cross counts.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress)
        return false;
    // Only viewports marked by load_service_items() carry this property; events of other objects
    // pass through.
    const QVariant property = obj->property(service_combo::SERVICE_COMBO);
    if (!property.isValid() || !obj->isWidgetType())
        return false;
    auto* box = qobject_cast<QComboBox*>(property.value<QObject*>());
    if (!box)
        return false;
    auto* viewport = static_cast<QWidget*>(obj);
    QAbstractItemView* view = box->view();
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QModelIndex index = view->indexAt(pos);
    const QRect entry = index.isValid() ? view->visualRect(index) : QRect();
    // Measured from the entry's right edge: for an entry starting at x = 0 and 200 wide, a zone of
    // 20 begins at x = 180.
    const auto in_zone = [&](int width) {
        return index.isValid() && pos.x() >= entry.x() + entry.width() - width;
    };
    if (type == QEvent::MouseMove) {
        viewport->setCursor(in_zone(service_combo::CROSS_HOVER_ZONE) ? Qt::PointingHandCursor
                                                                     : Qt::ArrowCursor);
        return false;
    }
    // A press elsewhere, or on an entry without a cross, goes on to the view as an ordinary pick.
    if (!in_zone(service_combo::CROSS_PRESS_ZONE) ||
        !service_combo::has_cross(index, service_combo::default_services()))
        return false;
    // Copied first: the deletion refills the list, after which the index is no longer valid.
    const QString text = index.data().toString();
    delete_custom_service(text);
    const QString noted = box->currentText().trimmed();
    // The refresh inside delete_custom_service() skips a box in typing mode, so this box is
    // reloaded on its own as well.
    load_service_items(box);
    if (noted == text.trimmed())
        box->setCurrentText(get_last_service());
    box->showPopup();
    // Swallows the press, which the view would otherwise take as picking the entry.
    return true;
}

// ---------------------------------------------------------------- rows

void ClientFormRows::remove_row(QLayout* container, QWidget* row, bool service_row) {
    // The row leaves the layout at once, so lookups through the container no longer find it, but
    // it is destroyed later: the minus button whose click leads here sits inside it.
    container->removeWidget(row);
    row->hide();
    row->deleteLater();
    QTimer::singleShot(0, this, [this, service_row] {
        emit changed();
        if (service_row)
            update_total();
    });
}

// The flag tells remove_row() whether the total has to be recalculated. The button belongs to the
// row, so the connection ends with it.
void ClientFormRows::attach_remove_button(QLayout* container, QWidget* row, QHBoxLayout* layout,
                                          bool service_row) {
    QPushButton* minus = form_rows::make_remove_button();
    layout->addWidget(minus);
    connect(minus, &QPushButton::clicked, this,
            [this, container, row, service_row] { remove_row(container, row, service_row); });
}

void ClientFormRows::add_phone_row() {
    QWidget* row = form_rows::make_row(form.phones_widget);
    auto* layout = static_cast<QHBoxLayout*>(row->layout());

    auto* type = new QComboBox(row);
    form_rows::fill(type, form_rows::phone_types());
    form_rows::set_popup(type, 170);
    form_rows::copy_fixed_size(form.input_phone_type, type);
    auto* code = new QComboBox(row);
    form_rows::fill_phone_codes(code);
    form_rows::set_popup(code, 170);
    phone_code_box::show_codes_whole(code);
    form_rows::copy_fixed_size(form.input_phone_code, code);
    for (QComboBox* box : {type, code})
        box->setCursor(Qt::PointingHandCursor);
    auto* number = new QLineEdit(row);
    number->setClearButtonEnabled(true);
    number->setPlaceholderText(QStringLiteral("Телефон"));
    number->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    number->setFixedHeight(form_rows::template_size(form.input_phone).height());

    layout->addWidget(type);
    layout->addWidget(code);
    layout->addWidget(number);
    attach_remove_button(form.phones_container_layout, row, layout, false);
    form.phones_container_layout->addWidget(row);

    // Connected after the boxes are filled, so building the row announces nothing. None is needed:
    // a row with an empty number adds no line to the preview.
    for (QComboBox* box : {type, code})
        connect(box, &QComboBox::currentIndexChanged, this, &ClientFormRows::changed);
    connect(number, &QLineEdit::textChanged, this, &ClientFormRows::changed);
}

void ClientFormRows::add_email_row() {
    QWidget* row = form_rows::make_row(form.emails_widget);
    auto* layout = static_cast<QHBoxLayout*>(row->layout());

    auto* type = new QComboBox(row);
    form_rows::fill(type, form_rows::email_types());
    form_rows::set_popup(type, 170);
    form_rows::copy_fixed_size(form.input_email_type, type);
    type->setCursor(Qt::PointingHandCursor);

    auto* wrapper = new QWidget(row);
    auto* wrapper_layout = new QVBoxLayout(wrapper);
    // The top margin of 18 equals the 2 of spacing plus the label's 16 below the address, which
    // keeps the address box centred in the row.
    wrapper_layout->setContentsMargins(0, 18, 0, 0);
    wrapper_layout->setSpacing(2);
    auto* address = new QLineEdit(wrapper);
    address->setClearButtonEnabled(true);
    address->setPlaceholderText(QStringLiteral("name@example.com"));
    address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    address->setFixedHeight(form_rows::template_size(form.input_email).height());
    auto* warning = new QLabel(wrapper);
    // A fixed height reserves the space, so the row does not jump when a warning appears.
    warning->setFixedHeight(16);
    warning->setText(QString());
    warning->setStyleSheet(theme::check_label_style(theme::Accent::email));
    wrapper_layout->addWidget(address);
    wrapper_layout->addWidget(warning);

    layout->addWidget(type);
    layout->addWidget(wrapper);
    attach_remove_button(form.emails_container_layout, row, layout, false);
    form.emails_container_layout->addWidget(row);

    connect(type, &QComboBox::currentIndexChanged, this, &ClientFormRows::changed);
    connect(address, &QLineEdit::textChanged, this, [this, address, warning] {
        emit changed();
        validate_email_field(address, warning);
    });
}

void ClientFormRows::add_service_row() {
    QWidget* row = form_rows::make_row(form.services_widget);
    auto* layout = static_cast<QHBoxLayout*>(row->layout());

    auto* name = new QComboBox(row);
    name->setCursor(Qt::PointingHandCursor);
    // The new box has no text to keep, so it starts on the last service, if that is still listed.
    load_service_items(name);
    form_rows::copy_fixed_size(form.input_service_name, name);
    auto* price_field = new QLineEdit(row);
    price_field->setClearButtonEnabled(true);
    price_field->setPlaceholderText(QStringLiteral("Цена"));
    price_field->setFixedHeight(form_rows::template_size(form.input_service_price).height());
    auto* currency = new QComboBox(row);
    form_rows::fill(currency, form_rows::currency_codes());
    form_rows::set_popup(currency, 100);
    form_rows::copy_fixed_size(form.input_service_currency, currency);
    currency->setCursor(Qt::PointingHandCursor);

    layout->addWidget(name);
    layout->addWidget(price_field);
    layout->addWidget(currency);
    attach_remove_button(form.services_container_layout, row, layout, true);
    form.services_container_layout->addWidget(row);

    connect(currency, &QComboBox::currentIndexChanged, this, [this] {
        emit changed();
        update_total();
    });
    // The order matters to a listener that reads the total line: it must be rewritten before
    // changed() goes out. update_total() also emits changed() itself.
    connect(price_field, &QLineEdit::textChanged, this, [this] {
        update_total();
        emit changed();
    });
    connect(name, &QComboBox::currentTextChanged, this, &ClientFormRows::changed);
    form_rows::watch_filled_in({name, price_field, currency});
    // Unlike an empty phone row, this one may already show a preselected service name, so the
    // preview has to be told.
    emit changed();
}

void ClientFormRows::remove_added_rows_by_minus_buttons() {
    // Collected before any click, because each click takes a row out of its layout and would shift
    // the indexes of a loop still running. Rows without the named button stay.
    QList<QPushButton*> buttons;
    for (QVBoxLayout* container : {form.services_container_layout, form.phones_container_layout,
                                   form.emails_container_layout}) {
        for (int i = 0; i < container->count(); ++i) {
            QWidget* row = container->itemAt(i)->widget();
            // Layout items such as spacers hold no widget.
            if (!row)
                continue;
            if (auto* minus =
                    row->findChild<QPushButton*>(QLatin1String(form_rows::REMOVE_BUTTON_NAME)))
                buttons << minus;
        }
    }
    for (QPushButton* minus : buttons)
        minus->click();
}

void ClientFormRows::validate_email_field(QLineEdit* field, QLabel* label) {
    const QString address = field->text().trimmed();
    // A true result from validate_email() means a complaint, not a pass; an empty field is not
    // complained about.
    if (address.isEmpty() || !validators::validate_email(address)) {
        label->setText(QString());
        return;
    }
    // The warning's shade follows the look chosen since the label was made.
    const QString style = theme::check_label_style(theme::Accent::email);
    // This runs on each keystroke, and setting a style sheet makes the label restyle itself, so an
    // unchanged one is not set again.
    if (label->styleSheet() != style)
        label->setStyleSheet(style);
    label->setText(QStringLiteral("\u26A0\uFE0F Почта выглядит странно"));
}

// ---------------------------------------------------------------- total

void ClientFormRows::update_total() {
    const QString amount = client_input::running_total(
        form_rows::service_inputs(form.services_container_layout), kept_amount);
    // The preview's amount is read back from this line.
    form.input_total->setText(amount.isEmpty() ? QStringLiteral("Итоговая сумма —")
                                               : QStringLiteral("Итоговая сумма — ") + amount);
    // Sent after the text is set, so the preview reads the new amount.
    emit changed();
}
