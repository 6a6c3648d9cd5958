#pragma once

#include "SurfaceWarmUp.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

// The renderer the program's OpenGL views draw with, as its driver names it
// (GL_RENDERER); empty without one. GUI thread. Asked after a window figure
// is measured: the first context loads the driver, which is part of what
// the first open costs.
inline QByteArray glRenderer()
{
    QOffscreenSurface surface;
    surface.setFormat(QSurfaceFormat::defaultFormat());
    surface.create();
    QOpenGLContext context;
    context.setFormat(QSurfaceFormat::defaultFormat());
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return QByteArray();
    const QByteArray renderer(reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)));
    context.doneCurrent();
    return renderer;
}

// The budget of the first open of a preview window after the page cache was
// dropped, in ms: where the renderer draws in software, that open also reads
// in and compiles the driver's drawing code, which a graphics card's driver
// does not; every other window figure's budget is 150 ms. Says which
// renderer it saw.
inline double firstOpenBudgetMs()
{
    const QByteArray renderer = glRenderer();
    const bool software = SurfaceWarmUp::isSoftwareRenderer(renderer);
    qInfo("GL renderer: %s (%s)", renderer.isEmpty() ? "none" : renderer.constData(),
          software ? "software" : "not software");
    return software ? 250 : 150;
}
