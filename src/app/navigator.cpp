/*
 * Keeps the page stack, with the top route at the back, and reports changes to the view by signals
 * and to observers by direct calls. Named routes are resolved through a static table, while
 * dialogs bring their own view; both then go through pushRoute(), except that replaceAll() swaps
 * the stack itself. A removed route leaves the stack before anyone is told, and finishRemoval()
 * comes last to hide it and run its callback. Ids count up from 1, so 0 can signal a failed push.
 */
#include "app/navigator.h"

#include <QDebug>
#include <QHash>

#include <charconv>
#include <cmath>

namespace {

// Recurses into one shared buffer. Keys and texts are written without quotes or escapes, so {"a":
// 5.0, "b": ["x", null]} becomes {a: 5.0, b: [x, null]}.
void appendText(const OrderedJson &value, QString &out)
{
    switch (value.type()) {
    case OrderedJson::value_t::object: {
        out += QLatin1Char('{');
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            out += QString::fromStdString(it.key());
            out += QStringLiteral(": ");
            appendText(it.value(), out);
        }
        out += QLatin1Char('}');
        break;
    }
    case OrderedJson::value_t::array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const auto &item : value) {
            if (!first)
                out += QStringLiteral(", ");
            first = false;
            appendText(item, out);
        }
        out += QLatin1Char(']');
        break;
    }
    case OrderedJson::value_t::string:
        out += QString::fromStdString(value.get<std::string>());
        break;
    case OrderedJson::value_t::boolean:
        out += value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case OrderedJson::value_t::number_integer:
        out += QString::number(value.get<qint64>());
        break;
    case OrderedJson::value_t::number_unsigned:
        out += QString::number(value.get<quint64>());
        break;
    case OrderedJson::value_t::number_float: {
        const double d = value.get<double>();
        if (std::isnan(d)) {
            out += QStringLiteral("NaN");
        } else if (std::isinf(d)) {
            out += d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        } else {
            char buf[64];
            // Gives the shortest digits that read back as the same double, whatever the locale. No
            // terminator is written, so the length comes from res.ptr.
            auto res = std::to_chars(buf, buf + sizeof buf, d);
            QString text = QString::fromLatin1(buf, int(res.ptr - buf));
            // A whole number such as 5.0 comes out as "5" and gets ".0" to stay recognisable as a
            // real; exponent forms are left alone.
            if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
                text += QStringLiteral(".0");
            out += text;
        }
        break;
    }
    default:
        out += QStringLiteral("null");
        break;
    }
}

} // namespace

QString routeArgumentsText(const OrderedJson &value)
{
    QString out;
    appendText(value, out);
    return out;
}

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{
    setDialogHost(this);
}

quint64 Navigator::showDialog(QObject *dialog, const QUrl &view, std::function<void()> onRemoved)
{
    return pushDialog(dialog, view, std::move(onRemoved));
}

void Navigator::removeDialog(quint64 id)
{
    // A dialog that has already left the stack is ignored. Unlike pop(), this path has no guard
    // for the last route.
    if (contains(id))
        removeRoute(id);
}

Navigator *Navigator::instance()
{
    static Navigator *navigator = new Navigator;
    return navigator;
}

namespace {
QHash<QString, QUrl> &routeTable()
{
    static QHash<QString, QUrl> table{{QStringLiteral("/"), QUrl(QStringLiteral("qrc:/qml/app/EmptyPage.qml"))}};
    return table;
}

QHash<QString, std::function<void()>> &preparations()
{
    static QHash<QString, std::function<void()>> table;
    return table;
}
} // namespace

void Navigator::registerRoute(const QString &name, const QUrl &view, std::function<void()> prepare)
{
    routeTable().insert(name, view);
    // Registering a name again replaces both entries; without a new preparation the old one is
    // dropped, so it cannot run for the new view.
    if (prepare)
        preparations().insert(name, std::move(prepare));
    else
        preparations().remove(name);
}

void Navigator::prepareRoute(const QString &name)
{
    if (const auto prepare = preparations().value(name))
        prepare();
}

QUrl Navigator::viewFor(const QString &name)
{
    // An unknown name yields an empty URL, which is what isKnownRoute() tests for.
    return routeTable().value(name);
}

bool Navigator::isKnownRoute(const QString &name)
{
    return !viewFor(name).isEmpty();
}

