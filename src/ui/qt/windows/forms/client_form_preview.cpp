// The client form's live preview: the card the information panel shows for
// the form as it is, and the name above it while the form is open.

#include "core/constants/currencies.h"
#include "ui/qt/windows/forms/client_form.h"
#include "ui/qt/windows/forms/form_page.h"
#include "ui/qt/windows/forms/form_rows.h"
#include "ui/qt/windows/info_panel/info_panel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

using info_card::DASH;
using info_card::or_dash;

namespace {

// The UTF-8 bytes are a temporary that lives until the end of the full expression, so the lookup
// and the copy into the QString both finish before it goes.
QString symbol_of(const QString& code) {
    return QString::fromUtf8(currencies::symbol_for(code.toUtf8().constData()));
}

} // namespace

void ClientForm::update_live_preview() {
    if (!form_page.client_form_open())
        return; // the branch form previews itself; a card is not overwritten
    info_panel.show_card(preview_card());
}

InfoCard ClientForm::preview_card() const {
    InfoCard card;
    card.name = or_dash(form.input_name->text().trimmed());
    card.id = or_dash(form.input_id->text().trimmed());
    card.number = or_dash(get_contract_number_from_form());
    // The one text field passed on without or_dash(): the card gets whatever form_date_text()
    // returns, empty or not.
    card.date = form_date_text();
    card.branch = or_dash(form.input_branch->currentText());
    card.address = or_dash(form.input_address->text().trimmed());
    card.type = or_dash(form.input_type->text().trimmed());

    QStringList phones;
    for (const form_rows::PhoneRow& row : form_rows::phone_rows(form.phones_container_layout)) {
        const QString number = row.number->text().trimmed();
        // The number alone decides whether a row is shown; a chosen type or code without a number
        // adds no line.
        if (!number.isEmpty())
            phones << QStringLiteral("• ") + row.type->currentText() + QStringLiteral(" — ") +
                          row.code->currentText() + u' ' + number;
    }
    card.phones = phones.isEmpty() ? DASH : phones.join(u'\n');

    QStringList emails;
    // Serves the fixed first address and the added rows alike. A null type box leaves the type out
    // but keeps the bullet and the dash.
    const auto email = [&emails](const QComboBox* type, const QLineEdit* field) {
        const QString address = field->text().trimmed();
        if (!address.isEmpty())
            emails << QStringLiteral("• ") + (type ? type->currentText() : QString()) +
                          QStringLiteral(" — ") + address;
    };
    email(form.input_email_type, form.input_email);
    for (const form_rows::EmailRow& row : form_rows::email_rows(form.emails_container_layout))
        email(row.type, row.address);
    card.email = emails.isEmpty() ? DASH : emails.join(u'\n');

    QStringList services;
    for (const form_rows::ServiceRow& row :
         form_rows::service_rows(form.services_container_layout)) {
        const QString name = row.name->currentText().trimmed();
        const QString price = row.price->text().trimmed();
        // A row may come without a currency box; the symbol is then looked up for an empty code.
        const QString symbol = symbol_of(row.currency ? row.currency->currentText() : QString());
        // With the name "Visa", the symbol "€" and the price "50" the line is "• Visa — € 50";
        // without the name it is "• — € 50"; without the price it is "• Visa", with no symbol. A
        // row with neither is skipped.
        if (!name.isEmpty() && !price.isEmpty())
            services << QStringLiteral("• ") + name + QStringLiteral(" — ") + symbol + u' ' + price;
        else if (!price.isEmpty())
            services << QStringLiteral("• — ") + symbol + u' ' + price;
        else if (!name.isEmpty())
            services << QStringLiteral("• ") + name;
    }
    card.services = services.isEmpty() ? DASH : services.join(u'\n');

    const QString total = form.input_total->text();
    // ClientFormRows::update_total() writes this line, so "Итоговая сумма — 50" gives "50" and a
    // line ending in the dash gives an empty text, shown as a dash. The amount must not contain
    // that dash itself, as the last one is taken.
    const qsizetype dash = total.lastIndexOf(DASH);
    card.amount = or_dash(dash < 0 ? QString() : total.mid(dash + 1).trimmed());

    card.comment = or_dash(info_card::wrap_long_text(form.input_comment->toPlainText().trimmed()));
    return card;
}

// Lighter than update_live_preview(): it sets only the name and builds no card. In view mode the
// panel's name is left alone.
void ClientForm::update_live_name() {
    if (form_page.mode() == FormMode::view)
        return;
    info_panel.set_name(or_dash(form.input_name->text().trimmed()));
}
