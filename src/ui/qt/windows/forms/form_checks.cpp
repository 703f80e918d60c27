/*
 * Stateless helpers behind a form's live checks: one tests text for digits, the others restyle the
 * label or field passed in.
 */
#include "ui/qt/windows/forms/form_checks.h"

#include <QLabel>
#include <QLineEdit>

namespace form_checks {

bool all_digits(const QString& text) {
    // QChar::isDigit would also accept digits of other scripts, so the range is compared directly.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

void set_verdict(QLabel* label, const QString& text, theme::Accent accent) {
    label->setText(text);
    label->setStyleSheet(theme::check_label_style(accent));
}

void set_number_look(QLineEdit* field, const ThemePalette& palette, bool automatic) {
    field->setStyleSheet(
        QStringLiteral("QLineEdit { color: %1; }")
            .arg(QString::fromUtf8(automatic ? palette.text_secondary : palette.text)));
}

} // namespace form_checks
