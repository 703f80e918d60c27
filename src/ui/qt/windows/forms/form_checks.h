#pragma once
// What the client form and the branch form share on `page_add`: the live
// verdict under the number field and the number field's look.

#include "ui/qt/theme.h"
#include "ui/qt/themes/theme_palette.h"

#include <QString>

class QLabel;
class QLineEdit;

namespace form_checks {

// Whether every character is one of 0-9 (true for "").
bool all_digits(const QString& text);
// Writes a verdict under the field in its accent (format problem, taken,
// free) of the current look.
void set_verdict(QLabel* label, const QString& text, theme::Accent accent);
// The number field muted while the program chooses the number, in the
// look's text colour while it is typed by hand.
void set_number_look(QLineEdit* field, const ThemePalette& palette, bool automatic);

} // namespace form_checks
