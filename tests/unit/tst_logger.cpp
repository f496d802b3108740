#include "utils/console_buffer.h"
#include "utils/logger.h"
#include "utils/stacktrace/call_stack.h"

#include <QtTest>

using Json = nlohmann::ordered_json;

namespace {

const QString kEsc = QStringLiteral("\x1b");
// Must agree with the clock set in init and in levelsAndColours. Its 23 characters and the space
// after it give the 24 columns by which later lines are indented.
const QString kTime = QStringLiteral("2024-03-14 09:05:07.042");

// The logger's own frames come first, as in a real capture; they must not show.
const char* kStack = "#0      Logger._log (src/utils/logger.cpp:310:0)\n"
                     "#1      Logger.debug (src/utils/logger.h:140:0)\n"
                     "#2      Agent.asyncCall (src/utils/agent.cpp:57:0)\n"
                     "#3      main (src/main.cpp:12:0)\n";

// Knows only the two levels that block is called with: E is red and any other letter gets the
// white of D. The colours of all five levels are checked in levelsAndColours.
QString colourOf(const QString& letter)
{
    return letter == QLatin1String("E") ? QStringLiteral("255;112;112") : QStringLiteral("255;255;255");
}

// The whole printed block for these lines, as the terminal receives it.
QString block(const QStringList& lines, const QString& letter = QStringLiteral("D"))
{
    // The colour is set again at the start of each line but reset only once, at the very end. On
    // the first line it stands between the time and the space before the level letter.
    const QString escape = kEsc + QStringLiteral("[38;2;") + colourOf(letter) + QLatin1Char('m');
    return kTime + escape + QLatin1Char(' ') + lines.join(QLatin1Char('\n') + escape + QString(24, QLatin1Char(' '))) +
           kEsc + QStringLiteral("[0m\n");
}

// A line that opens a map or list: the tag goes to display column 101.
QString opening(const QString& text, const QString& tag)
{
    // Counts display cells, not characters: "object {" takes 8 cells and gets 93 spaces. A text of
    // 101 cells or more gets none, because QString treats a negative length as empty, so such a
    // line has to be written out by hand in the test.
    return text + QString(101 - ConsoleBuffer::displayWidth(text), QLatin1Char(' ')) + tag;
}

// Inlining would merge several levels of the recursion into one frame, and realStackErrorEntry
// counts on one frame per level.
__attribute__((noinline)) int errorFromDepth(int depth);
// Volatile, so the compiler may not drop the update that errorFromDepth makes after its recursive
// call.
volatile int g_keepFrames = 0;

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mapWithList();
    void requestEntryMasksPassword();
    void responseDump();
    void selfContainingMap();
    void sharedNodeAcrossArguments();
    void nestingIsCut();
    void hugeNestingDoesNotOverflow();
    void cjkKeyAlignsTag();
    void largeValuesAreShortened_data();
    void largeValuesAreShortened();
    void aHugeReplyIsLoggedWithinItsBounds();
    void scalarText_data();
    void scalarText();
    void errorEntryStack();
    void levelsAndColours_data();
    void levelsAndColours();
    void frameParsing_data();
    void frameParsing();
    void masking_data();
    void masking();
    void consoleBufferWriteSplitsLines();
    void consoleBufferMoveTo_data();
    void consoleBufferMoveTo();
    void simplifyFunctionName_data();
    void simplifyFunctionName();
    void realStackHeadFrame();
    void realStackErrorEntry();
    void realStackNamesLibraryFrames();

private:
    // The sink receives UTF-8 bytes; decoding the whole capture at once means a character split
    // between two calls of the sink still comes out right.
    QString printed() const { return QString::fromStdString(m_out); }
    std::string m_out;
};

void TestLogger::init()
{
    // One TestLogger object serves all tests, so the text of the test before would otherwise still
    // be here.
    m_out.clear();
    // Appends, so an entry handed over in several pieces is collected whole. The function holds
    // this, which is why cleanup must remove it before the object goes away.
    logger.setSink([this](std::string_view text) { m_out.append(text); });
    logger.setClock([] { return QDateTime(QDate(2024, 3, 14), QTime(9, 5, 7, 42)); });
    logger.setStackSource([] { return std::string(kStack); });
}

