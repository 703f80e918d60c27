#pragma once
// The finance figures as a workbook: a sheet of the branches (a row per
// branch and currency, then the totals per currency) and a sheet of the
// months (a row per month and currency). Sums are numbers, never added
// across currencies.

#include "core/services/finance_service.h"

#include <QString>

namespace finance_workbook {

// Writes the workbook to `path`, replacing it. `about` (the period and the
// branch, in words) is the title of the branches sheet's last row. Raises
// UserError when the file cannot be written.
void write(const QString& path, const finance_service::Figures& figures, const QString& about);

} // namespace finance_workbook
