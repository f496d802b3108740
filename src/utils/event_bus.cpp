#include "utils/event_bus.h"

EventBus::Subscription &EventBus::Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        cancel();
        m_bus = other.m_bus;
        m_id = other.m_id;
        other.m_bus = nullptr;
    }
    return *this;
}

void EventBus::Subscription::cancel()
{
    if (m_bus)
        m_bus->unsubscribe(m_id);
    m_bus = nullptr;
}

EventBus &EventBus::instance()
{
    static EventBus bus;
    return bus;
}

EventBus::Subscription EventBus::subscribe(std::function<void(const AppEvent &)> handler)
{
    const quint64 id = m_next++;
    m_subscribers.push_back({id, handler});
    if (m_last)
        handler(*m_last);
    return Subscription(this, id);
}

void EventBus::unsubscribe(quint64 id)
{
    m_subscribers.remove_if([id](const Subscriber &s) { return s.id == id; });
}

void EventBus::publish(std::shared_ptr<const AppEvent> event)
{
    if (!event)
        return;
    m_last = event;
    // A handler may cancel its own subscription; iterate over a snapshot of the ids.
    std::vector<quint64> ids;
    for (const Subscriber &s : m_subscribers)
        ids.push_back(s.id);
    for (quint64 id : ids) {
        for (const Subscriber &s : m_subscribers) {
            if (s.id == id) {
                auto handler = s.handler;
                handler(*event);
                break;
            }
        }
    }
}
