// The catalog panel's rules against a real lesson controller with a fake player: its rows (connectors by place,
// markers, slide-mode greys, durations, bad input), how far it scrolls to the selected row, taps on rows and its
// three buttons.
#include "components/toast.h"
#include "lesson_fixture.h"
#include "pages/video/gestures/lesson_page_gestures.h"
#include "pages/video/tools/course_catalog.h"
#include "pages/video/tools/tool_overlay.h"
#include "pages/video/video_controller.h"
#include "utils/scheduler.h"

#include <QPointer>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
// Feeds lesson JSON to a CourseCatalog and checks the rows it derives from the lesson controller's
// state. Rows and segments are numbered differently, since a section header takes a row too:
// segments 0 to 3 sit in rows 1, 3, 4 and 5, with headers in rows 0 and 2. row() and tapRow()
// count rows, while goTo() and seekIndex() count segments. Taps and buttons go from the panel to
// the controller, and the outcome is read from the controller, the rows and the last toast. A null
// duration passed to video() leaves the field out.
Json video(int id, const char *name, Json duration = 90)
{
    Json segment = {{"id", id}, {"name", name}, {"type", "video"},
                    {"data", {{"src", std::to_string(id) + ".mp4"}, {"cover", std::to_string(id) + ".png"}}}};
    if (!duration.is_null())
        segment["duration"] = duration;
    return segment;
}

// One segment in the first section, three in the second.
Json lessonRecord()
{
    return {{"list", Json::array({
                         {{"name", "第一节"}, {"knowledges", Json::array({video(1, "导入")})}},
                         {{"name", "第二节"},
                          {"knowledges", Json::array({video(2, "知识精讲"), video(3, "例题讲解", 125),
                                                      video(4, "课堂小结", "61")})}},
                     })}};
}
} // namespace

class TstLessonToolsCatalog : public QObject, private LessonFixture
{
    Q_OBJECT

    CourseCatalog *m_catalog = nullptr;

    QString lastToast() const
    {
        const auto &entries = ToastModel::instance()->entries();
        return entries.isEmpty() ? QString() : entries.last().message;
    }
    // The toast model is one shared instance, so tests that expect silence compare the count
    // before and after instead of expecting an empty list.
    int toastCount() const { return int(ToastModel::instance()->entries().size()); }
    QVariantMap row(int i) const { return m_catalog->rows().at(i).toMap(); }
    // Takes a segment index below 4, not a row. The jump is made by handing the controller the
    // segment's own JSON.
    void goTo(int index) { m_controller->changeCatalogSubItemJson(m_controller->segmentsJson()[size_t(index)]); }

private slots:
    void init()
    {
        QVERIFY(startLesson(lessonRecord()));
        m_catalog = new CourseCatalog;
        m_catalog->setController(m_controller);
    }
    void cleanup()
    {
        delete m_catalog;
        m_catalog = nullptr;
        endLesson();
    }

    void rowsAndConnectors()
    {
        QCOMPARE(m_catalog->rows().size(), 6);
        QVERIFY(row(0).value("header").toBool());
        QCOMPARE(row(0).value("name").toString(), QString("第一节"));
        // Only one in its section: no connectors.
        QCOMPARE(row(1).value("above").toBool(), false);
        QCOMPARE(row(1).value("below").toBool(), false);
        // First of several: only below; middle: both; last: only above.
        QCOMPARE(row(3).value("above").toBool(), false);
        QCOMPARE(row(3).value("below").toBool(), true);
        QCOMPARE(row(4).value("above").toBool(), true);
        QCOMPARE(row(4).value("below").toBool(), true);
        QCOMPARE(row(5).value("above").toBool(), true);
        QCOMPARE(row(5).value("below").toBool(), false);
        // A new lesson starts on segment 0, whose row carries both markers.
        QVERIFY(row(1).value("current").toBool());
        QVERIFY(row(1).value("selected").toBool());
    }

