// The video output of an MpvPlayer in a Qt Quick scene: mpv draws each frame through its OpenGL render API into
// this item's framebuffer, scaled to fit and letterboxed on black.
//
//     import Quorin.Platform 1.0
//     MpvVideoItem { anchors.fill: parent; player: controller.player }
//
// Needs the OpenGL scene graph (the application forces it before the first window). The render context lives as
// long as the item is in a window with a player that has not been disposed; several items may show the same
// player one after another (a lesson's video view is rebuilt on every segment change).
#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>

class Player;
class MpvPlayer;

class MpvVideoItem : public QQuickFramebufferObject
{
    Q_OBJECT
    Q_PROPERTY(Player *player READ player WRITE setPlayer NOTIFY playerChanged)
    // Frames drawn with a picture from mpv so far (a view can wait for the first one).
    Q_PROPERTY(int framesRendered READ framesRendered NOTIFY frameRendered)

public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    Renderer *createRenderer() const override;

    Player *player() const;
    void setPlayer(Player *player);
    // The player when it is an mpv player that can still draw; null otherwise.
    MpvPlayer *mpvPlayer() const;
    int framesRendered() const { return m_framesRendered; }

signals:
    void playerChanged();
    void frameRendered();

private:
    friend class MpvVideoRenderer;
    void onFrameRendered();

    QPointer<Player> m_player;
    int m_framesRendered = 0;
};
