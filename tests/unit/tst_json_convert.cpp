/*
 * Runs JSON values through jsonConvert and checks both what comes out and what is logged. Table
 * rows name a target kind; convertAs turns it into a typed conversion, and asJson brings the
 * result back to JSON so that its text can be compared. The record types at the top must be
 * registered in initTestCase before a conversion can reach their fromJson. The debug messages land
 * in g_messages, which a message handler installed around every test function and row fills, so a
 * test can also prove that a failure was quiet. The integer check with bounds is tested on its own
 * at the end, with a reason text instead of a log line.
 */
#include "entity/json_convert_content.h"

#include <QtTest>

using Json = nlohmann::ordered_json;

// A small record shaped like the program's records: lenient fields and a nested record.
struct PointRecord
{
    QString label;
    std::optional<double> x;
    std::optional<qint64> count;

    // A field that is missing, null or unconvertible comes back absent and leaves the member at
    // its default, so one bad field does not lose the record.
    static PointRecord fromJson(const Json& map)
    {
        PointRecord record;
        if (auto v = jsonConvert.convertField<QString>(map, "label"))
            record.label = *v;
        if (auto v = jsonConvert.convertField<double>(map, "x"))
            record.x = *v;
        if (auto v = jsonConvert.convertField<qint64>(map, "count"))
            record.count = *v;
        return record;
    }

    Json toJson() const
    {
        // Absent numbers are written as null, not left out, so the three keys appear in a fixed
        // order and the dumped text can be compared directly.
        return Json{{"label", label.toStdString()},
                    {"x", x ? Json(*x) : Json()},
                    {"count", count ? Json(*count) : Json()}};
    }
};

// Refuses a map whose "tags" is not a list of texts, the way a record with a text list does.
struct TaggedRecord
{
    std::vector<QString> tags;
    std::optional<PointRecord> point;

    static TaggedRecord fromJson(const Json& map)
    {
        TaggedRecord record;
        // A missing or null "tags" leaves the list empty and is accepted; another value that is
        // not a list refuses the whole record by throwing.
        if (auto it = map.find("tags"); it != map.end() && !it->is_null()) {
            if (!it->is_array())
                throw JsonConvertError("tags is not a list");
            for (const Json& item : *it) {
                // Null is ruled out first because the dereference below needs a value. Numbers and
                // booleans do pass: 1 becomes "1" and true becomes "true".
                if (item.is_null())
                    throw JsonConvertError("null tag");
                record.tags.push_back(*jsonConvert.convert<QString>(item));
            }
        }
        record.point = jsonConvert.convertField<PointRecord>(map, "point");
        return record;
    }
};

// Sits one level above TaggedRecord, so a test can see that a throw from the inner fromJson ends
// as an absent field here, not as a failure of the outer record.
struct HolderRecord
{
    std::optional<TaggedRecord> inner;
    static HolderRecord fromJson(const Json& map) { return {jsonConvert.convertField<TaggedRecord>(map, "inner")}; }
};

// Has a fromJson like the others but is deliberately kept out of initTestCase: the tests need a
// type that the registry does not know.
struct UnregisteredRecord
{
    static UnregisteredRecord fromJson(const Json&) { return {}; }
};

namespace {

// Global because a Qt message handler is a plain function with no place for a context pointer.
QStringList g_messages;

// Keeps debug messages alone, the level at which failed conversions are reported; other levels are
// dropped while this handler is installed.
void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg)
        g_messages << message;
}

// Absent stays absent here, distinct from a JSON null. Dates are written with milliseconds, and a
// UTC time gets a trailing Z while a local one gets none, so the text also shows which of the two
// it is.
template <typename T>
std::optional<Json> asJson(const std::optional<T>& value)
{
    if (!value)
        return std::nullopt;
    // The choice must be made at compile time: calls such as toStdString do not exist on the
    // number types, so a plain if would not compile.
    if constexpr (std::same_as<T, QString>)
        return Json(value->toStdString());
    else if constexpr (std::same_as<T, QDateTime>)
        return Json(value->toString(Qt::ISODateWithMs).toStdString());
    else if constexpr (std::same_as<T, PointRecord>)
        return value->toJson();
    else if constexpr (std::same_as<T, UnregisteredRecord>)
        return Json::object();
    else
        return Json(*value);
}

