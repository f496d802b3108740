#include "resume/place_writer.h"

#include <QDebug>

PlaceWriter::PlaceWriter(LessonPlaceFile file) : m_file(std::move(file))
{
    m_pool.setMaxThreadCount(1);
}

PlaceWriter::~PlaceWriter()
{
    waitForDone();
}

void PlaceWriter::setFile(LessonPlaceFile file)
{
    waitForDone();
    m_file = std::move(file);
}

void PlaceWriter::save(const LessonPlace &place)
{
    post({place});
}

void PlaceWriter::clear()
{
    post({std::nullopt});
}

void PlaceWriter::post(Request request)
{
    QMutexLocker lock(&m_mutex);
    m_pending = std::move(request);
    if (m_running)
        return;
    m_running = true;
    m_pool.start([this] { drain(); });
}

void PlaceWriter::drain()
{
    for (;;) {
        Request request;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_pending) {
                m_running = false;
                return;
            }
            request = std::move(*m_pending);
            m_pending.reset();
        }
        const bool done = request.place ? m_file.write(*request.place) : m_file.clear();
        if (!done)
            qDebug().noquote() << "lesson place not written:" << m_file.path();
    }
}

void PlaceWriter::waitForDone()
{
    m_pool.waitForDone();
}