// Runs after a failed test too, so a stack source set by one test can't reach the next. An empty
// stack source is also what the tests of the real stack set for themselves.
void TestLogger::cleanup()
{
    logger.setSink({});
    logger.setClock({});
    logger.setStackSource({});
}

void TestLogger::mapWithList()
{
    logger.debug({Json::parse(R"({"a": 1, "b": ["x", "y"]})")});
    // Maps and lists share one count, given out in the order they open: the outer map is 1 and the
    // list inside it 2. Each level indents by four spaces, and list items use their index as the
    // key.
    QCOMPARE(printed(), block({
                            QStringLiteral("D src/utils/agent.cpp[行57] Agent.asyncCall"),
                            opening(QStringLiteral("object {"), QStringLiteral("object #1")),
                            QStringLiteral("    a = 1"),
                            opening(QStringLiteral("    b = array ["), QStringLiteral("array #2")),
                            QStringLiteral("        0 = x"),
                            QStringLiteral("        1 = y"),
                            QStringLiteral("    ]"),
                            QStringLiteral("}"),
                        }));
}

void TestLogger::requestEntryMasksPassword()
{
    // The ordered JSON type keeps the keys as written here, and the expected lines depend on that
    // order.
    const Json params = Json::parse(R"({"mobile": "13800000000", "password": "s3cret!", "platform": "windows"})");
    const QUrl endPoint(QStringLiteral("https://classroom-service.region-east.example.org:8443/veltrano/f.php"));
    // Only the copy returned by masked reaches the logger. Arguments are joined by one space, and
    // the map opens on the same line as the texts before it.
    logger.debug({"endPoint:", endPoint, "func:", "login", "param:", Logger::masked(params, {"password"})});
    // The opening line is past column 99 already, so the tag follows after one space.
    QCOMPARE(printed(), block({
                            QStringLiteral("D src/utils/agent.cpp[行57] Agent.asyncCall"),
                            QStringLiteral("endPoint: https://classroom-service.region-east.example.org:8443"
                                           "/veltrano/f.php func: login param: object { object #1"),
                            QStringLiteral("    mobile = 13800000000"),
                            QStringLiteral("    password = ******"),
                            QStringLiteral("    platform = windows"),
                            QStringLiteral("}"),
                        }));
    // The comparison above would still pass if someone edited the expected text to show the
    // password; this check would not.
    QVERIFY(!printed().contains(QStringLiteral("s3cret")));
}

void TestLogger::responseDump()
{
    logger.dump(Logger::masked(Json::parse(R"({"status": 200, "token": "tk-123", "data": {"tick": []}})"), {"token"}));
    // An empty list still takes a number, an opening line and a closing line. The word "Response:"
    // and the equals sign come from dump, not from the argument.
    QCOMPARE(printed(), block({
                            QStringLiteral("D src/utils/agent.cpp[行57] Agent.asyncCall"),
                            opening(QStringLiteral("Response: = object {"), QStringLiteral("object #1")),
                            QStringLiteral("    status = 200"),
                            QStringLiteral("    token = ******"),
                            opening(QStringLiteral("    data = object {"), QStringLiteral("object #2")),
                            opening(QStringLiteral("        tick = array ["), QStringLiteral("array #3")),
                            QStringLiteral("        ]"),
                            QStringLiteral("    }"),
                            QStringLiteral("}"),
                        }));
}

void TestLogger::selfContainingMap()
{
    LogNodePtr map = LogNode::map();
    // The map becomes a value of itself. Its second sighting must print as a reference with the
    // number of the first and close at once, or printing would never end.
    map->set("name", "loop").set("self", map);
    logger.debug({map});
    map->clear(); // breaks the cycle so the node is freed
    QCOMPARE(printed(), block({
                            QStringLiteral("D src/utils/agent.cpp[行57] Agent.asyncCall"),
                            opening(QStringLiteral("object {"), QStringLiteral("object #1")),
                            QStringLiteral("    name = loop"),
                            opening(QStringLiteral("    self = object {"), QStringLiteral("**REF** object #1")),
                            QStringLiteral("    }"),
                            QStringLiteral("}"),
                        }));
}