// A template argument cannot come from a table row, so the text of the row picks the
// instantiation. A new kind needs a branch here as well as its rows.
std::optional<Json> convertAs(const QString& kind, const Json& value)
{
    if (kind == QLatin1String("text"))
        return asJson(jsonConvert.convert<QString>(value));
    if (kind == QLatin1String("std text"))
        return asJson(jsonConvert.convert<std::string>(value));
    if (kind == QLatin1String("integer"))
        return asJson(jsonConvert.convert<qint64>(value));
    if (kind == QLatin1String("int32"))
        return asJson(jsonConvert.convert<int>(value));
    if (kind == QLatin1String("real"))
        return asJson(jsonConvert.convert<double>(value));
    if (kind == QLatin1String("boolean"))
        return asJson(jsonConvert.convert<bool>(value));
    if (kind == QLatin1String("date-time"))
        return asJson(jsonConvert.convert<QDateTime>(value));
    if (kind == QLatin1String("map"))
        return asJson(jsonConvert.convert<JsonConvert::Map>(value));
    if (kind == QLatin1String("record"))
        return asJson(jsonConvert.convert<PointRecord>(value));
    if (kind == QLatin1String("unregistered"))
        return asJson(jsonConvert.convert<UnregisteredRecord>(value));
    // Ends the program, so a mistyped kind cannot pass as an absent result.
    qFatal("unknown kind");
}

} // namespace

class TestJsonConvert : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void convert_data();
    void convert();
    void failureLineCarriesStack();
    void recordRefusalLeavesFieldAbsent();
    void nestedRecords();
    void fieldLookup();
    void registry();
    void wholeNumber_data();
    void wholeNumber();

private:
    // The handler found by init, kept so that cleanup can put it back.
    QtMessageHandler m_previous = nullptr;
};

void TestJsonConvert::initTestCase()
{
    jsonConvert.classes().add<PointRecord>("PointRecord");
    jsonConvert.classes().add<TaggedRecord>("TaggedRecord");
    jsonConvert.classes().add<HolderRecord>("HolderRecord");
}

// Qt Test calls this before every data row too, so messages from one row are not counted in the
// next.
void TestJsonConvert::init()
{
    g_messages.clear();
    m_previous = qInstallMessageHandler(collect);
}

// Runs even when a check has made the test return early, so the collecting handler does not
// outlive its test.
void TestJsonConvert::cleanup()
{
    qInstallMessageHandler(m_previous);
}

