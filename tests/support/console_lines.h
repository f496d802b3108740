// Console lines for tests that check what the program writes to its developer log.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the program's console lines (qDebug and the rest) while it lives.
class ConsoleLines
{
public:
    ConsoleLines()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            s_lines << text;
        });
    }
    ~ConsoleLines() { qInstallMessageHandler(m_previous); }

    QStringList all() const { return s_lines; }
    QStringList starting(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : s_lines)
            if (line.startsWith(prefix))
                out << line;
        return out;
    }
    void clear() { s_lines.clear(); }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};
