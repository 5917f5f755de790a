#pragma once

#include "foundation/core/json.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace foundation {

// The failure of the whole system: raised by the API client for server and
// network failures, and by feature code for refused actions, missing rights
// and outcomes it cannot confirm. `message` is what the user is shown.
class ApiFailure : public std::exception {
public:
    explicit ApiFailure(QString message, std::optional<int> status = std::nullopt,
                        std::optional<int> code = std::nullopt, std::optional<Json> data = std::nullopt,
                        bool connectionFailed = false)
        : message_(std::move(message)),
          status_(status),
          code_(code),
          data_(std::move(data)),
          connectionFailed_(connectionFailed),
          what_(message_.toStdString())
    {
    }

    const QString& message() const noexcept { return message_; }
    std::optional<int> status() const noexcept { return status_; }
    std::optional<int> code() const noexcept { return code_; }
    const std::optional<Json>& data() const noexcept { return data_; }
    bool connectionFailed() const noexcept { return connectionFailed_; }
    QString toString() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    std::optional<int> status_;
    std::optional<int> code_;
    std::optional<Json> data_;
    bool connectionFailed_ = false;
    std::string what_;
};

// Invalid form input: a message per field key (the request body's JSON key),
// never empty, in insertion order. The failure's own message is the first one.
class FieldFailures : public ApiFailure {
public:
    using Fields = std::vector<std::pair<QString, QString>>;

    explicit FieldFailures(Fields fields) : ApiFailure(firstMessage(fields)), fields_(std::move(fields)) {}

    const Fields& fields() const noexcept { return fields_; }
    std::optional<QString> messageFor(const QString& key) const
    {
        for (const auto& [k, v] : fields_) {
            if (k == key) {
                return v;
            }
        }
        return std::nullopt;
    }

private:
    static QString firstMessage(const Fields& fields)
    {
        if (fields.empty()) {
            throw std::invalid_argument("FieldFailures needs at least one field");
        }
        return fields.front().second;
    }
    Fields fields_;
};

} // namespace foundation
