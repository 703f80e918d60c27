#include "core/errors.h"

UserError::UserError(const QString& message) : std::runtime_error(message.toUtf8().toStdString()) {}

StorageError::StorageError(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()) {}
