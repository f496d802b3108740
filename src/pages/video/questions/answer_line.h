#pragma once

#include <QObject>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>

// The answers of an activity on their way to the service. The service client lets one call of a function be in
// flight and refuses a second, so two quick attempts (a wrong letter and then the right one) would lose the second
// report; here they wait their turn and go out one at a time, in order. Each reply is only logged.
class AnswerLine : public QObject
{
    Q_OBJECT

public:
    using Json = nlohmann::ordered_json;

    using Done = std::function<void(const Json &result)>;
    // Hands one call's parameters to the service and `done` its result; the default goes through the service client.
    using Sender = std::function<void(const Json &params, QObject *context, Done done)>;

    explicit AnswerLine(QObject *parent = nullptr);
    // An empty sender puts back the service client (tests record the calls instead).
    void setSender(Sender sender);

    // Sends "questionAnswer" with `params` once the answers before it have been answered.
    void send(Json params);
    // Attempts not answered yet (the one in flight included).
    int unanswered() const { return int(m_waiting.size()) + (m_inFlight ? 1 : 0); }
    // The console line for a reply.
    static QString logLineFor(const Json &result);

private:
    void sendNext();

    Sender m_sender;
    std::deque<Json> m_waiting;
    bool m_inFlight = false;
};