void TestLogger::sharedNodeAcrossArguments()
{
    // Sightings start afresh for each argument; the identity number holds for the whole entry.
    LogNodePtr shared = LogNode::list();
    // The list is seen three times: in full under "first", as a reference under "second", and in
    // full again as the second argument. It keeps number 2 throughout.
    shared->append(1);
    LogNodePtr holder = LogNode::map();
    holder->set("first", shared).set("second", shared);
    logger.debug({holder, shared});
    // The second argument opens on the closing line of the first. "} array [" is 9 cells wide, so
    // 92 spaces bring its tag to column 101.
    QCOMPARE(printed(), block({
                            QStringLiteral("D src/utils/agent.cpp[行57] Agent.asyncCall"),
                            opening(QStringLiteral("object {"), QStringLiteral("object #1")),
                            opening(QStringLiteral("    first = array ["), QStringLiteral("array #2")),
                            QStringLiteral("        0 = 1"),
                            QStringLiteral("    ]"),
                            opening(QStringLiteral("    second = array ["), QStringLiteral("**REF** array #2")),
                            QStringLiteral("    ]"),
                            QStringLiteral("} array [") + QString(92, QLatin1Char(' ')) + QStringLiteral("array #2"),
                            QStringLiteral("    0 = 1"),
                            QStringLiteral("]"),
                        }));
}

void TestLogger::nestingIsCut()
{
    // Eight nested maps: the one at depth 7 is replaced by the marker text.
    Json value = Json::object({{"leaf", 1}});
    // Seven wraps around the leaf map make eight maps, at depths 0 to 7. The leaf sits in the one
    // at depth 7, so it must not appear in the output.
    for (int i = 0; i < 7; ++i)
        value = Json::object({{"l", value}});
    logger.debug({value});

    QStringList lines{QStringLiteral("D src/utils/agent.cpp[行57] Agent.asyncCall")};
    for (int depth = 0; depth < 7; ++depth) {
        // The outermost map has no key, so "l = " starts at depth 1. Numbers run one ahead of
        // depth: depth 6 prints as object #7.
        const QString indent(4 * depth, QLatin1Char(' '));
        lines << opening(indent + (depth ? QStringLiteral("l = ") : QString()) + QStringLiteral("object {"),
                         QStringLiteral("object #%1").arg(depth + 1));
    }
    // Depth 7 gives 4 * 7 = 28 spaces. The marker stands in place of the value and has no closing
    // brace, so the braces below start at depth 6.
    lines << QString(28, QLatin1Char(' ')) + QStringLiteral("l = **MAX NESTING**");
    for (int depth = 6; depth >= 0; --depth)
        lines << QString(4 * depth, QLatin1Char(' ')) + QLatin1Char('}');
    QCOMPARE(printed(), block(lines));
}

void TestLogger::hugeNestingDoesNotOverflow()
{
    Json value = Json::array();
    Json* inner = &value;
    // Only the innermost array ever grows, so the arrays around it don't move their elements and
    // the pointer stays valid.
    for (int i = 0; i < 200000; ++i) {
        inner->push_back(Json::array());
        inner = &inner->back();
    }
    LogNodePtr node = LogNode::list();
    LogNode* current = node.get();
    // The local pointer ends with each round, so going on through the raw pointer relies on append
    // keeping a reference to the new node.
    for (int i = 0; i < 50000; ++i) {
        LogNodePtr next = LogNode::list();
        current->append(next);
        current = next.get();
    }
    // Both trees are also destroyed when the test ends, so freeing them has to cope with this
    // depth as much as printing does.
    logger.error({value, node});
    QVERIFY(printed().contains(QStringLiteral("**MAX NESTING**")));
    // Head; 15 lines per argument (7 openings, the cut, 7 closings), the second argument starting
    // on the last line of the first; "Call stack:", two frames and the empty closing line.
    QCOMPARE(printed().count(QLatin1Char('\n')), 1 + 15 + 14 + 1 + 2 + 1);
}

void TestLogger::cjkKeyAlignsTag()
{
    logger.debug({Json::parse(R"({"班级": {"x": 1}})")});
    const QStringList lines = printed().split(QLatin1Char('\n'));
    // Checked first because lines[2], the opening line of the inner map, is read below.
    QCOMPARE(lines.size(), 7); // head, five lines of the tree, and the empty piece after the line end
    const QString prefix = kEsc + QStringLiteral("[38;2;255;255;255m") + QString(24, QLatin1Char(' '));
    // "    班级 = object {" is 17 code units but 19 display cells: 82 spaces bring it to cell 101.
    QCOMPARE(lines[2], prefix + QStringLiteral("    班级 = object {") + QString(82, QLatin1Char(' ')) +
                           QStringLiteral("object #2"));
}