    void durations_data()
    {
        QTest::addColumn<QString>("duration"); // JSON text; empty: missing
        QTest::addColumn<QString>("expected");
        // Minutes run on past the hour: 3725 = 62 × 60 + 5 gives 62:05. Seconds are padded to two
        // digits and fractions are cut, not rounded, so 59.9 stays at 0:59.
        QTest::newRow("125 s") << "125" << "2:05";
        QTest::newRow("under a minute") << "7" << "0:07";
        QTest::newRow("an hour and more") << "3725" << "62:05";
        QTest::newRow("fractional") << "59.9" << "0:59";
        QTest::newRow("numeric text") << "\"61\"" << "1:01";
        QTest::newRow("missing") << "" << "0:00";
        QTest::newRow("null") << "null" << "0:00";
        QTest::newRow("negative") << "-5" << "0:00";
        QTest::newRow("not a number") << "\"long\"" << "0:00";
        QTest::newRow("a map") << "{}" << "0:00";
    }
    void durations()
    {
        QFETCH(QString, duration);
        QFETCH(QString, expected);
        Json segment = {{"name", "x"}};
        // An empty column leaves the key out, which differs from the text null, where the key is
        // there and holds a null value.
        if (!duration.isEmpty())
            segment["duration"] = Json::parse(duration.toStdString());
        QCOMPARE(CourseCatalog::durationText(segment), expected);
    }

    // Duplicate ids, empty names, missing fields and sections without segments draw as rows all the same.
    void badCatalogStillHasRows()
    {
        const Json catalog = Json::array({
            {{"name", "甲"}, {"knowledges", Json::array({{{"id", 1}}, {{"id", 1}, {"name", ""}}, "x", nullptr})}},
            {{"knowledges", nullptr}},
            42,
        });
        const QVariantList rows = CourseCatalog::rowsFor(catalog, Json{{"id", 1}}, false);
        // Seven rows are the header 甲, its four entries whatever their type, and one row each for
        // the section with null segments and the bare 42.
        QCOMPARE(rows.size(), 7);
        QCOMPARE(rows[1].toMap().value("duration").toString(), QString("0:00"));
        QVERIFY(rows[1].toMap().value("current").toBool());
        // Being current goes by id, so both entries with id 1 are marked.
        QVERIFY(rows[2].toMap().value("current").toBool());
        QCOMPARE(rows[3].toMap().value("name").toString(), QString());
        // A current row alone gives no scroll target: with two of them the answer is still -1, the
        // value for nowhere to scroll.
        QCOMPARE(CourseCatalog::scrollOffsetFor(rows), -1.0);
    }

    // The third row of the second section selected, one segment in the first section: header, segment, header,
    // two segments.
    void scrollsToTheSelectedRow()
    {
        goTo(3);
        // The rows above row 5 add up to 270, with 60 for a header and 50 for a segment; the
        // selected row's own height is left out.
        QCOMPARE(m_catalog->scrollOffset(), 60.0 + 50 + 60 + 50 + 50);
        goTo(0);
        QCOMPARE(m_catalog->scrollOffset(), 60.0);
    }

    void slideModeGreysLectures()
    {
        // Segment 2 sits in row 4, which stays usable in slide mode, while the lecture in row 3
        // turns grey.
        goTo(2);
        m_controller->changeToImage();
        QVERIFY(row(3).value("grey").toBool());
        QVERIFY(!row(4).value("grey").toBool());
        m_player->clearCalls();
        const int index = m_controller->seekIndex();
        // A tap on a grey row answers with a toast and leaves the lesson where it is.
        m_catalog->tapRow(3);
        QCOMPARE(lastToast(), QString("当前环节不支持PPT模式"));
        QCOMPARE(m_controller->seekIndex(), index);
    }

    void tapOnCurrentRowOnlyClosesRanking()
    {
        m_controller->setShowAnswerResult(true);
        const int toasts = toastCount();
        // Row 1 is the segment already on, so the tap hides the answer results without a seek or a
        // toast.
        m_catalog->tapRow(1);
        QVERIFY(!m_controller->showAnswerResult());
        QCOMPARE(m_controller->seekIndex(), 0);
        QCOMPARE(toastCount(), toasts);
    }

