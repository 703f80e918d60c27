#pragma once
// Errors raised by the domain, each with a Russian message meant for the
// user. A UserError says a rule was broken; a StorageError reports a file
// that could not be read or written.

#include <QString>
#include <stdexcept>

class MessageError : public std::runtime_error {
public:
    explicit MessageError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

class UserError : public MessageError {
public:
    using MessageError::MessageError;
};

class StorageError : public MessageError {
public:
    using MessageError::MessageError;
};