void TestJsonConvert::convert_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected"); // JSON text of the result; empty: absent
    QTest::addColumn<QString>("debugLine");   // start of the one debug line; empty: none

    // Fills in the empty debug line for the quiet rows. An empty expected text cannot be confused
    // with a null result, whose dump is the word null.
    auto row = [](const char* name, const char* kind, const char* input, const char* expected,
                  const char* debugLine = "") {
        QTest::newRow(name) << QString::fromUtf8(kind) << QByteArray(input) << QByteArray(expected)
                            << QString::fromUtf8(debugLine);
    };
    row("integer: text 12", "integer", R"("12")", "12");
    row("integer: number 12", "integer", "12", "12");
    row("integer: number 12.9 truncates", "integer", "12.9", "12");
    row("integer: text 12.9 truncates", "integer", R"("12.9")", "12");
    row("integer: text -3.7 toward zero", "integer", R"("-3.7")", "-3");
    row("integer: text with blanks and sign", "integer", R"(" +42 ")", "42");
    row("integer: exponent text", "integer", R"("1e3")", "1000");
    // Unreadable input for an integer is absent without a log line, while a number outside the
    // range is logged. Reals differ: there unreadable text is logged too.
    row("integer: text abc quietly absent", "integer", R"("abc")", "");
    row("integer: boolean quietly absent", "integer", "true", "");
    row("integer: beyond 64 bits", "integer", "1e30", "", "asT<long long> integer out of range: 1e+30 ");
    // 4294967296 is 2 to the power 32: too large for int but fine for qint64, so the limit has to
    // come from the target type.
    row("integer: beyond the target's range", "int32", "4294967296", "", "asT<int> integer out of range: 4294967296 ");
    row("integer: null", "integer", "null", "");
    // Too large even for 64 bits. Casting such a double to an integer is undefined in C++, so the
    // range has to be checked before the cast.
    row("integer: 1e20 into 32 bits", "int32", "1e20", "", "asT<int> integer out of range: 1e+20 ");
    // The largest unsigned 64-bit value; reinterpreted as signed it would quietly become -1.
    row("integer: unsigned beyond 63 bits", "integer", "18446744073709551615", "",
        "asT<long long> integer out of range: 18446744073709551615 ");

    row("boolean: true", "boolean", "true", "true");
    row("boolean: number 1", "boolean", "1", "true");
    row("boolean: text 1", "boolean", R"("1")", "true");
    row("boolean: number 0", "boolean", "0", "false");
    row("boolean: text true", "boolean", R"("true")", "true");
    // Text that is neither "1" nor "true" gives false, not absent, and logs nothing. The
    // comparison is case-sensitive, as the next row shows.
    row("boolean: text yes", "boolean", R"("yes")", "false");
    row("boolean: text TRUE", "boolean", R"("TRUE")", "false");
    row("boolean: real 1.0 is not 1", "boolean", "1.0", "false");

    // A double dumps with its fraction, so "5.0" proves that the integer really became a real.
    row("real: integer 5 becomes 5.0", "real", "5", "5.0");
    row("real: real stays", "real", "2.5", "2.5");
    row("real: text with exponent", "real", R"("1.5e3")", "1500.0");
    row("real: text x fails", "real", R"("x")", "", "asT<double> invalid number: x ");
    row("real: object fails", "real", R"({"a":1})", "", R"(asT<double> invalid number: {"a":1} )");

    row("text: number 12", "text", "12", R"("12")");
    row("text: real 1.5", "text", "1.5", R"("1.5")");
    row("text: boolean", "text", "false", R"("false")");
    // The expected side is escaped because the result is itself a text that holds JSON.
    row("text: object as JSON text", "text", R"({"a":[1,"b"]})", R"("{\"a\":[1,\"b\"]}")");
    row("text: text stays", "text", R"("你好")", R"("你好")");
    row("text: std::string target", "std text", "7", R"("7")");

    // No Z in the result: the time stays local, so the row holds in whatever time zone the machine
    // has.
    row("date-time: blank separator is local", "date-time", R"("2024-03-14 09:00:00")", R"("2024-03-14T09:00:00.000")");
    row("date-time: Z is UTC", "date-time", R"("2024-03-14T09:00:00Z")", R"("2024-03-14T09:00:00.000Z")");
    // 09:00 at +08:00 is eight hours earlier in UTC, 01:00.
    row("date-time: offset moves to UTC", "date-time", R"("2024-03-14T09:00:00+08:00")",
        R"("2024-03-14T01:00:00.000Z")");
    // The fraction .25 is 250 ms, and an offset of -01:30 adds an hour and a half: 09:00 becomes
    // 10:30 UTC.
    row("date-time: basic form with fraction", "date-time", R"("20240314T090000.25-0130")",
        R"("2024-03-14T10:30:00.250Z")");
    row("date-time: date only", "date-time", R"("2024-03-14")", R"("2024-03-14T00:00:00.000")");
    row("date-time: number as basic date", "date-time", "20240314", R"("2024-03-14T00:00:00.000")");
    // February 2024 has 29 days; the date is refused, not rolled over into March.
    row("date-time: no such day", "date-time", R"("2024-02-30")", "", "asT<QDateTime> invalid date-time: 2024-02-30 ");
    row("date-time: words", "date-time", R"("next week")", "", "asT<QDateTime> invalid date-time: next week ");

    // Needs the ordered JSON type; the default one would sort "a" before "z".
    row("map: object stays, order kept", "map", R"({"z":1,"a":2})", R"({"z":1,"a":2})");
    row("map: list fails", "map", "[1]", "", "asT<Map> not a map: array ");

    row("record: lenient fields", "record", R"({"label":7,"x":"1.5","count":"3.9"})",
        R"({"label":"7","x":1.5,"count":3})");
    // The field that failed is logged under its own target type, and the record is still built.
    row("record: bad field keeps default", "record", R"({"label":"p","x":"far"})",
        R"({"label":"p","x":null,"count":null})", "asT<double> invalid number: far ");
    row("record: not a map", "record", "5", "", "asT<PointRecord> not a map: number ");
    row("record: unregistered type", "unregistered", R"({"a":1})", "",
        "asT<UnregisteredRecord> UnregisteredRecord unimplemented,you can try running the app again ");
}