// What the log keeps of a large value: the first characters of a text, the first members of a list or a map, and a
// note of what it left out; values at the bound are printed whole.
void TestLogger::largeValuesAreShortened_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    const auto text = [](const QString &piece, int times) {
        return QByteArray("{\"t\": \"") + piece.repeated(times).toUtf8() + "\"}";
    };
    const auto list = [](int items) {
        QStringList numbers;
        for (int i = 0; i < items; ++i)
            numbers << QString::number(i);
        return QByteArray("[") + numbers.join(',').toUtf8() + "]";
    };
    const auto map = [](int members) {
        QStringList pairs;
        for (int i = 0; i < members; ++i)
            pairs << QStringLiteral("\"k%1\": %1").arg(i);
        return QByteArray("{") + pairs.join(',').toUtf8() + "}";
    };
    QTest::newRow("text at the bound") << text("a", 2000) << QStringList{"    t = " + QString(2000, 'a')}
                                       << QStringList{"not logged"};
    QTest::newRow("text over the bound")
        << text("a", 2500) << QStringList{"    t = " + QString(2000, 'a') + "… (500 more characters not logged)"}
        << QStringList{QString(2001, 'a')};
    // Characters, not bytes: a Chinese character is three bytes of UTF-8 and stays whole.
    QTest::newRow("Chinese text over the bound")
        << text("课", 2001) << QStringList{"    t = " + QString("课").repeated(2000) + "… (1 more characters not logged)"}
        << QStringList{QString("课").repeated(2001)};
    QTest::newRow("list at the bound") << list(200) << QStringList{"    199 = 199"} << QStringList{"not logged"};
    QTest::newRow("list over the bound")
        << list(400000) << QStringList{"    199 = 199", "    ... = 399800 more entries not logged"}
        << QStringList{"    200 = 200"};
    QTest::newRow("map over the bound")
        << map(250) << QStringList{"    k199 = 199", "    ... = 50 more entries not logged"}
        << QStringList{"    k200 = 200"};
}

void TestLogger::largeValuesAreShortened()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    logger.debug({Json::parse(json.toStdString())});
    const QStringList lines = printed().split(QLatin1Char('\n'));
    const QString prefix = kEsc + QStringLiteral("[38;2;255;255;255m") + QString(24, QLatin1Char(' '));
    for (const QString &line : present)
        QVERIFY2(lines.contains(prefix + line), qPrintable(line.left(80)));
    for (const QString &piece : absent)
        QVERIFY2(!printed().contains(piece), qPrintable(piece.left(80)));
}

// A lesson of 400,000 students, each a small map: the entry shows the first students and stops at the entry's
// bound, whatever the nesting, so the block stays a few megabytes at most.
void TestLogger::aHugeReplyIsLoggedWithinItsBounds()
{
    Json members = Json::array();
    for (int i = 0; i < 400000; ++i)
        members.push_back({{"id", i}, {"name", "学生" + std::to_string(i)}, {"answerStaus", 0}});
    Json grid = Json::array();
    for (int row = 0; row < 300; ++row)
        grid.push_back(Json(std::vector<int>(300, row)));
    const Json reply = {{"status", 200}, {"data", {{"lesson", {{"data", {{"members", members}, {"grid", grid}}}}}}}};
    logger.dump(LogValue(reply));
    const QString out = printed();
    QVERIFY(out.contains(QStringLiteral("name = 学生199\n")));
    QVERIFY(!out.contains(QStringLiteral("name = 学生200\n")));
    QVERIFY(out.contains(QStringLiteral("... = 399800 more entries not logged\n")));
    // The grid is 90,000 numbers within the list bound on each level: the entry's own bound ends it.
    QVERIFY(out.contains(QStringLiteral("more entries not logged (the entry is long enough)")));
    QVERIFY2(m_out.size() < 4 * 1024 * 1024, qPrintable(QString::number(m_out.size())));
}

