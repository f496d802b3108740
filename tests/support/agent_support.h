#pragma once

#include "utils/agent.h"

#include <QTest>

// Runs one Agent call and waits (event loop, real time) for its result.
inline Agent::Json callAndWait(const QString &func, const Agent::Json &params = Agent::Json::object(),
                               int timeoutMs = 15000)
{
    bool done = false;
    Agent::Json result;
    agent().asyncCall(func, params, nullptr, [&](const Agent::Json &r) {
        result = r;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        return Agent::Json{{"errno", "test"}, {"errmsg", "no result within the test's time limit"}};
    return result;
}

// QCOMPARE cannot take JSON values (they convert to too many things); this prints both.
#define QCOMPARE_JSON(actual, expected)                                                                            \
    do {                                                                                                           \
        const Agent::Json actual_ = (actual);                                                                      \
        const Agent::Json expected_ = (expected);                                                                  \
        QVERIFY2(actual_ == expected_,                                                                             \
                 qPrintable(QString::fromStdString("actual " + actual_.dump() + ", expected " + expected_.dump())));  \
    } while (false)
