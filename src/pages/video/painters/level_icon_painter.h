#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

// The symbols of the volume and brightness indicators, drawn as vector shapes on a 24-unit
// grid scaled to the item: "volume_off", "volume_down", "volume_up", "brightness_low",
// "brightness_medium", "brightness_high" (see LevelFormat).
class LevelIconPainter : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit LevelIconPainter(QQuickItem *parent = nullptr);

    QString icon() const { return m_icon; }
    void setIcon(const QString &icon);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;
    static void draw(QPainter &painter, const QSizeF &size, const QString &icon, const QColor &color);

signals:
    void iconChanged();
    void colorChanged();

private:
    QString m_icon;
    QColor m_color = Qt::white;
};
