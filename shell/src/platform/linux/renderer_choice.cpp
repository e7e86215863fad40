/*
 * Chooses between GPU and CPU drawing in two steps. probe_graphics collects the facts from the
 * environment, /dev/dri and sysfs into a GraphicsProbe, and choose_renderer turns that value into
 * a renderer and a reason without touching the system itself. A probe filled in by hand therefore
 * exercises every branch of the decision. Filesystem errors are taken as error codes and end up as
 * an empty list or an empty driver name.
 */
#include "platform/linux/renderer_choice.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace kov::shell::platform {
namespace {

namespace fs = std::filesystem;

// DRM drivers that own a render node but draw nothing themselves.
constexpr std::array<std::string_view, 2> kNonRenderingDrivers{"vgem", "vkms"};

// Mesa's software rasterisers, as GALLIUM_DRIVER names them.
constexpr std::array<std::string_view, 3> kSoftwareGalliumDrivers{"llvmpipe", "softpipe", "swr"};

// An empty name, meaning the driver could not be read, is not in the list and so counts as able to
// render.
bool renders(const std::string& driver) {
    return std::find(kNonRenderingDrivers.begin(), kNonRenderingDrivers.end(), driver) == kNonRenderingDrivers.end();
}

// Unset, empty, "0" and exactly "false" count as off; anything else, even "no" or "False", counts
// as on.
bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' && std::string_view(value) != "0" && std::string_view(value) != "false";
}

bool gallium_is_software() {
    const char* driver = std::getenv("GALLIUM_DRIVER");
    return driver != nullptr && std::find(kSoftwareGalliumDrivers.begin(), kSoftwareGalliumDrivers.end(), driver) !=
                                    kSoftwareGalliumDrivers.end();
}

// The kernel driver behind a DRM device node, from sysfs ("" if unknown).
std::string driver_of(const fs::path& node) {
    std::error_code error;
    // For renderD128 this reads the link /sys/class/drm/renderD128/device/driver, whose last path
    // component is the driver's name.
    const auto driver = fs::read_symlink(fs::path("/sys/class/drm") / node.filename() / "device/driver", error);
    return error ? std::string() : driver.filename().string();
}

}  // namespace

RendererChoice choose_renderer(const GraphicsProbe& probe) {
    if (probe.software_gl_requested) return {Renderer::software, "the GL stack is set to render in software"};
    // With {"i915", "vgem"} this picks i915; with {"vgem"} alone it finds nothing and the software
    // path follows.
    const auto gpu = std::find_if(probe.render_drivers.begin(), probe.render_drivers.end(), renders);
    if (gpu != probe.render_drivers.end())
        return {Renderer::accelerated, "GPU render node (" + (gpu->empty() ? "unknown driver" : *gpu) + ")"};
    if (!probe.render_drivers.empty())
        return {Renderer::software, "no render node of a GPU (only " + probe.render_drivers.front() + ")"};
    return {Renderer::software, "no GPU render node"};
}

GraphicsProbe probe_graphics() {
    GraphicsProbe probe;
    probe.software_gl_requested = variable_set("LIBGL_ALWAYS_SOFTWARE") || gallium_is_software();
    std::error_code error;
    // A missing /dev/dri sets error, so the loop is skipped and the list stays empty.
    for (fs::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error)) {
        const auto& node = it->path();
        if (!node.filename().string().starts_with("renderD")) continue;
        if (::access(node.c_str(), R_OK | W_OK) != 0) continue;
        probe.render_drivers.push_back(driver_of(node));
    }
    // Directory order is unspecified; sorting keeps the driver named in the reason the same
    // between runs.
    std::sort(probe.render_drivers.begin(), probe.render_drivers.end());
    return probe;
}

}  // namespace kov::shell::platform