void Navigator::addObserver(NavigatorObserver *observer)
{
    // A second registration is ignored, since it would deliver each event twice. The pointers are
    // not owned, so an observer must be removed before it is destroyed.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Navigator::removeObserver(NavigatorObserver *observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

std::shared_ptr<Route> Navigator::makeRoute(const QString &name, const OrderedJson &arguments)
{
    auto route = std::make_shared<Route>();
    route->id = m_nextId++;
    route->name = name;
    route->arguments = arguments;
    route->view = viewFor(name);
    return route;
}

quint64 Navigator::pushNamed(const QString &name, const OrderedJson &arguments)
{
    if (!isKnownRoute(name)) {
        qWarning().noquote() << "unknown route" << name;
        return 0;
    }
    return pushRoute(makeRoute(name, arguments));
}

quint64 Navigator::pushRoute(const std::shared_ptr<Route> &route)
{
    // A shared copy keeps the route below alive through the callbacks, even if one of them changes
    // the stack.
    const std::shared_ptr<Route> below = m_stack.empty() ? nullptr : m_stack.back();
    m_stack.push_back(route);
    emit routeShown(route->id, route->view, route->isDialog(), route->dialog, false);
    // Looping over a copy lets a callback add or remove observers without invalidating the
    // iteration; the change counts from the next loop.
    for (auto *o : std::vector(m_observers))
        o->didPush(route.get(), below.get());
    for (auto *o : std::vector(m_observers))
        o->didChangeTop(route.get(), below.get());
    emit topChanged();
    return route->id;
}

void Navigator::pushNamedFromView(const QString &name, const QVariantMap &arguments)
{
    // An empty map is stored as null, so its text form is "null" and not "{}".
    pushNamed(name, arguments.isEmpty() ? OrderedJson(nullptr) : variantToJson(arguments));
}

quint64 Navigator::replaceAll(const QString &name, const OrderedJson &arguments)
{
    // Checked before the stack is touched, so an unknown name leaves the current pages in place.
    if (!isKnownRoute(name)) {
        qWarning().noquote() << "unknown route" << name;
        return 0;
    }
    auto route = makeRoute(name, arguments);
    std::vector<std::shared_ptr<Route>> old;
    // The old routes stay alive in this local vector until the function ends, while the stack
    // already holds just the new one when listeners run.
    old.swap(m_stack);
    const std::shared_ptr<Route> previousTop = old.empty() ? nullptr : old.back();
    m_stack.push_back(route);
    emit routeShown(route->id, route->view, false, nullptr, true);
    for (auto *o : std::vector(m_observers))
        o->didPush(route.get(), previousTop.get());
    // Goes from the top down: for an old stack A, B, C the calls are (C, B), (B, A) and (A, null).
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        const Route *below = (it + 1) != old.rend() ? (it + 1)->get() : nullptr;
        for (auto *o : std::vector(m_observers))
            o->didRemove(it->get(), below);
    }
    for (auto *o : std::vector(m_observers))
        o->didChangeTop(route.get(), previousTop.get());
    emit topChanged();
    // Removal callbacks wait until observers know the new top, so one that navigates again starts
    // from a settled stack.
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        finishRemoval(*it);
    return route->id;
}

quint64 Navigator::pushDialog(QObject *dialog, const QUrl &view, std::function<void()> onRemoved)
{
    auto route = std::make_shared<Route>();
    // The name stays unset, which is what makes isDialog() true.
    route->id = m_nextId++;
    route->view = view;
    route->dialog = dialog;
    route->onRemoved = std::move(onRemoved);
    return pushRoute(route);
}

bool Navigator::pop()
{
    if (m_stack.size() <= 1)
        return false;
    return removeRoute(m_stack.back()->id);
}

bool Navigator::removeRoute(quint64 id)
{
    auto it = std::find_if(m_stack.begin(), m_stack.end(), [id](const auto &r) { return r->id == id; });
    if (it == m_stack.end())
        return false;
    // Must be worked out before erase(), which invalidates the iterator.
    const bool wasTop = (it + 1) == m_stack.end();
    std::shared_ptr<Route> route = *it;
    it = m_stack.erase(it);
    // After erase() the iterator points at the route above the gap. Removing B from A, B, C leaves
    // it at C, so the one before it is A; removing the bottom route gives null.
    const Route *below = it == m_stack.begin() ? nullptr : (it - 1)->get();
    if (wasTop) {
        for (auto *o : std::vector(m_observers))
            o->didPop(route.get(), below);
        for (auto *o : std::vector(m_observers))
            o->didChangeTop(below, route.get());
        emit topChanged();
    } else {
        for (auto *o : std::vector(m_observers))
            o->didRemove(route.get(), below);
    }
    finishRemoval(route);
    return true;
}

void Navigator::finishRemoval(const std::shared_ptr<Route> &route)
{
    emit routeHidden(route->id, route->isDialog());
    if (route->onRemoved) {
        // Moved out and cleared before the call, so the callback runs at most once even if it
        // re-enters the navigator.
        auto fn = std::move(route->onRemoved);
        route->onRemoved = nullptr;
        fn();
    }
}

bool Navigator::contains(quint64 id) const
{
    return route(id) != nullptr;
}

const Route *Navigator::top() const
{
    return m_stack.empty() ? nullptr : m_stack.back().get();
}

const Route *Navigator::route(quint64 id) const
{
    // The returned pointer is borrowed from the stack; do not keep it past the route's removal.
    for (const auto &r : m_stack) {
        if (r->id == id)
            return r.get();
    }
    return nullptr;
}

QString Navigator::topName() const
{
    // Empty for an empty stack and also while a dialog is on top.
    return m_stack.empty() ? QString() : m_stack.back()->nameOrEmpty();
}

QVariantMap Navigator::argumentsFor(quint64 routeId) const
{
    // Arguments that do not convert to a map reach the view as an empty map.
    return jsonToVariant(jsonArgumentsFor(routeId)).toMap();
}

OrderedJson Navigator::jsonArgumentsFor(quint64 routeId) const
{
    const Route *r = route(routeId);
    return r ? r->arguments : OrderedJson(nullptr);
}

void Navigator::reset()
{
    auto old = std::move(m_stack);
    // The stack is empty before the callbacks run, so they find no old route by its id.
    m_stack.clear();
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        finishRemoval(*it);
    emit topChanged();
}
