#include "entity/json_convert_content.h"

#include "utils/stacktrace/call_stack.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTimeZone>

#include <charconv>

JsonConvert jsonConvert;

std::vector<std::string> JsonConvertClassCollection::names() const
{
    std::vector<std::string> result;
    for (const auto& entry : m_builders)
        result.push_back(entry.first);
    return result;
}

std::string JsonConvertClassCollection::nameOf(std::type_index type) const
{
    auto it = m_names.find(type);
    return it == m_names.end() ? std::string() : it->second;
}

std::any JsonConvertClassCollection::build(const std::string& name, const nlohmann::ordered_json& map) const
{
    auto it = m_builders.find(name);
    if (it == m_builders.end())
        throw JsonConvertError(name + " unimplemented,you can try running the app again");
    return it->second(map);
}

JsonConvert::JsonConvert()
{
    registerEntityTypes(m_classes);
}

std::string JsonConvert::textOf(const Json& value)
{
    if (value.is_string())
        return value.get_ref<const std::string&>();
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<long long> JsonConvert::parseInteger(const std::string& text)
{
    std::string_view digits = trimmed(text);
    if (!digits.empty() && digits.front() == '+' && digits.size() > 1 && digits[1] != '-')
        digits.remove_prefix(1);
    long long value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<double> JsonConvert::parseReal(const std::string& text)
{
    std::string_view digits = trimmed(text);
    if (!digits.empty() && digits.front() == '+' && digits.size() > 1 && digits[1] != '-')
        digits.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

namespace {

// A value's text in a failure message: short, whatever the value's size.
std::string preview(const std::string& text)
{
    constexpr size_t kLength = 40;
    return text.size() <= kLength ? text : text.substr(0, kLength) + "…(" + std::to_string(text.size()) + " bytes)";
}

} // namespace

std::optional<long long> JsonConvert::wholeNumber(const Json& value, long long min, long long max, Fraction fraction,
                                                  std::string* why)
{
    auto refuse = [&](const std::string& reason, const std::string& text) -> std::optional<long long> {
        if (why)
            *why = reason + ": " + preview(text);
        return std::nullopt;
    };
    auto inRange = [&](long long whole, const std::string& text) -> std::optional<long long> {
        if (whole < min || whole > max)
            return refuse("integer out of range", text);
        return whole;
    };
    if (why)
        why->clear();
    if (value.is_number_unsigned()) {
        const auto whole = value.get<unsigned long long>();
        if (whole > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            return refuse("integer out of range", std::to_string(whole));
        return inRange(static_cast<long long>(whole), std::to_string(whole));
    }
    if (value.is_number_integer())
        return inRange(value.get<long long>(), std::to_string(value.get<long long>()));
    if (!value.is_number_float() && !value.is_string())
        return std::nullopt;
    const std::string text = textOf(value);
    if (auto whole = parseInteger(text))
        return inRange(*whole, text);
    const auto real = parseReal(text);
    if (!real)
        return std::nullopt;
    if (!std::isfinite(*real))
        return refuse("integer out of range", text);
    const long double cut = std::trunc(static_cast<long double>(*real));
    if (fraction == Fraction::Refuse && cut != static_cast<long double>(*real))
        return refuse("not a whole number", text);
    if (!(cut >= static_cast<long double>(min) && cut <= static_cast<long double>(max)))
        return refuse("integer out of range", text);
    return static_cast<long long>(cut);
}

std::string JsonConvert::describe(const Json& value)
{
    if (value.is_string())
        return "a text of " + std::to_string(value.get_ref<const std::string&>().size()) + " bytes";
    if (value.is_array())
        return "a list of " + std::to_string(value.size()) + " entries";
    if (value.is_object())
        return "a map of " + std::to_string(value.size()) + " keys";
    if (value.is_null())
        return "null";
    return std::string("a ") + value.type_name();
}

std::optional<QDateTime> JsonConvert::parseDateTime(const std::string& text)
{
    // Extended and basic ISO 8601 forms; a blank may stand for "T", time parts may stop early.
    static const QRegularExpression pattern(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        "(?:[Tt ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const QRegularExpressionMatch m = pattern.match(QString::fromStdString(text));
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int milliseconds = 0;
    if (m.hasCaptured(7))
        milliseconds = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    if (!m.hasCaptured(8))
        return QDateTime(date, time);
    int offset = 0;
    if (m.hasCaptured(9)) {
        offset = m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60;
        if (m.captured(9) == QLatin1String("-"))
            offset = -offset;
    }
    const QDateTime zoned(date, time, offset == 0 ? QTimeZone::utc() : QTimeZone(offset));
    if (!zoned.isValid())
        return std::nullopt;
    return zoned.toUTC();
}

void JsonConvert::_reportFailure(const std::string& typeName, const std::string& failure) const
{
    // The converter's own frames tell nothing about which record field failed. They are known by their file, or by
    // their class where the debug information names no file (a template of the header built without inlining).
    std::vector<CallStack::Frame> frames = CallStack::capture(24);
    const std::string source = CallStack::sourceRelative(__FILE__);
    const std::string header = source.substr(0, source.size() - 4) + ".h";
    std::erase_if(frames, [&](const CallStack::Frame& frame) {
        return frame.file == source || frame.file == header || frame.function.starts_with("JsonConvert.");
    });
    qDebug().noquote() << QString::fromStdString("asT<" + typeName + "> " + failure + " " +
                                                 CallStack::toText(frames));
}

std::string JsonConvert::_demangled(const std::type_info& type)
{
    return CallStack::demangle(type.name());
}
