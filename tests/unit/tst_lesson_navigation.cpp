// The lesson navigation on its own, with the record, the playlists and a fake player, and the rest of the lesson
// (panels, question activity, drawing board) recorded through SegmentEffects: the step rule with both of its bounds,
// what entering each kind of segment asks of the rest of the lesson, and the content view with its serial.
#include "components/toast.h"
#include "pages/video/lesson_content.h"
#include "pages/video/lesson_navigation.h"
#include "pages/video/lesson_playback.h"
#include "utils/config.h"
#include "utils/scheduler.h"
#include "fake_player.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
Json video(int id, const std::string &name)
{
    return {{"id", id},
            {"name", name},
            {"type", "video"},
            {"data", {{"src", name + ".mp4"}, {"cover", "cover-" + name}, {"title_icon", ""}, {"title_icon_ppt", ""},
                      {"logo", ""}}}};
}

Json segment(int id, const std::string &name, const std::string &type, Json extra = Json::object())
{
    Json s = {{"id", id}, {"name", name}, {"type", type}, {"data", {{"q", id}}}};
    s.update(extra);
    return s;
}

// Segments from names: "L..." a lecture video, "E" an exercise, "A" an activity, "X" an unknown kind, else a video.
Json lesson(const QStringList &names)
{
    Json knowledges = Json::array();
    int id = 1;
    for (const QString &name : names) {
        const std::string n = name.toStdString();
        if (name == "E")
            knowledges.push_back(segment(id, n, "exercise"));
        else if (name == "A")
            knowledges.push_back(segment(id, n, "activity"));
        else if (name == "X")
            knowledges.push_back(segment(id, n, "poll"));
        else
            knowledges.push_back(video(id, name.startsWith('L') ? "知识精讲" + n : n));
        ++id;
    }
    return {{"list", Json::array({{{"name", "一"}, {"knowledges", knowledges}}})}};
}

class RecordedEffects : public SegmentEffects
{
public:
    QStringList calls;
    void leaveSegment() override { calls << "leave"; }
    void closeAnswerResult() override { calls << "closeAnswers"; }
    void hideTimerPanel() override { calls << "hideTimer"; }
    void openExerciseTimer(int seconds) override { calls << QStringLiteral("exerciseTimer %1").arg(seconds); }
    void hideTools(bool ring, bool catalog) override { calls << QStringLiteral("hideTools %1 %2").arg(ring).arg(catalog); }
    void enterActivity(const Json &data) override
    {
        calls << QStringLiteral("activity %1").arg(QString::fromStdString(data.dump()));
    }
};

struct Toasted
{
    QString message;
    bool compact;
};

QList<Toasted> toasts()
{
    QList<Toasted> all;
    for (const ToastModel::Entry &e : ToastModel::instance()->entries())
        all << Toasted{e.message, !e.hasBgImage && e.width == 200 && e.height == 50};
    return all;
}
} // namespace

class TstLessonNavigation : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedManualScheduler> m_time;
    std::unique_ptr<LessonContent> m_content;
    std::unique_ptr<LessonPlayback> m_playback;
    std::unique_ptr<LessonNavigation> m_navigation;
    RecordedEffects m_effects;
    QPointer<FakePlayer> m_player;

    LessonNavigation *open(const QStringList &names)
    {
        if (!m_content->applyRecord(lesson(names), {}))
            qWarning("lesson record refused");
        m_playback->setVideoUrls(LessonPlayback::playlistFor("https://hd/", m_content->segmentsJson()));
        m_playback->open();
        m_player->clearCalls();
        m_effects.calls.clear();
        return m_navigation.get();
    }

