#pragma once

#include <QString>
#include <optional>

namespace validators {

// "Неверный email" when `email` is not empty and lacks the shape
// name@domain.tld at its beginning; no value otherwise.
std::optional<QString> validate_email(const QString& email);

} // namespace validators
