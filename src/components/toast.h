#pragma once

#include <QAbstractListModel>
#include <QString>

// Short messages floating near the top of the window for four seconds. They are overlay
// entries, not routes, and let every pointer event pass through. All of them stand on one spot, so only the
// newest is drawn: a new toast replaces the one on screen (which still counts its four seconds, unseen), and two
// messages are never drawn over each other.
class Toast
{
public:
    static constexpr int kLifeMs = 4000;

    static void show(const QString &message, bool hasBgImage = true, qreal height = 91, qreal width = 273);
    // The background picture for a message: short ones (under 7 UTF-16 units) get the
    // short picture.
    static QString backgroundFor(const QString &message);
};

class ToastModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        MessageRole,
        HasBgImageRole,
        BackgroundRole,
        BoxWidthRole,
        BoxHeightRole,
        ShownRole, // the newest entry: the one drawn
    };

    struct Entry
    {
        quint64 id;
        QString message;
        bool hasBgImage;
        QString background;
        qreal width;
        qreal height;
    };

    static ToastModel *instance();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    quint64 add(const Entry &entry);
    void removeId(quint64 id);
    const QList<Entry> &entries() const { return m_entries; }
    // The entry on screen (the newest), or null when there is none.
    const Entry *shown() const { return m_entries.isEmpty() ? nullptr : &m_entries.last(); }

signals:
    void countChanged();

private:
    using QAbstractListModel::QAbstractListModel;
    QList<Entry> m_entries;
    quint64 m_next = 1;
};
