// Arbitrary JSON as a route's arguments, through their text form (what the usage ticks carry as "options") and on
// into the ticks' "records". A real reads back as the same number; a flat map whose keys and values hold none of
// the characters the records conversion splits on turns into records with the same keys in the same order, each
// value the text after its colon, with or without a trailing "lessonsStatus" entry.
#include "fuzz_support.h"

#include "app/navigator.h"
#include "utils/usage_ticks.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace {

void realsReadBack(const OrderedJson &value)
{
    if (value.is_structured()) {
        for (const OrderedJson &item : value)
            realsReadBack(item);
        return;
    }
    if (!value.is_number_float())
        return;
    const std::string text = routeArgumentsText(value).toStdString();
    double back = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    if (error != std::errc() || end != text.data() + text.size() || back != value.get<double>()
        || text.find_first_of(".e") == std::string::npos)
        std::abort();
}

bool plain(const QString &text)
{
    if (text.contains(QLatin1String("lessonsStatus")))
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || QStringView(u"{}:,\"\\").contains(c))
            return false;
    }
    return true;
}

// The records a flat map of plain entries must give; nothing when the map is not one.
std::optional<std::string> expectedRecords(const OrderedJson &map)
{
    if (!map.is_object() || map.empty())
        return std::nullopt;
    OrderedJson records = OrderedJson::object();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const QString text = routeArgumentsText(it.value());
        if (it.value().is_structured() || !plain(key) || !plain(text))
            return std::nullopt;
        records[it.key()] = " " + text.toStdString();
    }
    return records.dump();
}

void mustEqual(const QString &records, const std::string &expected)
{
    if (records.toStdString() != expected)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::start();
    const auto parsed = fuzz::json(fuzz::bytes(data, size));
    if (!parsed)
        return 0;
    realsReadBack(*parsed);
    const auto expected = expectedRecords(*parsed);
    if (!expected)
        return 0;
    const QString text = routeArgumentsText(*parsed);
    mustEqual(UsageTicks::_simpleConvertToValidJson(text, false), *expected);
    mustEqual(UsageTicks::_simpleConvertToValidJson(text, true), *expected);
    // The lesson's answer marks ride along last and are cut before the records are made.
    OrderedJson withStatus = *parsed;
    withStatus["lessonsStatus"] = OrderedJson::array({1, 2.5, nullptr, "x"});
    mustEqual(UsageTicks::_simpleConvertToValidJson(routeArgumentsText(withStatus), true), *expected);
    return 0;
}
