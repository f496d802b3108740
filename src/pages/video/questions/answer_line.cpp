/*
 * Drains a queue of answers one call at a time: send starts sendNext only when nothing is in
 * flight, and the reply, or an exception from the sender, clears m_inFlight and calls sendNext
 * again until m_waiting is empty.
 */
#include "pages/video/questions/answer_line.h"

#include "utils/agent.h"

#include <QDebug>

#include <exception>

AnswerLine::AnswerLine(QObject *parent) : QObject(parent)
{
    setSender({});
}

void AnswerLine::setSender(Sender sender)
{
    if (!sender)
        sender = [](const Json &params, QObject *context, Done done) {
            Agent::instance().asyncCall(QStringLiteral("questionAnswer"), params, context, std::move(done));
        };
    m_sender = std::move(sender);
}

void AnswerLine::send(Json params)
{
    m_waiting.push_back(std::move(params));
    if (!m_inFlight)
        sendNext();
}

QString AnswerLine::logLineFor(const Json &result)
{
    const QString text = QString::fromStdString(result.dump());
    if (Agent::isRefusal(result))
        return QStringLiteral("答题===") + text;
    return QStringLiteral("答题结果正常===") + text;
}

void AnswerLine::sendNext()
{
    if (m_waiting.empty())
        return;
    Json params = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_inFlight = true;
    try {
        // The queue moves on only when the sender calls this back or throws.
        m_sender(params, this, [this](const Json &result) {
            // dump throws on text that is not valid UTF-8; it is caught here so that the next
            // answer still goes out.
            try {
                qDebug().noquote() << logLineFor(result);
            } catch (const std::exception &e) {
                qDebug().noquote() << "答题数据异常: " << e.what();
            }
            m_inFlight = false;
            sendNext();
        });
    } catch (const std::exception &e) {
        qDebug().noquote() << "答题数据异常: " << e.what();
        // The answer whose call threw is dropped, not retried.
        m_inFlight = false;
        sendNext();
    }
}