void TestLogger::scalarText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("integer") << QByteArray("12") << QStringList{QStringLiteral("v 12")};
    // The JSON value is a floating-point number and must not be shortened to 5.
    QTest::newRow("real keeps its point") << QByteArray("5.0") << QStringList{QStringLiteral("v 5.0")};
    QTest::newRow("boolean") << QByteArray("true") << QStringList{QStringLiteral("v true")};
    QTest::newRow("null") << QByteArray("null") << QStringList{QStringLiteral("v null")};
    QTest::newRow("text is not quoted")
        << QByteArray("\"中文 text\"") << QStringList{QStringLiteral("v 中文 text")};
    // The JSON escape becomes a real line end when parsed. The second part then starts a printed
    // line of its own, with the usual colour and indent added by block.
    QTest::newRow("text with line end")
        << QByteArray("\"one\\ntwo\"") << QStringList{QStringLiteral("v one"), QStringLiteral("two")};
}

void TestLogger::scalarText()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, lines);
    // The leading "v" makes the value a second argument, so each row also checks the space between
    // the two.
    logger.debug({"v", Json::parse(json.toStdString())});
    QCOMPARE(printed(), block(QStringList{QStringLiteral("D src/utils/agent.cpp[行57] Agent.asyncCall")} + lines));
}

void TestLogger::errorEntryStack()
{
    std::string stack = "#0      Logger._log (src/utils/logger.cpp:310:0)\n"
                        "#1      Logger.error (src/utils/logger.h:142:0)\n"
                        "not a frame line\n";
    for (int i = 0; i < 12; ++i)
        stack += "#" + std::to_string(i + 2) + "      Worker.step" + std::to_string(i) + " (src/pages/w.cpp:" +
                 std::to_string(100 + i) + ":7)\n";
    stack += "#14     main (src/main.cpp:12:0)\n";
    // Captured by value, since the logger keeps the function after this local string is gone,
    // until cleanup.
    logger.setStackSource([stack] { return stack; });
    logger.error({"Agent.asyncCall(", "connection refused", ")"});

    QStringList lines{QStringLiteral("E src/pages/w.cpp[行100] Worker.step0"),
                      QStringLiteral("Agent.asyncCall( connection refused )"), QStringLiteral("Call stack:")};
    // Printed frames are numbered afresh from 1, whatever their number in the capture. The part
    // before "@" is filled up to 61 characters: "   #1 Worker.step0" has 18 and gets 43 spaces,
    // while #10 has 19 and gets 42.
    for (int i = 0; i < 10; ++i) {
        const QString head = QStringLiteral("   #%1 Worker.step%2").arg(i + 1).arg(i);
        lines << head + QString(61 - head.size(), QLatin1Char(' ')) +
                     QStringLiteral("@ src/pages/w.cpp[行%1]").arg(100 + i);
    }
    // One row stands for all frames past the tenth, here step10, step11 and main. The empty string
    // after it is the blank line that closes an error entry.
    const QString marker = QStringLiteral("   #11 ......");
    lines << marker + QString(61 - marker.size(), QLatin1Char(' ')) + QStringLiteral("@ ...[行0]") << QString();
    QCOMPARE(printed(), block(lines, QStringLiteral("E")));
}

void TestLogger::levelsAndColours_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("colour");
    QTest::newRow("V") << 0 << "V" << "48;192;224";
    QTest::newRow("D") << 1 << "D" << "255;255;255";
    QTest::newRow("I") << 2 << "I" << "160;255;112";
    QTest::newRow("W") << 3 << "W" << "255;255;112";
    QTest::newRow("E") << 4 << "E" << "255;112;112";
}

void TestLogger::levelsAndColours()
{
    QFETCH(int, level);
    QFETCH(QString, letter);
    QFETCH(QString, colour);
    // A separate Console, not the one behind the shared logger, so the clock from init doesn't
    // apply and has to be set again.
    Console console;
    console.setClock([] { return QDateTime(QDate(2024, 3, 14), QTime(9, 5, 7, 42)); });
    LogEntry entry;
    // The cast ties the numeric order of the levels, from 0 for V to 4 for E, to the letters and
    // colours of the table.
    entry.level = static_cast<LoggerLevel>(level);
    entry.trace = {LogFrame{QStringLiteral("a.cpp"), 3, QStringLiteral("{}"), QStringLiteral("f")}};
    LogFlat text;
    text.text = QStringLiteral("x");
    entry.args = {text};
    const QString escape = kEsc + QStringLiteral("[38;2;") + colour + QLatin1Char('m');
    const QString expected = kTime + escape + QLatin1Char(' ') + letter + QStringLiteral(" a.cpp[行3] {}.f\n") +
                             escape + QString(24, QLatin1Char(' ')) + QLatin1Char('x');
    // Only the start is compared, because an error entry goes on with its call stack.
    QVERIFY2(console.format(entry).startsWith(expected), qPrintable(console.format(entry)));
    // 23 characters and one space make the 24 used as the indent here and in block.
    QCOMPARE(kTime.size(), 23);
}

