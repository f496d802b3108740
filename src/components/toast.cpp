#include "components/toast.h"

#include "utils/scheduler.h"

QString Toast::backgroundFor(const QString &message)
{
    return message.size() < 7 ? QStringLiteral("assets/images/toast_bg.png")
                              : QStringLiteral("assets/images/toast_bg_long.png");
}

void Toast::show(const QString &message, bool hasBgImage, qreal height, qreal width)
{
    ToastModel *model = ToastModel::instance();
    const quint64 id = model->add({0, message, hasBgImage, hasBgImage ? backgroundFor(message) : QString(), width, height});
    Scheduler::instance()->singleShot(kLifeMs, model, [model, id]() { model->removeId(id); });
}

ToastModel *ToastModel::instance()
{
    static ToastModel *model = new ToastModel;
    return model;
}

int ToastModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ToastModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &e = m_entries.at(index.row());
    switch (role) {
    case IdRole:
        return e.id;
    case MessageRole:
        return e.message;
    case HasBgImageRole:
        return e.hasBgImage;
    case BackgroundRole:
        return e.background.isEmpty() ? QString() : QStringLiteral("qrc:/") + e.background;
    case BoxWidthRole:
        return e.width;
    case BoxHeightRole:
        return e.height;
    case ShownRole:
        return index.row() == m_entries.size() - 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> ToastModel::roleNames() const
{
    return {{IdRole, "toastId"},         {MessageRole, "message"},   {HasBgImageRole, "hasBgImage"},
            {BackgroundRole, "background"}, {BoxWidthRole, "boxWidth"}, {BoxHeightRole, "boxHeight"},
            {ShownRole, "shown"}};
}

quint64 ToastModel::add(const Entry &entry)
{
    Entry e = entry;
    e.id = m_next++;
    beginInsertRows({}, int(m_entries.size()), int(m_entries.size()));
    m_entries.append(e);
    endInsertRows();
    // The toast that was on screen steps aside for the new one.
    if (m_entries.size() > 1) {
        const QModelIndex previous = index(int(m_entries.size()) - 2);
        emit dataChanged(previous, previous, {ShownRole});
    }
    emit countChanged();
    return e.id;
}

void ToastModel::removeId(quint64 id)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).id == id) {
            beginRemoveRows({}, i, i);
            m_entries.removeAt(i);
            endRemoveRows();
            // The newest one left before an older one: that one is on screen again for the rest of its time.
            if (i == m_entries.size() && !m_entries.isEmpty()) {
                const QModelIndex last = index(int(m_entries.size()) - 1);
                emit dataChanged(last, last, {ShownRole});
            }
            emit countChanged();
            return;
        }
    }
}
