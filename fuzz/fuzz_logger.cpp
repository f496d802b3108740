// Logs arbitrary JSON as the service client logs replies: flattening (shared nodes, depth limit), masking and
// the printed block, at both levels.
#include "fuzz_support.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::start();
    static bool clock = [] {
        logger.setClock([] { return QDateTime(QDate(2026, 12, 16), QTime(9, 0)); });
        logger.setStackSource([] { return std::string("#0 main (main.cpp:1:1)\n"); });
        return true;
    }();
    (void)clock;
    auto parsed = fuzz::json(fuzz::bytes(data, size));
    if (!parsed)
        return 0;
    const nlohmann::ordered_json &value = *parsed;
    logger.dump(LogValue(value));
    if (value.is_object())
        logger.debug({LogValue("param:"), LogValue(Logger::masked(value, {"password", "token"}))});
    // A node met twice prints as a reference the second time.
    LogNodePtr node = LogNode::map();
    node->set("reply", LogValue(value));
    node->set("again", LogValue(node));
    logger.error({LogValue("failed:"), LogValue(node), LogValue(node)});
    return 0;
}
