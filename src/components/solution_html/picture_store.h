#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QSvgRenderer;

// Pictures of question fragments, shared by every view: fetched once per address over
// http(s), decoded from data: addresses or read from the packaged assets ("asset:" paths).
// Raster pictures are decoded off the UI thread and capped in size; SVG pictures are cleaned
// of external references before QtSvg sees them.
class PictureStore : public QObject
{
    Q_OBJECT

public:
    enum class State { Loading, Ready, Failed };

    struct Picture
    {
        State state = State::Loading;
        qint64 received = 0;
        qint64 total = -1;                    // unknown until the server announces it
        QImage image;                         // raster pictures
        std::shared_ptr<QSvgRenderer> svg;    // SVG pictures
        QSizeF size;                          // natural size in logical pixels
        quint64 lastUse = 0;
    };

    // Largest decoded raster side; bigger pictures are scaled down while decoding.
    static constexpr int kMaxSide = 4096;
    // Largest body accepted from the network.
    static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;

    static PictureStore *instance();

    // The picture for `src`; starts loading it when it is not known yet.
    const Picture &picture(const QString &src);

    // Drops every picture (tests).
    void clear();
    // Without network, web addresses fail at once (fuzzing).
    void setNetworkEnabled(bool enabled) { m_networkEnabled = enabled; }
    // Where a whole copy of a web address is on the disk (empty: none); asked before the network is.
    using LocalCopies = std::function<QString(const QString &address)>;
    static void setLocalCopies(LocalCopies copies) { s_localCopies = std::move(copies); }

signals:
    // Progress, completion or failure of `src`.
    void changed(const QString &src);

private:
    explicit PictureStore(QObject *parent = nullptr);
    void start(const QString &src);
    void decode(const QString &src, const QByteArray &bytes, const QString &mime);
    void fail(const QString &src);
    void evict();

    QNetworkAccessManager *m_network = nullptr;
    QHash<QString, Picture> m_pictures;
    quint64 m_clock = 0;
    bool m_networkEnabled = true;
    static inline LocalCopies s_localCopies;
};

// Builds a QSvgRenderer for untrusted SVG text: external references and scripts are removed
// first. Returns null when the text is not a drawable SVG.
std::shared_ptr<QSvgRenderer> makeSafeSvgRenderer(const QByteArray &svgText);
