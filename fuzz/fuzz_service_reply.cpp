// Feeds arbitrary bytes as a service reply through the client's decoding (charset, JSON) and its envelope
// rules, for every function the program calls, and logs what comes out as the client does. An accepted envelope
// written out as JSON reads back the same.
#include "fuzz_support.h"

#include "utils/agent.h"

#include <QByteArray>

#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::start();
    if (size == 0)
        return 0;
    // The first byte picks the reply's Content-Type: the decoding differs for each.
    static const QByteArray types[] = {
        "application/json", "application/json; charset=utf-8", "text/html; charset=gbk",
        "text/plain; charset=iso-8859-1", "", "application/json; charset=\"no-such-charset\"",
        "application/problem+json", "text/html; charset=utf-16",
    };
    const QByteArray &type = types[data[0] % (sizeof types / sizeof *types)];
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    Agent::Json envelope;
    try {
        envelope = Agent::parseBody(body, type);
    } catch (const std::exception &) {
        return 0;
    }
    // What the decoder accepted, written out as JSON, reads back as the same envelope.
    const std::string written = envelope.dump();
    if (Agent::parseBody(QByteArray::fromStdString(written), "application/json") != envelope)
        std::abort();
    for (const char *func : {"login", "index", "lesson", "siteNameGet", "checkNewVersion", "logout", "tick",
                             "questionAnswer"}) {
        try {
            const Agent::Json result = Agent::instance().resultFromEnvelope(QString::fromLatin1(func), envelope);
            logger.debug({LogValue("result:"), LogValue(result)});
            (void)Agent::isRefusal(result);
            (void)Agent::isTransportFailure(result);
        } catch (const std::exception &) {
        }
    }
    return 0;
}
