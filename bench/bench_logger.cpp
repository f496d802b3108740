// Cost of writing a service reply of about 1 MB to the developer log: a lesson-like tree that
// is deeper than the log shows (the cut must keep it cheap), and a tree printed in full.
#include "utils/logger.h"

#include <benchmark/benchmark.h>

using Json = nlohmann::ordered_json;

namespace {

Json lessonReply()
{
    Json sections = Json::array();
    for (int s = 0; s < 40; ++s) {
        Json segments = Json::array();
        for (int g = 0; g < 25; ++g) {
            Json questions = Json::array();
            for (int q = 0; q < 3; ++q) {
                questions.push_back({{"question_id", s * 1000 + g * 10 + q},
                                     {"timi_limit", 30.0},
                                     {"content",
                                      {{"type", "choice"},
                                       {"content",
                                        {{"caption", "<p>计算 <tex>\\frac{1}{2}+\\frac{1}{3}</tex> 的值</p>"},
                                         {"options", {"5/6", "2/5", "1/6", "1"}}}},
                                       {"solution", "A"}}}});
            }
            segments.push_back({{"id", g},
                                {"title", "第" + std::to_string(g + 1) + "段 lecture segment"},
                                {"src", "/video/lesson/" + std::to_string(s) + "/" + std::to_string(g) + ".mp4"},
                                {"cover", "https://img.example.org/cover/" + std::to_string(g) + ".jpg"},
                                {"questions", questions}});
        }
        sections.push_back({{"name", "Section " + std::to_string(s)}, {"list", segments}});
    }
    return {{"status", 200}, {"token", "******"}, {"data", {{"lesson", {{"data", {{"catalog", sections}}}}}}}};
}

// Every level within the depth the log shows: all of it is printed. 100 days make about 0.9 MB;
// the range shows the cost grows linearly with the reply.
Json shallowReply(int dayCount)
{
    Json days = Json::array();
    for (int d = 0; d < dayCount; ++d) {
        Json classes = Json::object();
        for (int c = 0; c < 80; ++c) {
            classes["class_" + std::to_string(c)] = {{"class_id", d * 100 + c},
                                                     {"name", "三年级" + std::to_string(c) + "班"},
                                                     {"start", "2024-03-14 09:00:00"},
                                                     {"tags", {"math", "live", c % 2 == 0}}};
        }
        days.push_back({{"day", d}, {"classes", classes}});
    }
    return {{"status", 200}, {"data", {{"index", days}}}};
}

void logReply(benchmark::State& state, const Json& reply)
{
    size_t printed = 0;
    logger.setSink([&printed](std::string_view block) { printed += block.size(); });
    logger.setStackSource([] { return std::string("#0      Agent.asyncCall (src/utils/agent.cpp:57:0)\n"); });
    for (auto _ : state)
        logger.dump(reply);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.dump().size()));
    state.counters["reply_bytes"] = static_cast<double>(reply.dump().size());
    state.counters["printed_bytes"] = static_cast<double>(printed) / static_cast<double>(state.iterations());
    logger.setSink({});
    logger.setStackSource({});
}

void BM_LogNestedReply(benchmark::State& state)
{
    static const Json reply = lessonReply();
    logReply(state, reply);
}
BENCHMARK(BM_LogNestedReply)->Unit(benchmark::kMillisecond);

void BM_LogShallowReply(benchmark::State& state)
{
    const Json reply = shallowReply(static_cast<int>(state.range(0)));
    logReply(state, reply);
}
BENCHMARK(BM_LogShallowReply)->Arg(25)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

// The real stack capture, as every entry of the service client pays it.
void BM_DebugEntryWithStack(benchmark::State& state)
{
    logger.setSink([](std::string_view) {});
    for (auto _ : state)
        logger.debug({"func:", "tick"});
    logger.setSink({});
}
BENCHMARK(BM_DebugEntryWithStack)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
