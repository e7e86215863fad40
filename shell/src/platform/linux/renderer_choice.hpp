#pragma once

#include <string>
#include <vector>

namespace kov::shell::platform {

// What the machine offers for drawing, as far as the choice of renderer needs.
struct GraphicsProbe {
    // Kernel drivers of the DRM render nodes this process may open
    // (/dev/dri/renderD*), such as "i915", "amdgpu" or "vgem".
    std::vector<std::string> render_drivers;
    // The user's GL stack is told to render in software (LIBGL_ALWAYS_SOFTWARE,
    // or a Mesa software driver chosen through GALLIUM_DRIVER).
    bool software_gl_requested = false;
};

// How the web view draws.
enum class Renderer {
    accelerated,  // the toolkit's GPU path: compositing through DMA-BUF buffers
    software,     // no compositing, no DMA-BUF: pages drawn by the CPU directly
};

// The renderer and why, in words fit for the start-up log.
struct RendererChoice {
    Renderer renderer;
    std::string reason;
};

// The GPU path needs a render node of a driver that can render and a GL stack
// that is not told to render in software; anything else gets the software
// path, which is the fast one without a GPU (the accelerated path then falls
// back to a slow software emulation of the GPU).
RendererChoice choose_renderer(const GraphicsProbe& probe);

// Reads what this machine offers: /dev/dri, /sys/class/drm and the GL variables.
GraphicsProbe probe_graphics();

}  // namespace kov::shell::platform
