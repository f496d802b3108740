#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <source_location>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class LoggerLevel { V = 0, D = 1, I = 2, W = 3, E = 4 };

class LogNode;
using LogNodePtr = std::shared_ptr<LogNode>;

// One logged value: any JSON value (texts print as they are, other scalars as their JSON text),
// or a shared map / list node whose identity the log follows, so that an object met twice
// prints as a reference. A JSON value passed as an lvalue is borrowed, not copied: logging a
// large or deeply nested reply costs no copy. Argument lists are consumed before the logging
// call returns; a LogNode member always owns its value.
class LogValue
{
public:
    LogValue(const char* text) : LogValue(nlohmann::ordered_json(text ? text : "")) {}
    LogValue(std::string text) : LogValue(nlohmann::ordered_json(std::move(text))) {}
    LogValue(std::string_view text) : LogValue(nlohmann::ordered_json(std::string(text))) {}
    LogValue(const QString& text);
    LogValue(const QByteArray& text);
    LogValue(const QUrl& url);
    LogValue(const nlohmann::ordered_json& json) : m_json(std::shared_ptr<void>(), &json), m_borrowed(true) {}
    LogValue(nlohmann::ordered_json&& json) : m_json(std::make_shared<const nlohmann::ordered_json>(std::move(json)))
    {
    }
    LogValue(LogNodePtr node) : m_node(std::move(node)) {}
    template <typename T>
        requires(std::is_arithmetic_v<T>)
    LogValue(T number) : LogValue(nlohmann::ordered_json(number))
    {
    }

    const nlohmann::ordered_json& json() const;
    const LogNodePtr& node() const { return m_node; }
    // The same value, owning its JSON.
    LogValue owned() const;

private:
    friend class LogNode;
    std::shared_ptr<const nlohmann::ordered_json> m_json;
    LogNodePtr m_node;
    bool m_borrowed = false;
};

// A map or list with identity. Nodes may share children and may contain themselves; a cycle
// keeps its nodes alive until one of them is cleared.
class LogNode
{
public:
    enum class Kind { Map, List };

    LogNode(const LogNode&) = delete;
    LogNode& operator=(const LogNode&) = delete;
    // Frees long chains of nodes without recursing once per level.
    ~LogNode();

    static LogNodePtr map() { return LogNodePtr(new LogNode(Kind::Map)); }
    static LogNodePtr list() { return LogNodePtr(new LogNode(Kind::List)); }

    // Map: sets the member, replacing an earlier one of the same key.
    LogNode& set(const std::string& key, LogValue value);
    // List: appends an item under the next index.
    LogNode& append(LogValue value);
    void clear() { m_members.clear(); }

    Kind kind() const { return m_kind; }
    const std::vector<std::pair<std::string, LogValue>>& members() const { return m_members; }

private:
    explicit LogNode(Kind kind) : m_kind(kind) {}
    Kind m_kind;
    std::vector<std::pair<std::string, LogValue>> m_members;
};

// One place in the call stack.
struct LogFrame
{
    QString file;
    int line = 0;
    QString className;
    QString function;

    static LogFrame marker() { return {QStringLiteral("..."), 0, QString(), QStringLiteral(".....")}; }
    bool operator==(const LogFrame&) const = default;
};

struct LogFlatMember;

// A logged value after flattening: a text, or a map / list with its meta data and members.
struct LogFlat
{
    bool container = false;
    QString text;   // the text of a scalar
    QString type;   // "object" or "array"
    QString name;   // same word as type
    QString id;     // "#<n>" at the first sighting
    QString ref;    // "<name> #<n>" of the first sighting, at a later one (no members then)
    std::vector<LogFlatMember> members;
};

// A member of a flattened map or list: its key (a list's index as text) and its value. A struct of its own rather
// than a std::pair: clang refuses a pair that holds the type it is a member of.
struct LogFlatMember
{
    QString first;
    LogFlat second;
};

