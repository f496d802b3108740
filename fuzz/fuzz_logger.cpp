// Logs arbitrary JSON as the service client logs replies: flattening (shared nodes, depth limit), masking and
// the printed block, at both levels. A password or token put into the logged map never reaches the output.
#include "fuzz_support.h"

#include <QDateTime>

#include <cstdlib>
#include <string>

namespace {

// Far from anything a reply holds; an input that carries it anyway is not judged on secrets.
constexpr const char *kSecret = "s3cr3t-Qz7-\xe5\xaf\x86\xe7\xa0\x81";

std::string &printed()
{
    static std::string text;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::start();
    static bool setUp = [] {
        logger.setClock([] { return QDateTime(QDate(2026, 12, 16), QTime(9, 0)); });
        logger.setStackSource([] { return std::string("#0 main (main.cpp:1:1)\n"); });
        logger.setSink([](std::string_view block) { printed().append(block); });
        return true;
    }();
    (void)setUp;
    printed().clear();
    const std::string_view input = fuzz::bytes(data, size);
    auto parsed = fuzz::json(input);
    if (!parsed)
        return 0;
    const nlohmann::ordered_json &value = *parsed;
    logger.dump(LogValue(value));
    if (value.is_object()) {
        nlohmann::ordered_json withSecrets = value;
        withSecrets["password"] = kSecret;
        withSecrets["token"] = kSecret;
        printed().clear();
        logger.debug({LogValue("param:"), LogValue(Logger::masked(withSecrets, {"password", "token"}))});
        if (input.find("s3cr3t") == std::string_view::npos && printed().find("s3cr3t") != std::string::npos)
            std::abort();
    }
    // A node met twice prints as a reference the second time.
    LogNodePtr node = LogNode::map();
    node->set("reply", LogValue(value));
    node->set("again", LogValue(node));
    logger.error({LogValue("failed:"), LogValue(node), LogValue(node)});
    return 0;
}
