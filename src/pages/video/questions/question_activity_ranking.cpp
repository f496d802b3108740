#include "pages/video/questions/question_activity.h"

#include "pages/video/questions/answer_records.h"
#include "platform/sound_player.h"
#include "utils/scheduler.h"

#include <QDebug>

#include <exception>

using Json = nlohmann::ordered_json;

// ---- the ranking ----

Json QuestionActivity::sortedAnswers(const Json &answers)
{
    return AnswerRecords::sorted(answers);
}

QString QuestionActivity::formatAnswerTime(qint64 ms)
{
    return AnswerRecords::formatTime(ms);
}

void QuestionActivity::rankingStarted()
{
    qDebug().noquote() << "awswerList old order===:" << QString::fromStdString(m_awswerList.dump());
    setAwswerList(sortedAnswers(m_awswerList));
    qDebug().noquote() << "awswerList new sort===:" << QString::fromStdString(m_awswerList.dump());
    makeSound();
    if (m_sound) {
        try {
            m_sound->play(kResultSound);
        } catch (const std::exception &e) {
            qDebug().noquote() << "结果音效播放失败: " << e.what();
        }
    }
}

void QuestionActivity::rankingClosed()
{
    if (!m_screenShown)
        releaseSound();
}

void QuestionActivity::nextCourse()
{
    setAwswerList(Json::array());
    m_lesson.quizNextSegment();
}

// ---- sounds ----

void QuestionActivity::makeSound()
{
    if (m_sound)
        return;
    try {
        m_sound = m_soundFactory(this);
    } catch (const std::exception &e) {
        qDebug().noquote() << "答题音效不可用: " << e.what();
        m_sound = nullptr;
    }
    if (m_sound && !m_sound->isValid()) {
        delete m_sound;
        m_sound = nullptr;
    }
    if (m_sound) {
        connect(m_sound, &SoundPlayer::started, this, &QuestionActivity::flushAfterSound);
        connect(m_sound, &SoundPlayer::failed, this, &QuestionActivity::flushAfterSound);
    }
}

void QuestionActivity::releaseSound()
{
    dropAfterSound();
    if (!m_sound)
        return;
    m_sound->dispose();
    m_sound->deleteLater();
    m_sound = nullptr;
}

void QuestionActivity::playThen(const QString &sound, std::function<void()> then)
{
    m_afterSound.push_back(std::move(then));
    bool playing = false;
    if (m_sound) {
        try {
            playing = m_sound->play(sound);
        } catch (const std::exception &e) {
            qDebug().noquote() << "答题音效播放失败: " << e.what();
        }
    }
    if (!playing) {
        flushAfterSound();
        return;
    }
    if (!m_afterSound.empty() && !m_soundGuard)
        m_soundGuard = Scheduler::instance()->singleShot(kSoundWaitMs, this, [this] {
            m_soundGuard = 0;
            flushAfterSound();
        });
}

// A sound that starts cuts off the one before it, whose own start may never be reported: every feedback waiting
// goes on, in the order the feedbacks came.
void QuestionActivity::flushAfterSound()
{
    if (m_soundGuard)
        Scheduler::instance()->cancel(m_soundGuard);
    m_soundGuard = 0;
    auto waiting = std::move(m_afterSound);
    m_afterSound.clear();
    for (auto &then : waiting)
        then();
}

void QuestionActivity::dropAfterSound()
{
    if (m_soundGuard)
        Scheduler::instance()->cancel(m_soundGuard);
    m_soundGuard = 0;
    m_afterSound.clear();
}

