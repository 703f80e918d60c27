#pragma once
// Errors raised by the domain. A UserError carries a Russian message meant for
// the user (a rule was broken); a StorageError reports a file that could not
// be read or written.

#include <QString>
#include <stdexcept>

class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

class StorageError : public std::runtime_error {
public:
    explicit StorageError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};