private slots:
    void initTestCase()
    {
        AppConfig config;
        config.siteUrl = QStringLiteral("https://site");
        AppConfig::setCurrent(config);
    }
    void init()
    {
        m_time = std::make_unique<ScopedManualScheduler>();
        m_content = std::make_unique<LessonContent>();
        m_playback = std::make_unique<LessonPlayback>([this](QObject *parent) {
            auto *p = new FakePlayer(parent);
            m_player = p;
            return p;
        });
        m_navigation = std::make_unique<LessonNavigation>(*m_content, *m_playback, m_effects);
        m_effects.calls.clear();
    }
    void cleanup()
    {
        m_time->scheduler.advance(10000); // toasts expire
        m_navigation.reset();
        m_playback.reset();
        m_content.reset();
        m_time.reset();
    }

    // One rule for every caller; the two bounds differ only in slide mode, where the skip over a lecture segment
    // would leave the lesson: the Segments bound says there is no step, the Entries bound (the swipe's) steps in
    // vain and names the segment it stayed on.
    void stepRule_data()
    {
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("slides");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("entriesBound");
        QTest::addColumn<bool>("stepped");
        QTest::addColumn<int>("landed");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("compact");

        const QStringList plain{"a", "b", "c"};
        const QStringList lectureLast{"a", "b", "L1"};
        const QStringList lectureFirst{"L0", "b", "c"};
        for (bool entries : {false, true}) {
            const char *bound = entries ? "entries" : "segments";
            QTest::addRow("%s: next", bound) << plain << 0 << false << 1 << entries << true << 1 << "b" << true;
            QTest::addRow("%s: previous", bound) << plain << 2 << false << -1 << entries << true << 1 << "b" << true;
            QTest::addRow("%s: next on the last", bound)
                << plain << 2 << false << 1 << entries << false << 2 << "none" << true;
            QTest::addRow("%s: previous on the first", bound)
                << plain << 0 << false << -1 << entries << false << 0 << "" << true;
            QTest::addRow("%s: slide mode skips a lecture", bound)
                << QStringList{"a", "L1", "c"} << 0 << true << 1 << entries << true << 2 << "c" << true;
        }
        // Where the bounds part.
        QTest::newRow("segments: slide mode, only a lecture left")
            << lectureLast << 1 << true << 1 << false << false << 1 << "none" << true;
        QTest::newRow("entries: slide mode, only a lecture left")
            << lectureLast << 1 << true << 1 << true << true << 1 << "b" << true;
        QTest::newRow("segments: slide mode, only a lecture before")
            << lectureFirst << 1 << true << -1 << false << false << 1 << "" << true;
        QTest::newRow("entries: slide mode, only a lecture before")
            << lectureFirst << 1 << true << -1 << true << true << 1 << "b" << true;
    }
    void stepRule()
    {
        QFETCH(QStringList, segments);
        QFETCH(int, start);
        QFETCH(bool, slides);
        QFETCH(int, direction);
        QFETCH(bool, entriesBound);
        QFETCH(bool, stepped);
        QFETCH(int, landed);
        QFETCH(QString, toast);
        QFETCH(bool, compact);

        LessonNavigation *nav = open(segments);
        nav->setSeekIndex(start);
        nav->setIsPPT(slides);
        const StepNotice none{direction > 0 ? QStringLiteral("none") : QString()};
        const bool result = SegmentStepRule::step(*nav, direction, none,
                                                  entriesBound ? StepBounds::Entries : StepBounds::Segments);
        QCOMPARE(result, stepped);
        QCOMPARE(nav->seekIndex(), landed);
        const QList<Toasted> shown = toasts();
        QCOMPARE(shown.size(), toast.isEmpty() ? 0 : 1);
        if (!toast.isEmpty()) {
            QCOMPARE(shown.first().message, toast);
            QCOMPARE(shown.first().compact, compact);
        }
    }

    // The swipe's notices: a standard toast on the last segment, silence on the first.
    void swipeNotices()
    {
        LessonNavigation *nav = open({"a", "b"});
        nav->setSeekIndex(1);
        QVERIFY(!SegmentStepRule::swipe(*nav, 1));
        QVERIFY(SegmentStepRule::swipe(*nav, -1));
        QCOMPARE(nav->seekIndex(), 0);
        const QList<Toasted> shown = toasts();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].message, QStringLiteral("当前已经是最后一节"));
        QVERIFY(!shown[0].compact);
        QCOMPARE(shown[1].message, QStringLiteral("a"));
        QVERIFY(shown[1].compact);
        QVERIFY(!SegmentStepRule::swipe(*nav, -1));
        QCOMPARE(toasts().size(), 2);
    }

    // What entering each kind of segment asks of the rest of the lesson and of the player.
    void enteringSegments_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fromCatalog");
        QTest::addColumn<int>("videoStaus");
        QTest::addColumn<QStringList>("effects");
        QTest::addColumn<QStringList>("player");

        QTest::newRow("video") << "v" << false << 0 << QStringList{"leave", "closeAnswers", "hideTimer"}
                               << QStringList{"jump(1)"};
        QTest::newRow("exercise without duration")
            << "E" << false << 3 << QStringList{"leave", "closeAnswers", "exerciseTimer 180", "hideTools 1 1"}
            << QStringList{"pause"};
        QTest::newRow("activity") << "A" << false << 1
                                  << QStringList{"leave", "closeAnswers", "hideTools 0 1", "hideTimer",
                                                 R"(activity {"q":2})"}
                                  << QStringList{"pause"};
        QTest::newRow("unknown kind") << "X" << false << 1 << QStringList{"leave", "closeAnswers", "hideTimer"}
                                      << QStringList{"pause"};
        // A catalog choice leaves the ranking to the catalog panel and only pauses for an unknown kind.
        QTest::newRow("unknown kind from the catalog") << "X" << true << 0 << QStringList{"leave"}
                                                       << QStringList{"pause"};
        QTest::newRow("exercise from the catalog")
            << "E" << true << 3 << QStringList{"leave", "exerciseTimer 180", "hideTools 1 1"} << QStringList{"pause"};
    }
    void enteringSegments()
    {
        QFETCH(QString, kind);
        QFETCH(bool, fromCatalog);
        QFETCH(int, videoStaus);
        QFETCH(QStringList, effects);
        QFETCH(QStringList, player);

        LessonNavigation *nav = open({"a", kind});
        if (fromCatalog)
            nav->changeCatalogSubItem(m_content->catalogJson()[0]["knowledges"][1]);
        else
            nav->nextVideo();
        QCOMPARE(nav->seekIndex(), 1);
        QCOMPARE(int(nav->videoStaus()), videoStaus);
        QCOMPARE(m_effects.calls, effects);
        QCOMPARE(m_player->calls(), player);
        QVERIFY(m_content->catalogJson()[0]["knowledges"][1]["selected"] == Json(true));
    }

    // The screen's view follows videoStaus and isPPT; every change of those or of the segment raises the serial,
    // nothing else does.
    void contentView()
    {
        LessonNavigation *nav = open({"a", "b", "E"});
        QSignalSpy spy(nav, &LessonNavigation::contentViewChanged);
        QCOMPARE(nav->contentView(), LessonNavigation::VideoSurface);
        const int first = nav->contentSerial();
        int serial = first;

        nav->nextVideo(); // a new video surface: same kind, new serial
        QCOMPARE(nav->contentView(), LessonNavigation::VideoSurface);
        QVERIFY(nav->contentSerial() > serial);
        serial = nav->contentSerial();

        nav->changeToImage();
        QCOMPARE(nav->contentView(), LessonNavigation::SlideView);
        QCOMPARE(nav->contentSerial(), serial + 1);

        nav->nextVideo(); // the exercise wins over slide mode
        QCOMPARE(nav->contentView(), LessonNavigation::ExerciseView);
        nav->setVideoStaus(LessonNavigation::QuestionActivity);
        QCOMPARE(nav->contentView(), LessonNavigation::QuestionView);
        serial = nav->contentSerial();
        QCOMPARE(spy.count(), serial - first); // one signal per rise

        const int before = int(spy.count());
        nav->setDirext(1);
        nav->setDirext(-1);
        nav->setImageUrl(QStringLiteral("x"));
        nav->setShowFinish(true);
        nav->setSeekIndex(nav->seekIndex());
        QCOMPARE(nav->contentSerial(), serial);
        QCOMPARE(spy.count(), before);
    }

    // The end of an entry steps on 100 ms later; the end of the last one shows the finished overlay, from which
    // the lesson restarts at segment 0.
    void endOfEntries()
    {
        LessonNavigation *nav = open({"a", "b"});
        m_player->emitCompleted(true);
        m_time->scheduler.advance(99);
        QCOMPARE(nav->seekIndex(), 0);
        m_time->scheduler.advance(1);
        QCOMPARE(nav->seekIndex(), 1);
        m_player->clearCalls();
        m_player->emitCompleted(true);
        QVERIFY(nav->showFinish());
        QCOMPARE(m_player->calls(), QStringList{"pause"});

        nav->restartLesson();
        QVERIFY(!nav->showFinish());
        QCOMPARE(nav->seekIndex(), 0);
        QCOMPARE(nav->dirext(), -1);
        QCOMPARE(m_player->lastCall(), QStringLiteral("jump(0)"));
    }
};

QTEST_MAIN(TstLessonNavigation)
#include "tst_lesson_navigation.moc"