struct LogEntry
{
    LoggerLevel level = LoggerLevel::D;
    std::vector<LogFlat> args;
    std::vector<LogFrame> trace;
};

// Prints entries as coloured blocks: time stamp, level letter, head frame, argument tree and,
// for errors, the call stack.
class Console
{
public:
    using Sink = std::function<void(std::string_view block)>;
    using Clock = std::function<QDateTime()>;

    void write(const LogEntry& entry);
    // The block of one entry as printed, ending with a line end.
    QString format(const LogEntry& entry) const;

    void setSink(Sink sink) { m_sink = std::move(sink); }
    // A second place every block also goes to (the log file); empty for none.
    void setCopySink(Sink sink) { m_copy = std::move(sink); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    static QString letter(LoggerLevel level);
    static QString colour(LoggerLevel level);

private:
    Sink m_sink;
    Sink m_copy;
    Clock m_clock;
};

// The developer log of the service client: coloured blocks on standard output.
class Logger
{
public:
    using StackSource = std::function<std::string()>;

    static constexpr int kMaxDepth = 6;
    static constexpr int kMaxFrames = 10;
    // What one entry shows of a large value: the first characters of a long text, the first members of a long
    // map or list, and so many members in all; a note says what was left out. A whole reply of many megabytes
    // would cost memory many times its size while the block is built, and as much again in the log.
    static constexpr int kMaxTextChars = 2000;
    static constexpr int kMaxMembers = 200;
    static constexpr int kMaxEntryMembers = 20000;
    // Stands in for a secret: same width whatever the secret's length.
    static constexpr const char* kMask = "******";

    // The head line of a debug entry names the caller from the call site itself, which costs
    // nothing; only error entries walk the stack.
    void debug(std::initializer_list<LogValue> args, std::source_location where = std::source_location::current())
    {
        _log(LoggerLevel::D, std::vector<LogValue>(args), where);
    }
    void debug(std::vector<LogValue> args, std::source_location where = std::source_location::current())
    {
        _log(LoggerLevel::D, std::move(args), where);
    }
    void error(std::initializer_list<LogValue> args, std::source_location where = std::source_location::current())
    {
        _log(LoggerLevel::E, std::vector<LogValue>(args), where);
    }
    void error(std::vector<LogValue> args, std::source_location where = std::source_location::current())
    {
        _log(LoggerLevel::E, std::move(args), where);
    }
    void dump(LogValue value, std::source_location where = std::source_location::current())
    {
        _log(LoggerLevel::D, {LogValue("Response:"), LogValue("="), std::move(value)}, where);
    }

    // A copy of an object whose named top-level members that hold a value are replaced by kMask.
    // A null or missing member stays as it is (no secret to hide).
    static nlohmann::ordered_json masked(const nlohmann::ordered_json& object,
                                         std::initializer_list<std::string_view> keys);

    // Where blocks go (default: standard output), where the time comes from (default: the
    // local clock) and where the call stack comes from (default: the running thread). An
    // empty function restores the default.
    void setSink(Console::Sink sink);
    // Besides the sink, every block also goes here, as printed (the log file); an empty function for none.
    void setCopySink(Console::Sink sink);
    void setClock(Console::Clock clock);
    void setStackSource(StackSource source);

    // Frames read from stack text, one "#<n> <function> (<file>:<line>:<column>)" per line;
    // the logger's own frames are left out, at most kMaxFrames are kept and the marker frame
    // closes a full list or stands alone for an empty one.
    static std::vector<LogFrame> framesFromStackText(const QString& text);
    static LogFlat _flattern(const LogValue& value);

private:
    void _log(LoggerLevel level, std::vector<LogValue> args, const std::source_location &where);

    std::recursive_mutex m_mutex; // a sink that logs again must not dead-lock
    Console m_console;
    StackSource m_stackSource;
};

extern Logger logger;