void TestLogger::frameParsing_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("file"); // empty: the line gives no frame
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("function");
    QTest::newRow("class and function")
        << "#3      Agent.asyncCall (src/utils/agent.cpp:57:0)" << "src/utils/agent.cpp" << 57 << "Agent"
        << "asyncCall";
    // Only the first two parts of a dotted name are kept, so a closure is reported as the function
    // around it.
    QTest::newRow("third part dropped")
        << "#4  Agent.asyncCall.<anonymous closure> (src/a.cpp:9:1)" << "src/a.cpp" << 9 << "Agent" << "asyncCall";
    // A name without a dot has no class, and "{}" is put in its place.
    QTest::newRow("free function") << "#0 main (src/main.cpp:12:0)" << "src/main.cpp" << 12 << "{}" << "main";
    QTest::newRow("module without lines")
        << "#7      QObject.event (libQt6Core.so.6:0:0)" << "libQt6Core.so.6" << 0 << "QObject" << "event";
    QTest::newRow("logger source skipped") << "#0 Logger._log (src/utils/logger.cpp:1:0)" << "" << 0 << "" << "";
    QTest::newRow("logger header skipped") << "#0 Logger.debug (src/utils/logger.h:1:0)" << "" << 0 << "" << "";
    // Without a line and column after the file name the line doesn't count as a frame.
    QTest::newRow("no position") << "#0 main (src/main.cpp)" << "" << 0 << "" << "";
}

void TestLogger::frameParsing()
{
    QFETCH(QString, line);
    QFETCH(QString, file);
    QFETCH(int, lineNumber);
    QFETCH(QString, className);
    QFETCH(QString, function);
    const std::vector<LogFrame> frames = Logger::framesFromStackText(line + QLatin1Char('\n'));
    // The result is never empty: a text without a usable frame gives a single marker frame.
    QCOMPARE(frames.size(), size_t(1));
    // For rows with an empty file the other columns are ignored and the marker is expected
    // instead.
    const LogFrame expected = file.isEmpty() ? LogFrame::marker() : LogFrame{file, lineNumber, className, function};
    QCOMPARE(frames.front().file, expected.file);
    QCOMPARE(frames.front().line, expected.line);
    QCOMPARE(frames.front().className, expected.className);
    QCOMPARE(frames.front().function, expected.function);
}

void TestLogger::masking_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("text replaced")
        << QByteArray(R"({"token":"abc","a":1})") << QByteArray(R"({"token":"******","a":1})");
    // The replacement is a text of six asterisks whatever the type or length of the value, so the
    // number becomes a string.
    QTest::newRow("number replaced") << QByteArray(R"({"password":123456})") << QByteArray(R"({"password":"******"})");
    // A null stays null, which keeps an unset value apart from a hidden one in the log.
    QTest::newRow("null kept") << QByteArray(R"({"token":null})") << QByteArray(R"({"token":null})");
    QTest::newRow("missing not added") << QByteArray(R"({"a":1})") << QByteArray(R"({"a":1})");
    // Only keys of the outermost object are replaced.
    QTest::newRow("nested untouched") << QByteArray(R"({"d":{"token":"x"}})") << QByteArray(R"({"d":{"token":"x"}})");
    QTest::newRow("not an object") << QByteArray(R"("token")") << QByteArray(R"("token")");
}

void TestLogger::masking()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    const Json result = Logger::masked(Json::parse(input.toStdString()), {"password", "token"});
    // Compared as compact text, so the expected JSON must have no spaces and must keep the order
    // of the input's keys.
    QCOMPARE(QByteArray::fromStdString(result.dump()), expected);
}

