// A question activity in the real window against the demo service: the question screen with a picture, a table and a
// formula in its caption, the whole quiz answered by tapping the letter tabs (a wrong answer, a timeout, the rest
// right), the result mark, the ranking with its podium, and its button on to the next segment, which has no
// questions and says so. The service's log shows every attempt. Screenshots at 1920 × 1080 and 1366 × 768.
#include "app/design_scale.h"
#include "app/instance_registry.h"
#include "app/navigator.h"
#include "app/quorin_app.h"
#include "components/solution_html/tex_service.h"
#include "demo_service.h"
#include "gui_support.h"
#include "pages/video/video_controller.h"
#include "screens.h"
#include "utils/outbox.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSet>
#include <QPointingDevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace GuiSupport;

class TstGuiQuestions : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoService> m_service;
    QuorinApp *m_app = nullptr;
    QPointingDevice *m_touch = nullptr;
    // The share of the window a question's caption took at the size checked first.
    QHash<QString, double> m_captionShare;

    QQuickWindow *window() const { return m_app->window(); }
    VideoPageController *lesson() const { return InstanceRegistry::instance()->find<VideoPageController>(); }

    QQuickItem *item(const QString &name) const { return shownItem(window(), name); }
    void resizeTo(int w, int h)
    {
        window()->setGeometry(0, 0, w, h);
        QTRY_COMPARE(DesignScale::instance()->windowWidth(), qreal(w));
        QTRY_COMPARE(DesignScale::instance()->windowHeight(), qreal(h));
        QTest::qWait(500);
    }
    // The mean difference of two pictures over a region, per channel.
    static double difference(const QImage &a, const QImage &b, const QRect &region)
    {
        double sum = 0;
        int n = 0;
        const QRect r = region.intersected(a.rect()).intersected(b.rect());
        for (int y = r.top(); y <= r.bottom(); y += 3)
            for (int x = r.left(); x <= r.right(); x += 3) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
                ++n;
            }
        return n ? sum / n / 3 : 0;
    }
    // Leaves the lesson on screen, if any.
    void closeLesson()
    {
        if (!lesson())
            return;
        Navigator::instance()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!lesson(), 5000);
    }
    // Sizes the window and opens the activity at `segment` of a lesson for class 404 (four students): its question
    // screen has slid in.
    void openActivity(QSize size, int lessonId, int segment)
    {
        closeLesson();
        resizeTo(size.width(), size.height());
        Navigator::instance()->pushNamed(QStringLiteral("video"),
                                         OrderedJson{{"class_id", 404}, {"no", 4}, {"lesson_id", lessonId}});
        QTRY_VERIFY(lesson());
        VideoPageController *c = lesson();
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        if (c->seekIndex() != segment)
            c->changeCatalogSubItemJson(c->segmentsJson()[size_t(segment)]);
        QTRY_COMPARE(c->videoStaus(), 1);
        QTRY_VERIFY(item("questionCaption"));
        QTest::qWait(900); // the view slides in
    }
    QStringList answerParams() const
    {
        QStringList params;
        for (const QJsonValue &call : m_service->requests("questionAnswer"))
            params << QString::fromUtf8(
                QJsonDocument(call.toObject().value("param").toObject()).toJson(QJsonDocument::Compact));
        return params;
    }
    // The question screen as it should look: the caption's picture, table and formula drawn, the current student in
    // the accent colour, the ring and the letter tabs.
    void checkQuestionScreen(const QString &shotName)
    {
        QQuickItem *caption = item("questionCaption");
        QVERIFY(caption);
        QTRY_VERIFY_WITH_TIMEOUT(caption->property("settled").toBool(), 20000);
        QTest::qWait(300);
        const QImage shot = grab(window());
        saveScreenshot(shot, shotName);
        const QRect captionRect = sceneRect(caption);
        QVERIFY2(captionRect.height() > 150, qPrintable(QString::number(captionRect.height())));
        // The caption's picture: the pie's orange quarter, which nothing else on the screen has.
        const int orange = pixelsNear(shot, captionRect, QColor(255, 140, 0));
        QVERIFY2(orange > 200, qPrintable(QString::number(orange)));
        QVERIFY(pixelsNear(shot, QRect(0, 0, window()->width(), captionRect.top()), QColor(255, 140, 0)) < 20);
        QQuickItem *current = item("currentStudentRow");
        QVERIFY(current);
        QVERIFY(pixelsNear(shot, sceneRect(current), QColor("#43F6D5")) > 50);
        QVERIFY(pixelsNear(shot, sceneRect(item("countdownRing")), QColor("#43F6D5")) > 10);
        QCOMPARE(visualItems(window()->contentItem(), "optionLine").size(), 3);
        // The tabs sit on the right edge, at most 300 design units high, 20 above the bottom.
        QQuickItem *tabs = item("letterTabs");
        QVERIFY(tabs);
        const QRect tabRect = sceneRect(tabs);
        QVERIFY(qAbs(tabRect.right() - (window()->width() - 1)) <= 1);
        QVERIFY(tabRect.height() <= std::ceil(DesignScale::instance()->h(300)) + 1);
        QVERIFY2(qAbs(tabRect.bottom() - (window()->height() - 21)) <= 1, qPrintable(QString::number(tabRect.bottom())));
        // Every text at least 12 px and 4.5 : 1 on what lies behind it.
        const QStringList faults = unreadableTexts(visibleItem(window(), "videoPage"), shot);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // Opens lesson 106 for `classId` from the home screen's level and waits for its question screen.
    VideoPageController *openQuiz(int classId)
    {
        while (Navigator::instance()->depth() > 1)
            Navigator::instance()->pop();
        if (!QTest::qWaitFor([this] { return !lesson(); }, 5000))
            return nullptr;
        Navigator::instance()->pushNamed(QStringLiteral("video"),
                                         OrderedJson{{"class_id", classId}, {"no", 4}, {"lesson_id", 106}});
        if (!QTest::qWaitFor([this] { return lesson() && lesson()->loadState() == VideoPageController::Loaded; },
                             10000))
            return nullptr;
        if (!QTest::qWaitFor([this] { return item("questionCaption") != nullptr; }, 10000))
            return nullptr;
        QTest::qWait(900); // the view slides in
        return lesson();
    }
    // The letter of question `id` that is right.
    static QString rightLetter(const QString &id) { return id == QLatin1String("9301") ? "B" : "A"; }
    QString currentId(VideoPageController *c) const
    {
        return QString::fromStdString(
            c->questionListJson()[size_t(c->questionIndex())]["question_id"].dump());
    }
    // Two clicks 120 ms apart on a letter: what an eager student's double tap is to the window.
    bool doubleClickLetter(const QString &letter)
    {
        QQuickItem *tab = item(QStringLiteral("letterTab_") + letter);
        if (!tab)
            return false;
        const QPoint at = centreOf(tab);
        QTest::mouseClick(window(), Qt::LeftButton, {}, at);
        QTest::qWait(120);
        QTest::mouseClick(window(), Qt::LeftButton, {}, at);
        return true;
    }

private slots:
    void initTestCase()
    {
        registerScreens();
        m_touch = QTest::createTouchDevice();
        m_service = std::make_unique<DemoService>();
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        QString why;
        m_app = startSignedIn(*m_service, &why);
        QVERIFY2(m_app, qPrintable(why));
    }

    void cleanupTestCase() { delete m_app; }

    void aWholeActivityThroughTheRankingToTheNextSegment()
    {
        // Class 404 has four students; lesson 106 opens on its activity of three questions.
        Navigator::instance()->pushNamed(QStringLiteral("video"),
                                         OrderedJson{{"class_id", 404}, {"no", 4}, {"lesson_id", 106}});
        QTRY_VERIFY(lesson());
        VideoPageController *c = lesson();
        QTRY_COMPARE_WITH_TIMEOUT(c->loadState(), int(VideoPageController::Loaded), 10000);
        // The lesson's questions carry formulas: their typesetting started with the load, off this thread.
        QVERIFY(TexService::instance()->isStarted());
        QCOMPARE(c->videoStaus(), 1);
        QCOMPARE(c->questionCount(), 4);
        QTRY_VERIFY(item("questionCaption"));
        QTest::qWait(900); // the view slides in
        // Every formula of the lesson was typeset on the worker, none on this thread.
        QTRY_COMPARE_WITH_TIMEOUT(TexService::instance()->pending(), 0, 20000);
        checkQuestionScreen("questions_screen_1920");
        resizeTo(1366, 768);
        checkQuestionScreen("questions_screen_1366");
        resizeTo(1920, 1080);

        // Student 1: a wrong letter, the mark spins in; then the right one.
        const QImage before = grab(window());
        QVERIFY(tapLetter(window(), "A"));
        QTRY_VERIFY(c->questionActivity()->showResultMark());
        QQuickItem *markItem = nullptr;
        QTRY_VERIFY((markItem = visualItems(window()->contentItem(), "resultMark").value(
                         visualItems(window()->contentItem(), "resultMark").size() - 1)) != nullptr);
        // The mark spins and grows in over 500 ms; on a loaded machine its frames come late, so the change is
        // waited for rather than sampled once.
        QImage marked;
        double changed = 0;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (marked = grab(window()), changed = difference(before, marked, sceneRect(markItem))) > 20,
            qPrintable(QString::number(changed)), 3000);
        saveScreenshot(marked, "questions_mark_wrong_1920");
        QCOMPARE(c->questionActivity()->statusOf(0), 2);
        // A tap right after an answer is the second half of a double tap: the next one waits for the guard.
        QTRY_VERIFY(c->questionActivity()->takesTaps());
        QVERIFY(tapLetter(window(), "B"));
        QTRY_COMPARE(c->memberIndex(), 1);

        // Student 2: the 2-second limit runs out, the mark stays; then the right letter.
        QTRY_COMPARE_WITH_TIMEOUT(c->questionActivity()->rightOrWrong(), 3, 6000);
        QCOMPARE(c->countdown(), 15);
        QTest::qWait(1500);
        QVERIFY(c->questionActivity()->showResultMark());
        QVERIFY(tapLetter(window(), "A"));
        QTRY_COMPARE(c->memberIndex(), 2);
        // The list with a wrong, a timed-out and the current student: each status label readable on its card.
        QTest::qWait(1200);
        {
            const QImage statuses = grab(window());
            saveScreenshot(statuses, "questions_statuses_1920");
            const QStringList faults = unreadableTexts(item("studentList"), statuses);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        }

        // Students 3 and 4 right at the first try: the ranking half a second after the last.
        QTest::qWait(1200);
        QVERIFY(tapLetter(window(), "A"));
        QTRY_COMPARE(c->memberIndex(), 3);
        QTest::qWait(700);
        QVERIFY(tapLetter(window(), "B"));
        QTRY_VERIFY_WITH_TIMEOUT(item("answerRanking"), 3000);
        QCOMPARE(int(c->awswerListJson().size()), 2);
        QTest::qWait(2300); // the podium's places have risen
        for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
            resizeTo(size.width(), size.height());
            const QImage shot = grab(window());
            saveScreenshot(shot, QStringLiteral("questions_ranking_%1").arg(size.width()));
            QQuickItem *first = item("podiumPlace1");
            QQuickItem *second = item("podiumPlace2");
            QVERIFY(first && second);
            QVERIFY(!item("podiumPlace3"));
            // First place stands in the middle, second on its left; both drawn, not blank.
            QVERIFY(sceneRect(second).center().x() < sceneRect(first).center().x());
            QVERIFY(qAbs(sceneRect(first).center().x() - size.width() / 2) < 5);
            QVERIFY(distinctColours(shot, sceneRect(first)) > 20);
            QVERIFY(distinctColours(shot, sceneRect(second)) > 20);
            QVERIFY(sceneRect(item("nextCourseButton")).bottom() < size.height());
            const QStringList faults = unreadableTexts(item("answerRanking"), shot);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        }
        resizeTo(1920, 1080);
        const QStringList names{visualItems(item("podiumPlace1"), "podiumName").value(0)->property("text").toString(),
                                visualItems(item("podiumPlace2"), "podiumName").value(0)->property("text").toString()};
        QVERIFY(names.contains(QStringLiteral("白沐辰")) && names.contains(QStringLiteral("夏语桐")));

        // On to the next segment: an activity without questions, which says so and runs nothing.
        clickCentre(window(), item("nextCourseButton"));
        QTRY_COMPARE(c->seekIndex(), 1);
        QVERIFY(c->awswerListJson().empty());
        QTRY_VERIFY_WITH_TIMEOUT(!item("answerRanking"), 3000);
        QTRY_VERIFY(item("questionNotice"));
        QCOMPARE(item("questionNotice")->property("text").toString(), QStringLiteral("本环节暂无题目"));
        QVERIFY(!c->questionActivity()->isCountingDown());
        QTest::qWait(900);
        saveScreenshot(grab(window()), "questions_no_questions_1920");

        QTRY_COMPARE_WITH_TIMEOUT(answerParams().size(), 6, 5000);
        QCOMPARE(answerParams(),
                 (QStringList{R"({"answer":"A","id":"9301","lesson_id":106,"member_id":40401,"status":2})",
                              R"({"answer":"B","id":"9301","lesson_id":106,"member_id":40401,"status":1})",
                              R"({"answer":"","id":"9302","lesson_id":106,"member_id":40402,"status":2})",
                              R"({"answer":"A","id":"9302","lesson_id":106,"member_id":40402,"status":1})",
                              R"({"answer":"A","id":"9303","lesson_id":106,"member_id":40403,"status":1})",
                              R"({"answer":"B","id":"9301","lesson_id":106,"member_id":40404,"status":1})"}));
        QCOMPARE(TexService::instance()->conversionsOnMainThread(), 0);

        // Two fingers to the left on the question screen: on to the next segment, as on the video.
        twoFingerSwipe(window(), m_touch, QPoint(1000, 400), -400, 8);
        QTRY_COMPARE_WITH_TIMEOUT(c->seekIndex(), 2, 3000);
        QCOMPARE(c->videoStaus(), 0);
    }

    // Every student of a class of twelve double-clicks the right letter: each is one answer, the next student still
    // gets a turn, and the clicks on the letters never count as page taps (no countdown panel opens).
    void doubleClicksOnTheRightLetterAreOneAnswerEach()
    {
        VideoPageController *c = openQuiz(401);
        QVERIFY(c);
        QCOMPARE(c->questionCount(), 12);
        QVERIFY(m_service->reset());
        for (int student = 0; student < 12; ++student) {
            QTRY_VERIFY(c->questionActivity()->takesTaps());
            QCOMPARE(c->memberIndex(), student);
            QVERIFY(doubleClickLetter(rightLetter(currentId(c))));
            QTest::qWait(250);
            QVERIFY(!c->timerVisible());
        }
        QTRY_VERIFY_WITH_TIMEOUT(item("answerRanking"), 3000);
        QTest::qWait(2300);
        saveScreenshot(grab(window()), "questions_ranking_double_clicks_1920");
        QTRY_COMPARE_WITH_TIMEOUT(answerParams().size(), 12, 10000);
        QSet<int> members;
        for (const QJsonValue &call : m_service->requests("questionAnswer")) {
            const QJsonObject param = call.toObject().value("param").toObject();
            QCOMPARE(param.value("status").toInt(), 1);
            members << param.value("member_id").toInt();
        }
        QCOMPARE(members.size(), 12);
        QCOMPARE(int(c->awswerListJson().size()), 12);
        for (const auto &record : c->awswerListJson())
            QVERIFY(record["answerTime"].get<int>() > 0);
        qInfo().noquote() << QStringLiteral("double-click run: 12 double clicks on the right letter, %1 answers "
                                            "received by the service")
                                 .arg(answerParams().size());
        QVERIFY(!c->timerVisible());
    }

    // The school's network drops in the middle of an activity (QUORIN_TEST_DROP_S seconds, 5 unless set): the
    // answers given meanwhile are all received once it is back, in order, each right answer once.
    void aNetworkDropInTheMiddleOfAnActivityLosesNoAnswer()
    {
        const double dropSeconds = qEnvironmentVariableIsSet("QUORIN_TEST_DROP_S")
                                       ? qEnvironmentVariable("QUORIN_TEST_DROP_S").toDouble()
                                       : 5.0;
        VideoPageController *c = openQuiz(404);
        QVERIFY(c);
        QVERIFY(m_service->reset());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(m_service->beginOutage(dropSeconds));
        QVERIFY(tapLetter(window(), "A")); // wrong
        QTRY_VERIFY(c->questionActivity()->takesTaps());
        QVERIFY(tapLetter(window(), "B"));
        for (int student = 1; student < 4; ++student) {
            QTRY_COMPARE(c->memberIndex(), student);
            QTRY_VERIFY(c->questionActivity()->takesTaps());
            QVERIFY(tapLetter(window(), rightLetter(currentId(c))));
        }
        QTRY_VERIFY_WITH_TIMEOUT(item("answerRanking"), 3000);
        const qint64 answeredAt = clock.elapsed();
        QCOMPARE(Outbox::instance().pending(Outbox::Kind::Answer), 5);
        QVERIFY(answerParams().isEmpty());
        saveScreenshot(grab(window()), "questions_ranking_during_drop_1920");
        QVERIFY(m_service->waitUntilReachable(int(dropSeconds * 1000) + 10000));
        const qint64 backAt = clock.elapsed();
        QTRY_COMPARE_WITH_TIMEOUT(answerParams().size(), 5, int(Outbox::kLongestWaitMs) + 10000);
        const qint64 arrivedAt = clock.elapsed();
        QCOMPARE(answerParams(),
                 (QStringList{R"({"answer":"A","id":"9301","lesson_id":106,"member_id":40401,"status":2})",
                              R"({"answer":"B","id":"9301","lesson_id":106,"member_id":40401,"status":1})",
                              R"({"answer":"A","id":"9302","lesson_id":106,"member_id":40402,"status":1})",
                              R"({"answer":"A","id":"9303","lesson_id":106,"member_id":40403,"status":1})",
                              R"({"answer":"B","id":"9301","lesson_id":106,"member_id":40404,"status":1})"}));
        qInfo().noquote() << QStringLiteral("drop run: %1 s drop; 5 answers given by %2 ms, none received during the "
                                            "drop; service back at %3 ms; all 5 received, in order, by %4 ms")
                                 .arg(dropSeconds)
                                 .arg(answeredAt)
                                 .arg(backAt)
                                 .arg(arrivedAt);
    }

    // The demo lessons' questions with a picture or a table: every option is in view, drawn, inside the window, at
    // both sizes; the caption gives up room first. The caption takes the same share of the window at both sizes:
    // its picture and table scale with the design surface like its text.
    void everyOptionShowsBesideAPictureOrATable_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("lessonId");
        QTest::addColumn<int>("segment");  // the activity's place in the lesson
        QTest::addColumn<QString>("taps"); // right answers that lead to the question
        QTest::addColumn<int>("options");
        const struct
        {
            const char *name;
            int lessonId, segment;
            const char *taps;
            int options;
        } questions[] = {
            {"pie picture, four options", 101, 2, "", 4},
            {"table of fractions", 101, 2, "B", 3},
            {"shapes picture", 102, 4, "", 3},
            {"table of sticks", 102, 4, "A", 3},
            {"picture, table and formula", 106, 0, "", 3},
        };
        for (const auto &q : questions)
            for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)})
                QTest::newRow(qPrintable(QString("%1 %2").arg(q.name).arg(size.width())))
                    << size << q.lessonId << q.segment << QString(q.taps) << q.options;
    }

    void everyOptionShowsBesideAPictureOrATable()
    {
        QFETCH(QSize, size);
        QFETCH(int, lessonId);
        QFETCH(int, segment);
        QFETCH(QString, taps);
        QFETCH(int, options);
        openActivity(size, lessonId, segment);
        if (QTest::currentTestFailed())
            return;
        VideoPageController *c = lesson();
        for (const QChar letter : taps) {
            const int before = c->questionIndex();
            QTest::qWait(900);
            QVERIFY(tapLetter(window(), letter));
            QTRY_COMPARE(c->questionIndex(), before + 1);
        }
        QTest::qWait(900); // the view slides in, the mark goes
        QQuickItem *caption = item("questionCaption");
        QTRY_VERIFY_WITH_TIMEOUT(caption->property("settled").toBool(), 20000);
        QList<QQuickItem *> lines;
        for (QQuickItem *line : visualItems(window()->contentItem(), "optionLine"))
            if (line->isVisible())
                lines << line;
        QCOMPARE(lines.size(), options);
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(lines.begin(), lines.end(),
                                             [](QQuickItem *l) { return l->property("settled").toBool(); }),
                                 20000);
        QTRY_VERIFY(!c->questionActivity()->showResultMark());
        QTest::qWait(300);
        const QImage shot = grab(window());
        saveScreenshot(shot, QString("questions_fit_%1").arg(QTest::currentDataTag()).replace(' ', '_'));

        // Each option whole inside its area and the window, its white glyphs drawn there.
        const QRect area = sceneRect(item("optionsArea")).intersected(QRect(QPoint(), size));
        for (QQuickItem *line : lines) {
            const QRect r = sceneRect(line);
            QVERIFY2(area.contains(r), qPrintable(QString("option at %1..%2, area %3..%4")
                                                     .arg(r.top()).arg(r.bottom()).arg(area.top()).arg(area.bottom())));
            QVERIFY2(pixelsNear(shot, r, Qt::white, 60) > 20, qPrintable(line->property("content").toString()));
        }
        // Nothing of the options lies outside, so they show no cue; the caption shows one exactly when it scrolls.
        QVERIFY(!item("optionsMoreBelow"));
        QQuickItem *captionArea = item("captionArea");
        const bool captionScrolls = captionArea->property("contentHeight").toReal() > captionArea->height() + 1;
        QCOMPARE(item("captionMoreBelow") != nullptr, captionScrolls);
        if (captionScrolls)
            QVERIFY(pixelsNear(shot, sceneRect(item("captionMoreBelow")), QColor("#43F6D5"), 60) > 10);

        // The caption's share of the window is the same at both sizes.
        const QString question = QString(QTest::currentDataTag()).section(' ', 0, -2);
        const double share = caption->property("implicitHeight").toReal() / size.height();
        if (!m_captionShare.contains(question)) {
            m_captionShare.insert(question, share);
        } else {
            const double first = m_captionShare.value(question);
            QVERIFY2(qAbs(share - first) < first * 0.05,
                     qPrintable(QString("caption takes %1 of the window here, %2 at the other size").arg(share).arg(first)));
        }
        closeLesson();
        resizeTo(1920, 1080);
    }

    // A caption far taller than the screen: it shrinks to its floor and then scrolls on its own, with a cue at its
    // foot; the options stay whole below it. A click on the cue (one mouse, no drag) scrolls the caption on, and at its
    // end the cue is at its top.
    void aTallCaptionScrollsOnItsOwn_data()
    {
        addWindowSizes();
    }

    void aTallCaptionScrollsOnItsOwn()
    {
        QFETCH(QSize, size);
        openActivity(size, 106, 0);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *caption = item("questionCaption");
        QString tall;
        for (int i = 1; i <= 24; ++i)
            tall += QString("<p>第%1段：把一个披萨平均分成若干份，涂色部分占整个披萨的几分之几？请仔细看图再作答。</p>").arg(i);
        caption->setProperty("content", tall);
        QTRY_VERIFY_WITH_TIMEOUT(caption->property("settled").toBool(), 20000);
        QTest::qWait(300);
        QImage shot = grab(window());
        saveScreenshot(shot, QString("questions_tall_caption_%1").arg(size.width()));
        QCOMPARE(caption->property("effectiveZoom").toReal(), caption->property("minZoom").toReal());
        const QRect area = sceneRect(item("optionsArea")).intersected(QRect(QPoint(), size));
        for (QQuickItem *line : visualItems(window()->contentItem(), "optionLine"))
            if (line->isVisible())
                QVERIFY(area.contains(sceneRect(line)));
        QQuickItem *below = item("captionMoreBelow");
        QVERIFY(below);
        QVERIFY(!item("captionMoreAbove"));
        QVERIFY2(pixelsNear(shot, sceneRect(below), QColor("#43F6D5"), 60) > 10, "the cue is drawn");
        QQuickItem *captionArea = item("captionArea");
        const qreal end = captionArea->property("contentHeight").toReal() - captionArea->height();
        for (int click = 0; click < 20 && item("captionMoreBelow"); ++click) {
            const qreal before = captionArea->property("contentY").toReal();
            clickCentre(window(), item("captionMoreBelow"));
            QTRY_VERIFY(captionArea->property("contentY").toReal() > before);
            QTest::qWait(350);
        }
        QVERIFY(qAbs(captionArea->property("contentY").toReal() - end) < 1);
        QTRY_VERIFY(item("captionMoreAbove"));
        shot = grab(window());
        saveScreenshot(shot, QString("questions_tall_caption_end_%1").arg(size.width()));
        QVERIFY(pixelsNear(shot, sceneRect(item("captionMoreAbove")), QColor("#43F6D5"), 60) > 10);
        closeLesson();
        resizeTo(1920, 1080);
    }

    // A student who lets the time run out is not told "回答错误": the mark of a timeout is an amber clock of its own,
    // with none of the wrong mark's red. At both window sizes.
    void aTimeoutHasItsOwnMark_data()
    {
        addWindowSizes();
    }

    void aTimeoutHasItsOwnMark()
    {
        QFETCH(QSize, size);
        openActivity(size, 106, 0);
        if (QTest::currentTestFailed())
            return;
        VideoPageController *c = lesson();
        // The first student answers right; the second question allows two seconds.
        QVERIFY(tapLetter(window(), "B"));
        QTRY_COMPARE(c->memberIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(c->questionActivity()->rightOrWrong(), 3, 6000);
        QTest::qWait(700); // the mark has spun in
        const QImage shot = grab(window());
        saveScreenshot(shot, QString("questions_mark_timeout_%1").arg(size.width()));
        QQuickItem *mark = nullptr;
        for (QQuickItem *candidate : visualItems(window()->contentItem(), "resultMark"))
            if (candidate->isVisible())
                mark = candidate;
        QVERIFY(mark);
        const QRect area = sceneRect(mark);
        const int amber = pixelsNear(shot, area, QColor(255, 179, 63), 50);
        const int red = pixelsNear(shot, area, QColor(255, 82, 106), 50);
        QVERIFY2(amber > area.width() * area.height() / 80 && red < amber / 20,
                 qPrintable(QString("%1 amber, %2 red").arg(amber).arg(red)));
        closeLesson();
        resizeTo(1920, 1080);
    }
};

QTEST_MAIN(TstGuiQuestions)
#include "tst_gui_questions.moc"
