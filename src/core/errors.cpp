/*
 * Keeps the message as UTF-8 in what(), from which message() decodes it.
 */
#include "core/errors.h"

MessageError::MessageError(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()) {}