void TestLogger::consoleBufferWriteSplitsLines()
{
    ConsoleBuffer buffer;
    buffer.write(QStringLiteral("ab"));
    buffer.newLine();
    buffer.write(QStringLiteral("cd"));
    // Pieces after a line end go right after the current line, before lines that follow it.
    ConsoleBuffer split;
    split.write(QStringLiteral("x"));
    split.newLine();
    split.write(QStringLiteral("y"));
    QCOMPARE(split.column(), 1);
    // The first piece joins the current line, making "y1"; the other two become lines of their
    // own, and the last of them is then the current line with column 3.
    split.write(QStringLiteral("1\n22\n333"));
    QCOMPARE(split.lines(), (std::vector<QString>{QStringLiteral("x"), QStringLiteral("y1"), QStringLiteral("22"),
                                                  QStringLiteral("333")}));
    QCOMPARE(split.column(), 3);
    // The prefix goes after each line end but not before the first line, which is how an entry can
    // open with the time and indent only what follows.
    QCOMPARE(split.output(QStringLiteral("> ")), QStringLiteral("x\n> y1\n> 22\n> 333"));
    QCOMPARE(buffer.output(QString()), QStringLiteral("ab\ncd"));
}

void TestLogger::consoleBufferMoveTo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("line");
    // A line narrower than the column is filled to one cell past it: "ab" with column 5 gets four
    // spaces and ends up 6 cells wide.
    QTest::newRow("pads one past the column") << "ab" << 5 << "ab    ";
    // Two ideographs take 4 cells, so three spaces reach cell 7.
    QTest::newRow("ideographs count two") << "中文" << 6 << "中文   ";
    QTest::newRow("kana counts one") << "かな" << 4 << "かな   ";
    QTest::newRow("cuts a wider line") << "abcdefgh" << 3 << "abc";
    // From equal width on, the line is cut to as many code units as the column says, not cells.
    // This text is 6 cells wide but has 4 units, so nothing is removed.
    QTest::newRow("equal width is cut to code units") << "中文ab" << 6 << "中文ab";
    // 8 cells is past column 6, yet the 4 code units are fewer than 6 and the line stays whole.
    QTest::newRow("wide but short in units stays") << "中文中文" << 6 << "中文中文";
}

void TestLogger::consoleBufferMoveTo()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(QString, line);
    ConsoleBuffer buffer;
    buffer.write(text);
    buffer.moveTo(column);
    QCOMPARE(buffer.lines().back(), line);
    // The requested column is reported even where the line's real width differs, such as 6 cells
    // for column 5 or 8 cells for column 6.
    QCOMPARE(buffer.column(), column);
}

void TestLogger::simplifyFunctionName_data()
{
    QTest::addColumn<QString>("demangled");
    QTest::addColumn<QString>("simplified");
    QTest::newRow("method") << "ns::Agent::call(int)" << "Agent.call";
    // Everything from the lambda on is dropped, so the entry names the function the lambda was
    // written in.
    QTest::newRow("lambda reports its function")
        << "ns::Agent::call(int)::{lambda(int)#1}::operator()(int) const" << "Agent.call";
    QTest::newRow("inlined lambda") << "main()::<lambda()>" << "main";
    QTest::newRow("free function") << "main" << "main";
    // Template arguments are removed and just the last two parts of the name are kept, so "std"
    // goes as well.
    QTest::newRow("template class operator") << "std::function<void ()>::operator()() const" << "function.operator()";
    // The spaces inside the angle brackets must not be taken for the end of the return type.
    QTest::newRow("return type dropped") << "std::vector<int, std::allocator<int> > ns::make<int>(long)" << "ns.make";
    QTest::newRow("anonymous namespace and clone")
        << "(anonymous namespace)::helper(int) [clone .constprop.0]" << "{anon}.helper";
    QTest::newRow("destructor") << "QObject::~QObject()" << "QObject.~QObject";
    // These angle brackets belong to the operator's name and must not be read as template
    // arguments.
    QTest::newRow("stream operator") << "operator<<(QDebug, QString const&)" << "operator<<";
    // The space here is part of the name, unlike the one after a return type.
    QTest::newRow("conversion operator") << "Foo::operator bool() const" << "Foo.operator bool";
    // A dot separates class and function in the stack text, so a dot within a symbol becomes an
    // underscore; otherwise the name would later be split there.
    QTest::newRow("dot in symbol") << "_GLOBAL__sub_I_x.cpp" << "_GLOBAL__sub_I_x_cpp";
}