void TestJsonConvert::convert()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QFETCH(QString, debugLine);

    const std::optional<Json> result = convertAs(kind, Json::parse(input.toStdString()));
    if (expected.isEmpty()) {
        QVERIFY2(!result, result ? result->dump().c_str() : "");
    } else {
        QVERIFY(result);
        // Compared as text, because as JSON values 5 and 5.0 would be equal and a wrong number
        // type would go unseen.
        QCOMPARE(QByteArray::fromStdString(result->dump()), expected);
    }
    if (debugLine.isEmpty()) {
        QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join(QLatin1Char('|'))));
    } else {
        // The count comes first: it returns on a mismatch, so front() is not reached on an empty
        // list. Only the start is compared, since a stack follows the message.
        QCOMPARE(g_messages.size(), 1);
        QVERIFY2(g_messages.front().startsWith(debugLine), qPrintable(g_messages.front()));
    }
}

void TestJsonConvert::failureLineCarriesStack()
{
    QVERIFY(!jsonConvert.convert<double>(Json("x")));
    QCOMPARE(g_messages.size(), 1);
    // The stack starts at this test, not inside the converter.
    const QString stack = g_messages.front().section(QStringLiteral("invalid number: x "), 1);
    // Stops before the line number, so moving the test within the file does no harm; renaming the
    // function or the file does.
    const QString first =
        QStringLiteral("#0      TestJsonConvert.failureLineCarriesStack (tests/unit/tst_json_convert.cpp:");
    QVERIFY2(stack.startsWith(first), qPrintable(stack));
}

// The tag "a" has already been stored when the null tag throws, yet nothing of the inner record
// survives, its valid point included.
void TestJsonConvert::recordRefusalLeavesFieldAbsent()
{
    const auto holder =
        jsonConvert.convert<HolderRecord>(Json::parse(R"({"inner": {"tags": ["a", null], "point": {"x": 1}}})"));
    QVERIFY(holder);
    QVERIFY(!holder->inner);
    // One line for the whole nest: the refusal is reported for the inner record and not again for
    // the holder.
    QCOMPARE(g_messages.size(), 1);
    QVERIFY2(g_messages.front().startsWith(QStringLiteral("asT<TaggedRecord> null tag ")),
             qPrintable(g_messages.front()));
}

void TestJsonConvert::nestedRecords()
{
    const auto tagged = jsonConvert.convert<TaggedRecord>(
        Json::parse(R"({"tags": [1, "b", true], "point": {"label": "p", "x": 17}})"));
    QVERIFY(tagged);
    QCOMPARE(tagged->tags, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("true")}));
    QVERIFY(tagged->point);
    QCOMPARE(QByteArray::fromStdString(tagged->point->toJson().dump()),
             QByteArray(R"({"label":"p","x":17.0,"count":null})"));
    QVERIFY(g_messages.isEmpty());
}

void TestJsonConvert::fieldLookup()
{
    const Json map = Json::parse(R"({"a": "5", "n": null})");
    QCOMPARE(jsonConvert.convertField<int>(map, "a"), std::optional<int>(5));
    QCOMPARE(jsonConvert.convertField<int>(map, "n"), std::optional<int>());
    QCOMPARE(jsonConvert.convertField<int>(map, "missing"), std::optional<int>());
    // Looking up a field in something that is not a map gives absent, with no exception and no log
    // line.
    QCOMPARE(jsonConvert.convertField<int>(Json::array({1}), "a"), std::optional<int>());
    // The cast selects the pointer form; a bare nullptr could also turn into a JSON null.
    QCOMPARE(jsonConvert.convert<int>(static_cast<const Json*>(nullptr)), std::optional<int>());
    QVERIFY(g_messages.isEmpty());
}

