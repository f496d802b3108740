#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <any>
#include <cmath>
#include <concepts>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

// A value that cannot become the requested type.
class JsonConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Record types that can be built from a JSON object, by name. A record type T offers
//     static T fromJson(const nlohmann::ordered_json& map);   // may throw to refuse the map
//     nlohmann::ordered_json toJson() const;
// and is registered with add<T>("T").
class JsonConvertClassCollection
{
public:
    using FromJson = std::function<std::any(const nlohmann::ordered_json& map)>;

    template <typename T>
    void add(const std::string& name)
    {
        m_builders[name] = [](const nlohmann::ordered_json& map) { return std::any(T::fromJson(map)); };
        m_names[std::type_index(typeid(T))] = name;
    }

    bool contains(const std::string& name) const { return m_builders.count(name) > 0; }
    std::vector<std::string> names() const;
    // The name a type was registered under, or empty.
    std::string nameOf(std::type_index type) const;
    // Runs the registered fromJson; throws JsonConvertError for an unknown name.
    std::any build(const std::string& name, const nlohmann::ordered_json& map) const;

private:
    std::map<std::string, FromJson> m_builders;
    std::map<std::type_index, std::string> m_names;
};

// Registers every record type of the program; lives beside the records (entity/entity_types.cpp).
void registerEntityTypes(JsonConvertClassCollection& classes);

// Lenient JSON-to-field conversion: numbers given as text, booleans given as 0/1 or text and
// nested records become the field's type; whatever cannot gives no value, so the field keeps
// its default. Target types: QString / std::string, integers, floating point, QDateTime, bool,
// JsonConvert::Map (a JSON object), JsonConvert::Json (any value) and registered records.
class JsonConvert
{
public:
    using Json = nlohmann::ordered_json;
    using Map = Json::object_t;

    JsonConvert();

    // Never throws: absent for null, for what cannot be converted, and after a failure (which
    // writes an "asT<...>" debug line).
    template <typename T>
    std::optional<T> convert(const Json& value);
    template <typename T>
    std::optional<T> convert(const Json* value)
    {
        return value ? convert<T>(*value) : std::nullopt;
    }
    // The member key of an object; absent when the object lacks it or is no object.
    template <typename T>
    std::optional<T> convertField(const Json& object, const std::string& key)
    {
        if (!object.is_object())
            return std::nullopt;
        auto it = object.find(key);
        return it == object.end() ? std::nullopt : convert<T>(*it);
    }

    // The conversion proper; throws JsonConvertError (or whatever a record's fromJson throws).
    template <typename T>
    std::optional<T> _asT(const Json& value);

    JsonConvertClassCollection& classes() { return m_classes; }
    const JsonConvertClassCollection& classes() const { return m_classes; }

    template <typename T>
    std::string typeName() const;

    // The one checked way from a JSON value to a whole number, used by every integer field: a JSON number or a
    // numeric text whose value lies in [min, max]. A fraction is cut toward zero (Truncate) or refused (Refuse).
    // Absent for anything else; `why` (when given) is then set for a number that was refused (out of range, a
    // refused fraction, not finite) and left empty for a value that is no number at all. No value, however
    // large, reaches an unchecked cast.
    enum class Fraction { Truncate, Refuse };
    static std::optional<long long> wholeNumber(const Json& value, long long min, long long max,
                                                Fraction fraction, std::string* why = nullptr);
    // A value named by its type and size, for a log line about a value the program cannot use: it is never
    // written out, whatever its size.
    static std::string describe(const Json& value);

    // The text form of a value: a text as it is, anything else as its JSON text.
    static std::string textOf(const Json& value);
    // Decimal integer, optionally signed, surrounding blanks allowed.
    static std::optional<long long> parseInteger(const std::string& text);
    // Decimal real (exponent allowed), surrounding blanks allowed.
    static std::optional<double> parseReal(const std::string& text);
    // ISO 8601 date or date-time: "2024-03-14", "2024-03-14 09:00:00", "2024-03-14T09:00:00.5Z",
    // "20240314T090000+0800". Without a zone it is local time; with one the result is UTC.
    static std::optional<QDateTime> parseDateTime(const std::string& text);

private:
    template <typename T>
    std::optional<T> _alreadyT(const Json& value);
    template <typename T>
    static std::optional<T> _integer(const Json& value, std::string* why);
    void _reportFailure(const std::string& typeName, const std::string& failure) const;
    static std::string _demangled(const std::type_info& type);

    JsonConvertClassCollection m_classes;
};

extern JsonConvert jsonConvert;

