// The question records: built leniently from the lesson's question maps through the converter, the option list's
// strictness (a null option or a non-list fails the body), and the map written back with every key in order.
#include "entity/json_convert_content.h"
#include "entity/question_list_entity.h"

#include <QtTest>

using Json = nlohmann::ordered_json;

// Each test turns JSON into a QuestionListEntity through jsonConvert, then checks its optional
// fields or the dumped toJson() text. Comparing whole dumps covers values, key order and number
// form at once; it works because ordered_json keeps keys in insertion order.
class TstQuestionRecord : public QObject
{
    Q_OBJECT

    static std::optional<QuestionListEntity> question(const char *json)
    {
        // Json::parse throws on malformed text, so an empty optional from here means the converter
        // gave no record, not that the text was bad JSON.
        return jsonConvert.convert<QuestionListEntity>(Json::parse(json));
    }

private slots:
    void anEmptyMapGivesAnEmptyQuestion()
    {
        const auto q = question("{}");
        // QVERIFY leaves the test on failure, so the optional is never dereferenced empty below.
        QVERIFY(q);
        QVERIFY(q->type.empty());
        QVERIFY(!q->content);
        QVERIFY(!q->questionId);
        QVERIFY(!q->timiLimit);
        // Nothing is dropped for being absent: the text field is written as "", the others as
        // null.
        QCOMPARE(QString::fromStdString(q->toJson().dump()),
                 QStringLiteral(R"({"question_id":null,"type":"","content":null,"timi_limit":null})"));
    }

    void numbersBecomeReals_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("id");
        QTest::addColumn<QByteArray>("written");
        // The dump tells a real from an integer: nlohmann prints the double 17 as 17.0 and the
        // integer 17 as 17.
        QTest::newRow("integer") << QByteArray(R"({"question_id": 17, "timi_limit": 30})") << 17.0
                                 << QByteArray(R"({"question_id":17.0,"type":"","content":null,"timi_limit":30.0})");
        QTest::newRow("text") << QByteArray(R"({"question_id": "17", "timi_limit": "30"})") << 17.0
                              << QByteArray(R"({"question_id":17.0,"type":"","content":null,"timi_limit":30.0})");
    }
    void numbersBecomeReals()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, id);
        QFETCH(QByteArray, written);
        const auto q = question(json.constData());
        QVERIFY(q && q->questionId);
        QCOMPARE(*q->questionId, id);
        QCOMPARE(QByteArray::fromStdString(q->toJson().dump()), written);
    }

    // The body's options: missing is empty, each element its text, a null element or a non-list fails the body
    // (and only the body: the question around it stays).
    void theOptionList_data()
    {
        QTest::addColumn<QByteArray>("options"); // JSON; empty: the key is left out
        QTest::addColumn<bool>("bodyKept");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("missing") << QByteArray() << true << QStringList{};
        QTest::newRow("null") << QByteArray("null") << true << QStringList{};
        QTest::newRow("texts and numbers") << QByteArray(R"(["<b>1</b>", 2, true])") << true
                                           << QStringList{"<b>1</b>", "2", "true"};
        // One null costs the whole list, "A" and "C" included. The texts column is not compared
        // when bodyKept is false.
        QTest::newRow("a null element") << QByteArray(R"(["A", null, "C"])") << false << QStringList{};
        QTest::newRow("not a list") << QByteArray(R"("A,B")") << false << QStringList{};
    }
    void theOptionList()
    {
        QFETCH(QByteArray, options);
        QFETCH(bool, bodyKept);
        QFETCH(QStringList, texts);
        Json inner = {{"caption", "<p>题</p>"}};
        // Leaving the key out and storing a JSON null under it are separate inputs, so "missing"
        // and "null" each get their own row.
        if (!options.isEmpty())
            inner["options"] = Json::parse(options.toStdString());
        // nlohmann reads braces holding only pairs that start with a string as an object, so these
        // nested lists are maps, not arrays.
        const Json map = {{"question_id", 1},
                          {"content", {{"type", "single"}, {"content", inner}, {"solution", "B"}, {"explains", ""}}}};
        const auto q = jsonConvert.convert<QuestionListEntity>(map);
        QVERIFY(q && q->content);
        // Checked for failed bodies too: the outer content keeps its solution "B" while the inner
        // one is empty.
        QCOMPARE(q->content->solution, std::string("B"));
        QCOMPARE(bool(q->content->content), bodyKept);
        if (!bodyKept)
            return;
        QStringList got;
        for (const std::string &option : q->content->content->options)
            got << QString::fromStdString(option);
        QCOMPARE(got, texts);
    }

    void aFullQuestionIsWrittenBackInOrder()
    {
        // At each level the keys come in the reverse of the expected order, so the written order
        // cannot be copied from the input.
        const char *json = R"({"timi_limit":20,"content":{"explains":"因为","solution":"A","content":)"
                           R"({"options":["x","y"],"caption":"c"},"type":"single"},"type":"choice","question_id":9})";
        const auto q = question(json);
        QVERIFY(q);
        QCOMPARE(QString::fromStdString(q->toJson().dump()),
                 QStringLiteral(R"({"question_id":9.0,"type":"choice","content":{"type":"single","content":)"
                                R"({"caption":"c","options":["x","y"]},"solution":"A","explains":"因为"},)"
                                R"("timi_limit":20.0})"));
        // The innermost record's own toString() must give the same text as its part of the full
        // dump.
        QCOMPARE(QString::fromStdString(q->content->content->toString()),
                 QStringLiteral(R"({"caption":"c","options":["x","y"]})"));
    }

    void theRecordsAreRegistered()
    {
        // Passing the name as the message makes a failure say which class is not registered.
        for (const char *name : {"QuestionListEntity", "QuestionListContent", "QuestionListContentContent"})
            QVERIFY2(jsonConvert.classes().contains(name), name);
    }
};

QTEST_GUILESS_MAIN(TstQuestionRecord)
#include "tst_question_record.moc"
