#pragma once

// Writing the development backend's records into the documents of its state
// file and reading them back: DEV_KEEP_FIELDS(Type, a, b, ...) gives a record
// type both directions; optional members are null when empty.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace nlohmann {
template <class T>
struct adl_serializer<std::optional<T>> {
    template <class BasicJson>
    static void to_json(BasicJson& json, const std::optional<T>& value)
    {
        if (value) {
            json = *value;
        } else {
            json = nullptr;
        }
    }
    template <class BasicJson>
    static void from_json(const BasicJson& json, std::optional<T>& value)
    {
        if (json.is_null()) {
            value.reset();
        } else {
            value = json.template get<T>();
        }
    }
};
} // namespace nlohmann

#define DEV_KEEP_FIELDS(Type, ...)                                                                             \
    [[maybe_unused]] inline void to_json(nlohmann::ordered_json& nlohmann_json_j, const Type& nlohmann_json_t) \
    {                                                                                                          \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                               \
    }                                                                                                          \
    [[maybe_unused]] inline void from_json(const nlohmann::ordered_json& nlohmann_json_j, Type& nlohmann_json_t) \
    {                                                                                                          \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM, __VA_ARGS__))                             \
    }

namespace testsupport {

// Bytes (pictures, uploaded files) as text a document can hold.
std::string devBase64(const std::string& bytes);
std::string devFromBase64(const std::string& text);

} // namespace testsupport
