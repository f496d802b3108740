// The usage ticks' "records" text is built from the text form of route arguments. Whatever the arguments (or
// any text at all), the result must be a JSON object the service can read: "{}" when nothing converts.
#include "fuzz_support.h"

#include "app/navigator.h"
#include "utils/usage_ticks.h"

#include <cstdlib>

namespace {

void mustBeJson(const QString &records)
{
    const auto parsed = nlohmann::ordered_json::parse(records.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::start();
    const QString raw = QString::fromUtf8(fuzz::bytes(data, size).data(), qsizetype(size));
    mustBeJson(UsageTicks::_simpleConvertToValidJson(raw, false));
    mustBeJson(UsageTicks::_simpleConvertToValidJson(raw, true));
    if (const auto parsed = fuzz::json(fuzz::bytes(data, size))) {
        const QString text = routeArgumentsText(*parsed);
        mustBeJson(UsageTicks::_simpleConvertToValidJson(text, false));
        mustBeJson(UsageTicks::_simpleConvertToValidJson(text, true));
    }
    return 0;
}