void TestLogger::simplifyFunctionName()
{
    QFETCH(QString, demangled);
    QFETCH(QString, simplified);
    QCOMPARE(QString::fromStdString(CallStack::simplifyFunctionName(demangled.toStdString())), simplified);
}

void TestLogger::realStackHeadFrame()
{
    logger.setStackSource({});
    // The debug call must stay on the very next line, because the expected number is worked out
    // from this one. Nothing may be put between them.
    const int line = __LINE__ + 1;
    logger.debug({"here"});
    const QString head = printed().section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(head, kTime + kEsc + QStringLiteral("[38;2;255;255;255m D tests/unit/tst_logger.cpp[行%1] "
                                                 "TestLogger.realStackHeadFrame").arg(line));
}

void TestLogger::realStackErrorEntry()
{
    logger.setStackSource({});
    // Depths 14 to 0 make 15 frames of the same function, enough to fill all ten printed rows and
    // still leave some for the marker row.
    errorFromDepth(14);
    const QStringList lines = printed().split(QLatin1Char('\n'));
    const QString prefix = kEsc + QStringLiteral("[38;2;255;112;112m") + QString(24, QLatin1Char(' '));
    const qsizetype stackAt = lines.indexOf(prefix + QStringLiteral("Call stack:"));
    // Index 0 is the head line and -1 means not found, so a valid position is above 0.
    QVERIFY2(stackAt > 0, qPrintable(printed()));
    const QStringList frames = lines.mid(stackAt + 1, 11);
    for (int i = 0; i < 10; ++i) {
        QVERIFY2(frames[i].contains(QStringLiteral("#%1 {}.errorFromDepth").arg(i + 1)), qPrintable(frames[i]));
        QVERIFY2(frames[i].contains(QStringLiteral("@ tests/unit/tst_logger.cpp[行")), qPrintable(frames[i]));
    }
    QVERIFY2(frames[10].contains(QStringLiteral("#11 ......")), qPrintable(frames[10]));
    // The head and the whole stack are searched: neither the logger's frames nor those of the
    // stack capture may show.
    QVERIFY(!printed().contains(QStringLiteral("src/utils/logger")));
    QVERIFY(!printed().contains(QStringLiteral("call_stack")));
}

namespace {

// Logs from inside Qt's event delivery, so the stack runs through the library.
class ErrorOnEvent : public QObject
{
public:
    bool event(QEvent *e) override
    {
        // Other events go to QObject, so only the one sent by the test writes an entry.
        if (e->type() == QEvent::User) {
            logger.error({"inside the library"});
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

// The debug information is read for the program only; frames in a library still carry its name
// and the function's exported name.
void TestLogger::realStackNamesLibraryFrames()
{
#ifndef Q_OS_LINUX
    QSKIP("the library names are those of Linux");
#else
    logger.setStackSource({});
    ErrorOnEvent target;
    QEvent event(QEvent::User);
    // sendEvent delivers directly and returns afterwards, so the entry is written with Qt's
    // delivery functions still on the stack.
    QCoreApplication::sendEvent(&target, &event);
    const QStringList lines = printed().split(QLatin1Char('\n'));
    // Searches by name rather than by row, as the number of frames above the library's is not
    // fixed here.
    const auto at = std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.contains(QStringLiteral("notifyInternal2"));
    });
    QVERIFY2(at != lines.cend(), qPrintable(printed()));
    QVERIFY2(at->contains(QStringLiteral("QCoreApplication.notifyInternal2")) && at->contains(QStringLiteral("@ libQt6Core.so")),
             qPrintable(*at));
    // The frame before it is the program's own, with its source line.
    QVERIFY2((at - 1)->contains(QStringLiteral("{}.event")) && (at - 1)->contains(QStringLiteral("@ tests/unit/tst_logger.cpp[行")),
             qPrintable(*(at - 1)));
#endif
}

namespace {

// Returns its argument after logging at depth 0; a negative depth would never reach that end. The
// frames nearest the log call are those with the lowest depth.
int errorFromDepth(int depth)
{
    if (depth == 0) {
        logger.error({"depth reached"});
        return 0;
    }
    int result = errorFromDepth(depth - 1);
    g_keepFrames = g_keepFrames + 1; // work after the call keeps every level a real frame
    return result + 1;
}

} // namespace

// Provides main with a QCoreApplication and no GUI, so no display is needed. The moc output is
// included below because a class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
