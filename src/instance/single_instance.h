#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// Keeps one program running per user data folder. The installer's files, the download's stored
// progress and the settings are the user's, not a window's: two programs at once would cut and
// delete each other's downloads. The first start holds a lock file in the folder and listens on a
// local server named after it; a later start finds the lock, asks the first to bring its window
// forward and ends. A lock whose holder has died (a crash, a power cut) is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim {
        First,          // this program runs; later starts are sent here
        AnotherRunning, // another program holds the folder; it was asked to come forward
        Unavailable,    // no lock can be made there (the folder cannot be written): run all the same
    };

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // `folder` is the per-user data folder (made when missing).
    Claim claim(const QString &folder);

    // The local server's name for a data folder: the same for every program of that folder, different
    // for another folder (another user, a test of its own).
    static QString serverName(const QString &folder);

signals:
    // A later start asked this one to come forward.
    void activationRequested();

private:
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
