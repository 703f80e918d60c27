#include "core/utils/validators.h"

#include <QRegularExpression>

namespace validators {

std::optional<QString> validate_email(const QString& email) {
    if (email.isEmpty())
        return std::nullopt;
    // Only the beginning is examined: name, "@", domain, ".", something.
    static const QRegularExpression shape(QStringLiteral(R"(^[^@]+@[^@]+\.[^@]+)"));
    if (shape.match(email).hasMatch())
        return std::nullopt;
    return QStringLiteral("Неверный email");
}

} // namespace validators
