#pragma once
// The clients table's column widths. Number, date, phone, amount and branch
// take the width their header and their texts need; name and address share
// whatever is left, each at least as wide as its header. In a narrow table
// the amount, branch and phone columns give way first (down to their
// header's width) so that name and address keep their share; when the
// window is too narrow even for that the table scrolls sideways. Texts are measured
// on a sample of rows spread over the table, never on every row of a large
// register; a cell cut all the same shows its whole text on hover.

class QTableView;

namespace column_widths {

// Rows measured at most, spread evenly over the table.
inline constexpr int SAMPLE_ROWS = 200;
// The narrowest a name or address column is made.
inline constexpr int MIN_SHARED_WIDTH = 120;
// The share of the table's width the name and address columns keep together
// (half of it each when only one of them is shown) while the amount, branch
// and phone columns can still give way.
inline constexpr int SHARED_PERCENT = 40;

// Measures the table's headers and cells (after a fill, through its model) and lays the columns
// out; from then on keeps them laid out whenever the table's width changes.
void fit(QTableView* table);
// Lays the columns out again from the last measure (after a column was shown
// or hidden). Does nothing before the first fit().
void spread(QTableView* table);

} // namespace column_widths
