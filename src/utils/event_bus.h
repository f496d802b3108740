#pragma once

#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <vector>

// Base of every application event.
class AppEvent
{
public:
    virtual ~AppEvent() = default;
};

// The one event kind that views subscribe to. Nothing publishes it yet.
class NamedEvent : public AppEvent
{
public:
    explicit NamedEvent(QString name = {}) : name(std::move(name)) {}
    QString name;
};

// The campus label under the setting "site" has just been stored (the sign-in's "siteNameGet" answer, which may
// arrive after the home screen has read the setting).
class SiteLabelStored : public AppEvent
{
};

struct EventBusHistoryEntry
{
    std::shared_ptr<const AppEvent> event;
};

// Process-wide publish/subscribe channel. A new subscriber is handed the most recent event
// (if it is of the asked type) and then every later one.
class EventBus
{
public:
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept : m_bus(other.m_bus), m_id(other.m_id) { other.m_bus = nullptr; }
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { cancel(); }
        void cancel();
        bool isActive() const { return m_bus != nullptr; }

    private:
        friend class EventBus;
        Subscription(EventBus *bus, quint64 id) : m_bus(bus), m_id(id) {}
        EventBus *m_bus = nullptr;
        quint64 m_id = 0;
    };

    static EventBus &instance();

    template<typename T>
    [[nodiscard]] Subscription on(std::function<void(const T &)> handler)
    {
        return subscribe([handler = std::move(handler)](const AppEvent &event) {
            if (const T *typed = dynamic_cast<const T *>(&event))
                handler(*typed);
        });
    }

    void publish(std::shared_ptr<const AppEvent> event);

    std::vector<EventBusHistoryEntry> history;

private:
    Subscription subscribe(std::function<void(const AppEvent &)> handler);
    void unsubscribe(quint64 id);

    struct Subscriber
    {
        quint64 id;
        std::function<void(const AppEvent &)> handler;
    };
    std::list<Subscriber> m_subscribers;
    std::shared_ptr<const AppEvent> m_last;
    quint64 m_next = 1;
};

inline EventBus &eventBus()
{
    return EventBus::instance();
}