namespace jsonconvert_detail {
template <typename T>
concept Text = std::same_as<T, QString> || std::same_as<T, std::string>;
template <typename T>
concept Integer = std::integral<T> && !std::same_as<T, bool>;
template <typename T>
concept Real = std::floating_point<T>;

template <Text T>
T makeText(const std::string& text)
{
    if constexpr (std::same_as<T, QString>)
        return QString::fromStdString(text);
    else
        return text;
}
} // namespace jsonconvert_detail

template <typename T>
std::string JsonConvert::typeName() const
{
    using namespace jsonconvert_detail;
    if constexpr (std::same_as<T, QString>)
        return "QString";
    else if constexpr (std::same_as<T, std::string>)
        return "std::string";
    else if constexpr (std::same_as<T, QDateTime>)
        return "QDateTime";
    else if constexpr (std::same_as<T, Map>)
        return "Map";
    else if constexpr (std::same_as<T, Json>)
        return "Json";
    else if constexpr (Integer<T> || Real<T> || std::same_as<T, bool>)
        return _demangled(typeid(T));
    else {
        std::string registered = m_classes.nameOf(std::type_index(typeid(T)));
        return registered.empty() ? _demangled(typeid(T)) : registered;
    }
}

template <typename T>
std::optional<T> JsonConvert::_integer(const Json& value, std::string* why)
{
    // Wider unsigned targets are bounded by the largest signed 64-bit value.
    constexpr long long max = static_cast<unsigned long long>(std::numeric_limits<T>::max()) >
                                      static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                                  ? std::numeric_limits<long long>::max()
                                  : static_cast<long long>(std::numeric_limits<T>::max());
    constexpr long long min = static_cast<long long>(std::numeric_limits<T>::min());
    if (auto whole = wholeNumber(value, min, max, Fraction::Truncate, why))
        return static_cast<T>(*whole);
    return std::nullopt;
}

template <typename T>
std::optional<T> JsonConvert::_alreadyT(const Json& value)
{
    using namespace jsonconvert_detail;
    if constexpr (Text<T>) {
        if (value.is_string())
            return makeText<T>(value.get_ref<const std::string&>());
    } else if constexpr (std::same_as<T, bool>) {
        if (value.is_boolean())
            return value.get<bool>();
    } else if constexpr (Integer<T>) {
        if (value.is_number_integer())
            return _integer<T>(value, nullptr);
    } else if constexpr (Real<T>) {
        if (value.is_number_float())
            return static_cast<T>(value.get<double>());
    } else if constexpr (std::same_as<T, Map>) {
        if (value.is_object())
            return value.get_ref<const Map&>();
    } else if constexpr (std::same_as<T, Json>) {
        return value;
    }
    return std::nullopt;
}

template <typename T>
std::optional<T> JsonConvert::_asT(const Json& value)
{
    using namespace jsonconvert_detail;
    const std::string text = textOf(value);
    if constexpr (Text<T>) {
        return makeText<T>(text);
    } else if constexpr (std::same_as<T, bool>) {
        if (text == "0" || text == "1")
            return text == "1";
        return text == "true";
    } else if constexpr (Integer<T>) {
        std::string why;
        if (auto whole = _integer<T>(value, &why))
            return whole;
        if (!why.empty())
            throw JsonConvertError(why);
        return std::nullopt;
    } else if constexpr (Real<T>) {
        if (auto real = parseReal(text))
            return static_cast<T>(*real);
        throw JsonConvertError("invalid number: " + text);
    } else if constexpr (std::same_as<T, QDateTime>) {
        if (auto dateTime = parseDateTime(text))
            return dateTime;
        throw JsonConvertError("invalid date-time: " + text);
    } else if constexpr (std::same_as<T, Json>) {
        return value;
    } else if constexpr (std::same_as<T, Map>) {
        if (value.is_object())
            return value.get_ref<const Map&>();
        throw JsonConvertError(std::string("not a map: ") + value.type_name());
    } else {
        const std::string name = m_classes.nameOf(std::type_index(typeid(T)));
        if (name.empty() || !m_classes.contains(name))
            throw JsonConvertError(typeName<T>() + " unimplemented,you can try running the app again");
        if (!value.is_object())
            throw JsonConvertError(std::string("not a map: ") + value.type_name());
        return std::any_cast<T>(m_classes.build(name, value));
    }
}

template <typename T>
std::optional<T> JsonConvert::convert(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    if (auto same = _alreadyT<T>(value))
        return same;
    try {
        return _asT<T>(value);
    } catch (const std::exception& failure) {
        _reportFailure(typeName<T>(), failure.what());
    } catch (...) {
        _reportFailure(typeName<T>(), "unknown failure");
    }
    return std::nullopt;
}
