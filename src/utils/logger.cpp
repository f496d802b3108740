#include "utils/logger.h"

#include "utils/console_buffer.h"
#include "utils/stacktrace/call_stack.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

Logger logger;

namespace {

// Raw frames to read: the logger's own frames come first and are dropped before counting.
constexpr int kOwnFrameAllowance = 8;

const QString& ownSource()
{
    static const QString file = QString::fromStdString(CallStack::sourceRelative(__FILE__));
    return file;
}

const QString& ownHeader()
{
    static const QString file = ownSource().chopped(4) + QStringLiteral(".h");
    return file;
}

// A text as the log shows it: the first kMaxTextChars characters, and a note of how many more there were. Cut in
// UTF-8, before any copy is made of the rest.
QString shortText(std::string_view text)
{
    size_t characters = 0;
    size_t cutAt = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue; // inside a character
        if (characters == size_t(Logger::kMaxTextChars))
            cutAt = i;
        ++characters;
    }
    if (cutAt == text.size())
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    return QString::fromUtf8(text.data(), qsizetype(cutAt)) +
           QStringLiteral("… (%1 more characters not logged)").arg(characters - size_t(Logger::kMaxTextChars));
}

QString textOf(const nlohmann::ordered_json& json)
{
    if (json.is_string())
        return shortText(json.get_ref<const std::string&>());
    return shortText(json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

LogFlatMember leftOutNote(size_t count, bool budget)
{
    LogFlatMember note;
    note.first = QStringLiteral("...");
    note.second.text = budget ? QStringLiteral("%1 more entries not logged (the entry is long enough)").arg(count)
                              : QStringLiteral("%1 more entries not logged").arg(count);
    return note;
}

// Numbers objects by first appearance within one entry; sightings are counted per argument.
class Flattener
{
public:
    LogFlat flatten(const LogValue& value)
    {
        m_seen.clear();
        return value.node() ? node(*value.node(), 0) : json(value.json(), 0);
    }

private:
    LogFlat maxNesting()
    {
        LogFlat flat;
        flat.text = QStringLiteral("**MAX NESTING**");
        return flat;
    }

    // Returns true when the object was met before in this argument (flat then holds the reference).
    bool open(LogFlat& flat, const void* identity, bool isList)
    {
        flat.container = true;
        flat.type = isList ? QStringLiteral("array") : QStringLiteral("object");
        flat.name = flat.type;
        auto number = m_numbers.try_emplace(identity, static_cast<int>(m_numbers.size()) + 1).first->second;
        const QString id = QLatin1Char('#') + QString::number(number);
        if (!m_seen.insert(identity).second) {
            flat.ref = flat.name + QLatin1Char(' ') + id;
            return true;
        }
        flat.id = id;
        return false;
    }

    LogFlat json(const nlohmann::ordered_json& value, int depth)
    {
        if (!value.is_structured()) {
            LogFlat flat;
            flat.text = textOf(value);
            return flat;
        }
        if (depth > Logger::kMaxDepth)
            return maxNesting();
        LogFlat flat;
        if (open(flat, &value, value.is_array()))
            return flat;
        flat.members.reserve(shown(value.size()));
        size_t index = 0;
        if (value.is_array()) {
            for (const auto& item : value) {
                if (!take(flat, value.size(), index))
                    break;
                flat.members.emplace_back(QString::number(index++), json(item, depth + 1));
            }
        } else {
            for (const auto& [key, item] : value.items()) {
                if (!take(flat, value.size(), index))
                    break;
                ++index;
                flat.members.emplace_back(shortText(key), json(item, depth + 1));
            }
        }
        return flat;
    }

    // How many members of a container of `size` will be shown at most.
    size_t shown(size_t size) const { return std::min({size, size_t(Logger::kMaxMembers), m_budget}); }

    // Whether member `index` of a container of `size` is shown; at the first one that is not, the container gets
    // its note of what was left out.
    bool take(LogFlat& flat, size_t size, size_t index)
    {
        const bool overList = index >= size_t(Logger::kMaxMembers);
        if (!overList && m_budget > 0) {
            --m_budget;
            return true;
        }
        flat.members.push_back(leftOutNote(size - index, !overList));
        return false;
    }

    LogFlat member(const LogValue& value, int depth)
    {
        return value.node() ? node(*value.node(), depth) : json(value.json(), depth);
    }

    LogFlat node(const LogNode& value, int depth)
    {
        if (depth > Logger::kMaxDepth)
            return maxNesting();
        LogFlat flat;
        if (open(flat, &value, value.kind() == LogNode::Kind::List))
            return flat;
        const auto& members = value.members();
        flat.members.reserve(shown(members.size()));
        for (size_t index = 0; index < members.size(); ++index) {
            if (!take(flat, members.size(), index))
                break;
            flat.members.emplace_back(shortText(members[index].first), member(members[index].second, depth + 1));
        }
        return flat;
    }

    std::unordered_map<const void*, int> m_numbers;
    std::unordered_set<const void*> m_seen;
    // Members still to be shown in this entry (all its arguments together).
    size_t m_budget = size_t(Logger::kMaxEntryMembers);
};

QStringView indentOf(int depth)
{
    // Depth is capped, so a handful of indents covers every line.
    static const QString spaces(4 * (Logger::kMaxDepth + 2), QLatin1Char(' '));
    return QStringView(spaces).left(4 * depth);
}

void internalWrite(ConsoleBuffer& buffer, QStringView key, const LogFlat& value, int depth)
{
    const QStringView indent = indentOf(depth);
    buffer.write(indent);
    if (!key.isEmpty()) {
        buffer.write(key);
        buffer.write(u" = ");
    }
    if (!value.container) {
        buffer.write(value.text);
        return;
    }
    const bool array = value.type == QLatin1String("array");
    buffer.write(value.name);
    buffer.write(array ? u" [" : u" {");
    if (buffer.column() > 99)
        buffer.write(u" ");
    else
        buffer.moveTo(100);
    if (value.ref.isEmpty()) {
        buffer.write(value.name);
        buffer.write(u" ");
        buffer.write(value.id);
    } else {
        buffer.write(u"**REF** ");
        buffer.write(value.ref);
    }
    buffer.newLine();
    for (const auto& [memberKey, memberValue] : value.members) {
        internalWrite(buffer, memberKey, memberValue, depth + 1);
        buffer.newLine();
    }
    buffer.write(indent);
    buffer.write(array ? u"]" : u"}");
}

} // namespace

LogValue::LogValue(const QString& text) : LogValue(nlohmann::ordered_json(text.toStdString())) {}
LogValue::LogValue(const QByteArray& text) : LogValue(nlohmann::ordered_json(text.toStdString())) {}
LogValue::LogValue(const QUrl& url) : LogValue(nlohmann::ordered_json(url.toString().toStdString())) {}

const nlohmann::ordered_json& LogValue::json() const
{
    static const nlohmann::ordered_json null;
    return m_json ? *m_json : null;
}

LogValue LogValue::owned() const
{
    if (!m_borrowed)
        return *this;
    return LogValue(nlohmann::ordered_json(*m_json));
}

LogNode::~LogNode()
{
    std::vector<LogNodePtr> pending;
    auto release = [&pending](LogNode& node) {
        for (auto& member : node.m_members) {
            if (member.second.m_node && member.second.m_node.use_count() == 1)
                pending.push_back(std::move(member.second.m_node));
        }
        node.m_members.clear();
    };
    release(*this);
    while (!pending.empty()) {
        LogNodePtr last = std::move(pending.back());
        pending.pop_back();
        release(*last);
    }
}

LogNode& LogNode::set(const std::string& key, LogValue value)
{
    for (auto& member : m_members) {
        if (member.first == key) {
            member.second = value.owned();
            return *this;
        }
    }
    m_members.emplace_back(key, value.owned());
    return *this;
}

LogNode& LogNode::append(LogValue value)
{
    m_members.emplace_back(std::to_string(m_members.size()), value.owned());
    return *this;
}

QString Console::letter(LoggerLevel level)
{
    static const char* letters[] = {"V", "D", "I", "W", "E"};
    return QString::fromLatin1(letters[static_cast<int>(level)]);
}

QString Console::colour(LoggerLevel level)
{
    static const char* colours[] = {"48;192;224", "255;255;255", "160;255;112", "255;255;112", "255;112;112"};
    return QString::fromLatin1(colours[static_cast<int>(level)]);
}

QString Console::format(const LogEntry& entry) const
{
    const LogFrame head = entry.trace.empty() ? LogFrame::marker() : entry.trace.front();
    ConsoleBuffer buffer;
    buffer.write(letter(entry.level) + QLatin1Char(' ') + head.file + QStringLiteral("[行") +
                 QString::number(head.line) + QStringLiteral("] ") + head.className + QLatin1Char('.') +
                 head.function);
    buffer.newLine();
    for (const LogFlat& arg : entry.args) {
        if (buffer.column() > 0)
            buffer.write(QStringLiteral(" "));
        internalWrite(buffer, QStringView(), arg, 0);
    }
    if (entry.level == LoggerLevel::E) {
        buffer.newLine();
        buffer.write(QStringLiteral("Call stack:"));
        buffer.newLine();
        int n = 1;
        for (const LogFrame& frame : entry.trace) {
            buffer.write(QStringLiteral("   #") + QString::number(n++) + QLatin1Char(' ') + frame.className +
                         QLatin1Char('.') + frame.function);
            buffer.moveTo(60);
            buffer.write(QStringLiteral("@ ") + frame.file + QStringLiteral("[行") + QString::number(frame.line) +
                         QLatin1Char(']'));
            buffer.newLine();
        }
    }
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const QString escape = QStringLiteral("\x1b[38;2;") + colour(entry.level) + QLatin1Char('m');
    QString block = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + escape + QLatin1Char(' ');
    buffer.appendOutput(escape + QString(24, QLatin1Char(' ')), block);
    block += QStringLiteral("\x1b[0m\n");
    return block;
}

void Console::write(const LogEntry& entry)
{
    const QByteArray block = format(entry).toUtf8();
    const std::string_view text(block.constData(), static_cast<size_t>(block.size()));
    if (m_sink) {
        m_sink(text);
    } else {
        std::fwrite(block.constData(), 1, static_cast<size_t>(block.size()), stdout);
        std::fflush(stdout);
    }
    if (m_copy)
        m_copy(text);
}

nlohmann::ordered_json Logger::masked(const nlohmann::ordered_json& object,
                                      std::initializer_list<std::string_view> keys)
{
    nlohmann::ordered_json copy = object;
    if (!copy.is_object())
        return copy;
    for (std::string_view key : keys) {
        auto it = copy.find(std::string(key));
        if (it != copy.end() && !it->is_null())
            *it = kMask;
    }
    return copy;
}

void Logger::setSink(Console::Sink sink)
{
    std::lock_guard lock(m_mutex);
    m_console.setSink(std::move(sink));
}

void Logger::setCopySink(Console::Sink sink)
{
    std::lock_guard lock(m_mutex);
    m_console.setCopySink(std::move(sink));
}

void Logger::setClock(Console::Clock clock)
{
    std::lock_guard lock(m_mutex);
    m_console.setClock(std::move(clock));
}

void Logger::setStackSource(StackSource source)
{
    std::lock_guard lock(m_mutex);
    m_stackSource = std::move(source);
}

std::vector<LogFrame> Logger::framesFromStackText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("#[0-9]+\\s+(.+) \\((\\S+):(\\d+):(\\d+)\\)"));
    std::vector<LogFrame> frames;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (!match.hasMatch())
            continue;
        const QString file = match.captured(2);
        // The logger's own frames, known by their file, or by their class where the debug information names no
        // file (the header's inline functions in a build without inlining).
        if (file == ownSource() || file == ownHeader() || match.captured(1).startsWith(QLatin1String("Logger.")))
            continue;
        LogFrame frame;
        frame.file = file;
        frame.line = match.captured(3).toInt();
        const QString function = match.captured(1);
        const qsizetype dot = function.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            frame.className = function.left(dot);
            const qsizetype next = function.indexOf(QLatin1Char('.'), dot + 1);
            frame.function = function.mid(dot + 1, next < 0 ? -1 : next - dot - 1);
        } else {
            frame.className = QStringLiteral("{}");
            frame.function = function;
        }
        frames.push_back(frame);
        if (static_cast<int>(frames.size()) == kMaxFrames) {
            frames.push_back(LogFrame::marker());
            break;
        }
    }
    if (frames.empty())
        frames.push_back(LogFrame::marker());
    return frames;
}

LogFlat Logger::_flattern(const LogValue& value)
{
    return Flattener().flatten(value);
}

void Logger::_log(LoggerLevel level, std::vector<LogValue> args, const std::source_location &where)
{
    std::lock_guard lock(m_mutex);
    const bool wholeStack = level == LoggerLevel::E;
    std::string stack;
    if (m_stackSource) {
        stack = m_stackSource();
    } else if (wholeStack) {
        stack = CallStack::captureText(kMaxFrames + kOwnFrameAllowance);
    } else {
        CallStack::Frame head;
        head.function = CallStack::simplifyFunctionName(where.function_name());
        head.file = CallStack::sourceRelative(where.file_name());
        head.line = int(where.line());
        stack = CallStack::toText({head});
    }

    LogEntry entry;
    entry.level = level;
    entry.trace = framesFromStackText(QString::fromStdString(stack));
    if (!wholeStack)
        entry.trace.resize(1);
    Flattener flattener;
    entry.args.reserve(args.size());
    for (const LogValue& arg : args)
        entry.args.push_back(flattener.flatten(arg));
    m_console.write(entry);
}
