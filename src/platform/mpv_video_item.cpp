#include "platform/mpv_video_item.h"

#include "platform/mpv_player.h"

#include <QCoreApplication>
#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QTimer>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

void *getProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

} // namespace

// Lives on the scene graph's render thread; the item's state is copied in synchronize() while the GUI waits.
class MpvVideoRenderer : public QQuickFramebufferObject::Renderer
{
public:
    ~MpvVideoRenderer() override { release(); }

    // The picture is drawn at no more than the video's own resolution (with the item's aspect, so mpv still
    // letterboxes) and scaled up to the item by the scene graph: a 720p lesson on a 1080p screen then costs mpv
    // less than half the pixels, which counts on software OpenGL.
    QSize targetSize(const QSize &itemPixels) const
    {
        if (!m_videoSize.isValid() || itemPixels.width() <= 0 || itemPixels.height() <= 0)
            return itemPixels;
        const double s = std::max(double(m_videoSize.width()) / itemPixels.width(),
                                  double(m_videoSize.height()) / itemPixels.height());
        if (s >= 1.0)
            return itemPixels;
        return QSize(std::max(64, int(std::lround(itemPixels.width() * s))),
                     std::max(64, int(std::lround(itemPixels.height() * s))));
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        ++m_fboGeneration;
        return new QOpenGLFramebufferObject(targetSize(size));
    }

    void synchronize(QQuickFramebufferObject *object) override
    {
        auto *item = static_cast<MpvVideoItem *>(object);
        m_item = item;
        MpvPlayer *player = item->mpvPlayer();
        if (player != m_player.data() || (m_context && !player))
            release();
        if (!m_context && player)
            create(player);
        const QSize videoSize = player ? player->videoSize() : QSize();
        if (videoSize.isValid())
            m_videoSize = videoSize;
        // The framebuffer follows the item's size (and the video's) here rather than through Qt, which would
        // replace a framebuffer smaller than the item on every frame.
        const qreal ratio = item->window() ? item->window()->effectiveDevicePixelRatio() : 1.0;
        // The same arithmetic as the size Qt hands to createFramebufferObject.
        const QSize itemPixels = QSize(std::max(1, int(item->width())), std::max(1, int(item->height()))) * ratio;
        if (QOpenGLFramebufferObject *fbo = framebufferObject(); fbo && fbo->size() != targetSize(itemPixels))
            invalidateFramebufferObject();
    }

    void render() override
    {
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        QOpenGLFramebufferObject *fbo = framebufferObject();
        if (!m_context) {
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        const bool newFrame = mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME;
        // Nothing new from mpv and the framebuffer still holds the last picture: the scene graph redraws the item
        // from it (window frames come for animations too, not only for pictures).
        if (!newFrame && m_fboGeneration == m_drawnGeneration)
            return;
        m_drawnGeneration = m_fboGeneration;
        mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_context, params);
        // mpv leaves its own GL state behind; the scene graph expects its defaults.
        QQuickOpenGLUtils::resetOpenGLState();
        if (newFrame) {
            QPointer<MpvVideoItem> item = m_item;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [item] {
                    if (item)
                        item->onFrameRendered();
                },
                Qt::QueuedConnection);
        }
    }

private:
    struct UpdateTarget
    {
        QPointer<MpvVideoItem> item;
    };

    void create(MpvPlayer *player)
    {
        std::shared_ptr<MpvCore> core = player->core();
        if (!core)
            return;
        mpv_opengl_init_params glInit{&getProcAddress, nullptr};
        const char *api = MPV_RENDER_API_TYPE_OPENGL;
        int advanced = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(api)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
            {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context *context = nullptr;
        if (mpv_render_context_create(&context, core->handle(), params) < 0) {
            // A player draws into one render context at a time: when a lesson view is replaced, the new view's
            // renderer may come before the old one has let go. Try again on a later frame.
            if (!m_warned)
                qWarning() << "mpv: no OpenGL render context yet; trying again";
            m_warned = true;
            QPointer<MpvVideoItem> item = m_item;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [item] {
                    if (item)
                        QTimer::singleShot(30, item, [item] {
                            if (item)
                                item->update();
                        });
                },
                Qt::QueuedConnection);
            return;
        }
        m_context = context;
        m_core = std::move(core);
        m_player = player;
        m_target = std::make_unique<UpdateTarget>();
        m_target->item = m_item;
        // Called on mpv's threads whenever a frame is due: ask the GUI thread for a new scene graph frame.
        mpv_render_context_set_update_callback(
            m_context,
            [](void *data) {
                QPointer<MpvVideoItem> item = static_cast<UpdateTarget *>(data)->item;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [item] {
                        if (item)
                            item->update();
                    },
                    Qt::QueuedConnection);
            },
            m_target.get());
        QPointer<MpvPlayer> target = player;
        QMetaObject::invokeMethod(player, [target] {
            if (target)
                target->renderContextAttached();
        });
    }

    void release()
    {
        if (!m_context)
            return;
        // Frees mpv's GL objects: the scene graph's context is current here.
        mpv_render_context_free(m_context);
        m_context = nullptr;
        m_drawnGeneration = 0;
        m_target.reset();
        m_core.reset(); // after the render context, never before
        QPointer<MpvPlayer> target = m_player;
        if (target)
            QMetaObject::invokeMethod(target, [target] {
                if (target)
                    target->renderContextDetached();
            });
        m_player.clear();
    }

    mpv_render_context *m_context = nullptr;
    bool m_warned = false;
    QSize m_videoSize;
    // Framebuffers made so far, and the one the last picture went into (0: none since the context came).
    quint64 m_fboGeneration = 0;
    quint64 m_drawnGeneration = 0;
    std::shared_ptr<MpvCore> m_core;
    std::unique_ptr<UpdateTarget> m_target;
    QPointer<MpvPlayer> m_player;
    QPointer<MpvVideoItem> m_item;
};

MpvVideoItem::MpvVideoItem(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
{
    // The renderer sizes the framebuffer itself (see MpvVideoRenderer::synchronize).
    setTextureFollowsItemSize(false);
}

MpvVideoItem::~MpvVideoItem() = default;

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const
{
    return new MpvVideoRenderer;
}

Player *MpvVideoItem::player() const
{
    return m_player;
}

void MpvVideoItem::setPlayer(Player *player)
{
    if (player == m_player)
        return;
    if (auto *old = qobject_cast<MpvPlayer *>(m_player.data()))
        disconnect(old, &MpvPlayer::disposed, this, nullptr);
    m_player = player;
    if (auto *mpv = qobject_cast<MpvPlayer *>(player))
        // The render context has to go before the core: redraw so the renderer lets go of it.
        connect(mpv, &MpvPlayer::disposed, this, &QQuickItem::update);
    emit playerChanged();
    update();
}

MpvPlayer *MpvVideoItem::mpvPlayer() const
{
    auto *mpv = qobject_cast<MpvPlayer *>(m_player.data());
    return mpv && !mpv->isDisposed() && mpv->hasVideoOutput() ? mpv : nullptr;
}

void MpvVideoItem::onFrameRendered()
{
    ++m_framesRendered;
    emit frameRendered();
}