    void tapJumpsToTheRowsSegment()
    {
        // Two headers lie at or above row 5, so it stands for segment 5 - 2 = 3.
        m_catalog->tapRow(5);
        QCOMPARE(m_controller->seekIndex(), 3);
        QVERIFY(row(5).value("current").toBool());
        QVERIFY(row(5).value("selected").toBool());
        m_catalog->tapRow(0); // a header does nothing
        QCOMPARE(m_controller->seekIndex(), 3);
    }

    void buttons()
    {
        const int toasts = toastCount();
        m_catalog->previous(); // segment 0: nothing
        QCOMPARE(m_controller->seekIndex(), 0);
        QCOMPARE(toastCount(), toasts);

        // Moving on has to end the eraser, mode 1 becoming 2, and the toast names the segment
        // arrived at.
        m_controller->setDrawMode(1);
        m_catalog->next();
        QCOMPARE(m_controller->seekIndex(), 1);
        QCOMPARE(m_controller->drawMode(), 2);
        QCOMPARE(lastToast(), QString("知识精讲"));

        goTo(3);
        m_catalog->next();
        QCOMPARE(lastToast(), QString("当前课程已是最后一节"));
        QCOMPARE(ToastModel::instance()->entries().last().width, 200.0);

        // The panel is opened first; otherwise the check after close() would hold even if close()
        // did nothing.
        m_controller->showToolVideoList(true);
        m_catalog->close();
        QVERIFY(!m_controller->catalogVisible());
    }

    // The catalog opened by a held long press is put away 10 s after its last use, never while it is used: a scroll,
    // a drag, a tap on a row or a button counts as use.
    void catalogInUseStays_data()
    {
        QTest::addColumn<QString>("use");
        QTest::newRow("scrolled") << "scroll";
        QTest::newRow("dragged") << "drag";
        QTest::newRow("a row tapped") << "row";
        QTest::newRow("previous button") << "previous";
    }
    void catalogInUseStays()
    {
        QFETCH(QString, use);
        LessonPageGestures page;
        page.setController(m_controller);
        placeOnDesignSurface(&page);
        ToolOverlay tools;
        tools.setLogSink([](const QString &) {});
        tools.setController(m_controller);
        placeOnDesignSurface(&tools);

        page.pointerDown(1, 600, 400);
        advance(LessonPageGestures::kLongPressMs + LessonPageGestures::kCatalogDelayMs);
        page.pointerUp(1, 600, 400);
        QVERIFY(m_controller->catalogVisible());
        advance(7000);
        if (use == "scroll")
            m_catalog->inUse();
        else if (use == "drag")
            tools.dragCatalog(0, 40);
        else if (use == "row")
            m_catalog->tapRow(1); // the segment shown: nothing changes but the use
        else
            m_catalog->previous(); // on the first segment: nothing to step to
        advance(9999);
        QVERIFY(m_controller->catalogVisible());
        advance(1);
        QVERIFY(!m_controller->catalogVisible());
    }

    // Dragged as far as a finger goes, the panel stays on the screen whole.
    void catalogDraggedStaysOnScreen()
    {
        ToolOverlay tools;
        tools.setLogSink([](const QString &) {});
        tools.setController(m_controller);
        placeOnDesignSurface(&tools);
        tools.setPanelHeight(800);
        m_controller->setCatalogPosition(QPointF(600, 100));
        tools.dragCatalog(5000, 5000);
        QCOMPARE(m_controller->catalogPosition(), QPointF(1920 - 400, 1080 - 800));
        tools.dragCatalog(-5000, -5000);
        QCOMPARE(m_controller->catalogPosition(), QPointF(0, 0));
    }
};

// Runs on a core application without a GUI one, so these tests must not come to need a window or a
// screen.
QTEST_GUILESS_MAIN(TstLessonToolsCatalog)
#include "tst_lesson_tools_catalog.moc"
