#pragma once

#include <QObject>
#include <QString>

// The loading indicator drawn over every page ("assets/images/gif/loading.gif"), with what is being loaded when the
// one who raised it knows (the lesson's name, which the home screen hands in as it opens the lesson).
class LoadingOverlay : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY captionChanged)
public:
    static LoadingOverlay *instance();
    bool isVisible() const { return m_visible; }
    QString caption() const { return m_caption; }
    // Shows the indicator; a caption given names what loads (an indicator already up keeps its caption when
    // none is given).
    Q_INVOKABLE void show(const QString &caption = QString());
    // Takes the indicator and its caption away.
    Q_INVOKABLE void dismiss();

signals:
    void visibleChanged();
    void captionChanged();

private:
    using QObject::QObject;
    void setCaption(const QString &caption);
    bool m_visible = false;
    QString m_caption;
};
