#pragma once
// "Сохранить в PDF" for a client's card and for the clients list as the
// page shows it (its visible columns, its search, branch filter and sort).
// Only texts go to the PDF module: the card's values, and the register
// cache's cells of the listed positions.

#include "core/services/client_view.h"
#include "core/storage/client_card.h"
#include "core/storage/register_cache.h"
#include "ui/qt/utils/pdf_report.h"

#include <QDateTime>

#include <array>

class ClientsPage;
class QWidget;

namespace clients_pdf {

// The card: every value under its caption, the services with their
// currencies, the branch.
pdf_report::Document card_document(const client_card::Texts& card, const QDateTime& made);

// The list: the listed positions in their order, the columns marked
// visible, a header with the date, the count and what narrows the list.
pdf_report::Document list_document(const register_cache::Listing& listing,
                                   const std::array<bool, register_cache::COLUMN_COUNT>& visible,
                                   const client_view::ViewState& view, const QDateTime& made);
// The same for what the clients page lists now.
pdf_report::Document page_document(const ClientsPage& page, const QDateTime& made);

// Ask for a file, write, say so and offer to open it.
void save_card(QWidget* window, const client_card::Texts& card);
void save_list(QWidget* window, const ClientsPage& page);

} // namespace clients_pdf
