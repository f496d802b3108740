// The lesson record on its own: the route arguments in their one form, the lists as QML reads them (converted once
// per change, not per read), and the lookups navigation relies on.
#include "entity/lesson_route.h"
#include "pages/video/lesson_content.h"

#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
Json record()
{
    auto segment = [](int id, const char *name) { return Json{{"id", id}, {"name", name}, {"type", "video"}}; };
    return {{"members", Json::array({{{"id", 1}, {"name", "甲"}}})},
            {"list", Json::array({{{"name", "一"}, {"knowledges", {segment(5, "导入"), segment(6, "知识精讲")}}},
                                  {{"name", "二"}, {"knowledges", {segment(5, "重复")}}}})}};
}
} // namespace

class TstLessonContent : public QObject
{
    Q_OBJECT

private slots:
    // The three values in their fixed order whatever the source holds; a missing one is null.
    void routeArguments_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<qint64>("lessonId");
        QTest::newRow("schedule entry") << R"({"lesson_id": 101, "title": "x", "no": 3, "class_id": 7})"
                                        << R"({"class_id":7,"no":3,"lesson_id":101})" << qint64(101);
        QTest::newRow("missing values") << R"({"no": "3"})" << R"({"class_id":null,"no":"3","lesson_id":null})"
                                        << qint64(-1);
        QTest::newRow("lesson id as text") << R"({"class_id": 1, "no": 2, "lesson_id": "9"})"
                                           << R"({"class_id":1,"no":2,"lesson_id":"9"})" << qint64(-1);
        QTest::newRow("not a map") << "[1]" << R"({"class_id":null,"no":null,"lesson_id":null})" << qint64(-1);
    }
    void routeArguments()
    {
        QFETCH(QString, source);
        QFETCH(QString, arguments);
        QFETCH(qint64, lessonId);
        const Json built = LessonRoute::argumentsFrom(Json::parse(source.toStdString()));
        QCOMPARE(QString::fromStdString(built.dump()), arguments);
        QVERIFY(LessonRoute::argumentsFrom(built) == built);
        QCOMPARE(qint64(LessonRoute::lessonId(built).value_or(-1)), lessonId);
    }

    // QML reads a list through its property many times between two changes; each read gets the same converted list,
    // and the next read after a change sees the change.
    void listsConvertOncePerChange()
    {
        LessonContent content;
        QVERIFY(content.applyRecord(record(), {}));
        const QVariantList segments = content.segments();
        const QVariantList catalog = content.catalogList();
        const QVariantList members = content.members();
        QCOMPARE(segments.size(), 3);
        QVERIFY(content.segments().isSharedWith(segments));
        QVERIFY(content.catalogList().isSharedWith(catalog));
        QVERIFY(content.members().isSharedWith(members));

        QSignalSpy catalogSpy(&content, &LessonContent::catalogListChanged);
        content.selectInCatalog(content.segmentAt(1));
        QCOMPARE(catalogSpy.count(), 1);
        QVERIFY(!content.catalogList().isSharedWith(catalog));
        QCOMPARE(content.catalogList()[0].toMap()["knowledges"].toList()[1].toMap()["selected"], QVariant(true));
        QVERIFY(content.segments().isSharedWith(segments));

        // Selecting what is already selected changes nothing, so nothing is converted again.
        const QVariantList selected = content.catalogList();
        content.selectInCatalog(content.segmentAt(1));
        QCOMPARE(catalogSpy.count(), 1);
        QVERIFY(content.catalogList().isSharedWith(selected));

        content.setMembers(Json::array());
        QVERIFY(content.members().isEmpty());
    }

    void lookups()
    {
        LessonContent content;
        QVERIFY(content.applyRecord(record(), {}));
        QCOMPARE(content.indexOfId(5), 0); // the first with that id in catalog order
        QCOMPARE(content.indexOfId(99), -1);
        QVERIFY(content.isLectureSegment(1));
        QVERIFY(!content.isLectureSegment(0));
        QVERIFY(!content.isLectureSegment(3));
        QVERIFY(content.segmentAt(-1).empty());
        QVERIFY(content.segmentAt(3).empty());
        QCOMPARE(LessonContent::segmentName(content.segmentAt(2)), QStringLiteral("重复"));
    }
};

QTEST_GUILESS_MAIN(TstLessonContent)
#include "tst_lesson_content.moc"