void TestJsonConvert::registry()
{
    const JsonConvertClassCollection& classes = jsonConvert.classes();
    QVERIFY(classes.contains("PointRecord"));
    QVERIFY(!classes.contains("UnregisteredRecord"));
    QCOMPARE(classes.nameOf(typeid(PointRecord)), std::string("PointRecord"));
    QCOMPARE(classes.nameOf(typeid(UnregisteredRecord)), std::string());
    // Building by name returns a std::any, and the cast has to name the exact record type. Unlike
    // a conversion, which logs and gives absent, building an unknown name throws.
    const std::any built = classes.build("PointRecord", Json::parse(R"({"label": "q"})"));
    QCOMPARE(std::any_cast<PointRecord>(built).label, QStringLiteral("q"));
    QVERIFY_THROWS_EXCEPTION(JsonConvertError, classes.build("Nothing", Json::object()));
}

// Needs no display. The two functions defined below still run, because the class declares them
// among its slots.
QTEST_GUILESS_MAIN(TestJsonConvert)
#include "tst_json_convert.moc"

// The one checked conversion behind every integer field and every countdown read from a lesson.
void TestJsonConvert::wholeNumber_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("refuseFractions");
    QTest::addColumn<QString>("expected"); // empty: absent
    QTest::addColumn<QString>("why");      // the start of the reason for a refused number; empty: no reason
    // Bounds [1, 59999] throughout, as for a countdown.
    QTest::newRow("in range") << QByteArray("300") << true << "300" << "";
    QTest::newRow("numeric text") << QByteArray(R"("300")") << true << "300" << "";
    QTest::newRow("whole real") << QByteArray("300.0") << true << "300" << "";
    QTest::newRow("upper bound") << QByteArray("59999") << true << "59999" << "";
    // One above the upper bound, next to the accepted 59999, so a bound treated as exclusive or
    // shifted by one shows up.
    QTest::newRow("above the bound") << QByteArray("60000") << true << "" << "integer out of range: 60000";
    QTest::newRow("eleven digits") << QByteArray("99999999999") << true << "" << "integer out of range";
    QTest::newRow("1e20") << QByteArray("1e20") << true << "" << "integer out of range";
    QTest::newRow("1e300") << QByteArray("1e300") << true << "" << "integer out of range";
    // Given as text because the JSON parser itself refuses a number this large. It is absent with
    // no reason, unlike 1e300, which fits a double and is reported as out of range.
    QTest::newRow("text 1e400 is infinite") << QByteArray(R"("1e400")") << true << "" << "";
    QTest::newRow("negative") << QByteArray("-100") << true << "" << "integer out of range";
    QTest::newRow("zero") << QByteArray("0") << true << "" << "integer out of range";
    QTest::newRow("fraction refused") << QByteArray("2.5") << true << "" << "not a whole number: 2.5";
    QTest::newRow("fraction cut") << QByteArray("2.5") << false << "2" << "";
    // NaN compares false with both bounds, so a test for "below or above" would let it through.
    QTest::newRow("text nan") << QByteArray(R"("nan")") << true << "" << "integer out of range";
    QTest::newRow("text inf") << QByteArray(R"("inf")") << true << "" << "integer out of range";
    QTest::newRow("not a number") << QByteArray(R"("abc")") << true << "" << "";
    QTest::newRow("boolean") << QByteArray("true") << true << "" << "";
    QTest::newRow("list") << QByteArray("[300]") << true << "" << "";
    // 300 nines: the reason must quote the start of the input without carrying all of it.
    QTest::newRow("long digit text shortened in the reason")
        << (QByteArray("\"") + QByteArray(300, '9') + "\"") << true << "" << "integer out of range: 9999";
}

void TestJsonConvert::wholeNumber()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, refuseFractions);
    QFETCH(QString, expected);
    QFETCH(QString, why);
    // Filled beforehand so that a success, or a refusal without a reason, has to clear the text
    // and not merely leave it alone.
    std::string reason = "stale";
    const auto whole = JsonConvert::wholeNumber(JsonConvert::Json::parse(input.toStdString()), 1, 59999,
                                                refuseFractions ? JsonConvert::Fraction::Refuse
                                                                : JsonConvert::Fraction::Truncate,
                                                &reason);
    // An absent result becomes an empty text, which matches an empty expected column; a wrongly
    // accepted zero would read "0" and fail.
    QCOMPARE(whole ? QString::number(*whole) : QString(), expected);
    // Every text starts with an empty one, so the second half is what demands an empty reason when
    // none is expected.
    QVERIFY2(QString::fromStdString(reason).startsWith(why) && (why.isEmpty() == reason.empty()), reason.c_str());
    QVERIFY(reason.size() < 200);
}
