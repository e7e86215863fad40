/*
 * Checks choose_renderer on described machines instead of the real one. Drawing is accelerated if
 * there is a render node with a driver other than vgem and software GL is not in force; otherwise
 * it is done in software. Each choice must also give a reason.
 */
#include "platform/linux/renderer_choice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kov::shell::platform {
namespace {

struct Machine {
    std::string name;
    GraphicsProbe probe;
    Renderer expected;
};

class RendererChoiceFor : public testing::TestWithParam<Machine> {};

TEST_P(RendererChoiceFor, FollowsWhatTheMachineCanDraw) {
    const auto choice = choose_renderer(GetParam().probe);
    EXPECT_EQ(choice.renderer, GetParam().expected) << choice.reason;
    EXPECT_FALSE(choice.reason.empty());
}

// Each probe lists the drivers of the render nodes, then whether GL is software. An empty driver
// name still counts as a GPU, unlike an empty list.
INSTANTIATE_TEST_SUITE_P(Machines, RendererChoiceFor,
                         testing::Values(Machine{"NoRenderNode", {{}, false}, Renderer::software},
                                         Machine{"Gpu", {{"i915"}, false}, Renderer::accelerated},
                                         Machine{"GpuOfUnknownDriver", {{""}, false}, Renderer::accelerated},
                                         Machine{"OnlyVirtualGem", {{"vgem"}, false}, Renderer::software},
                                         Machine{
                                             "GpuBesideVirtualGem", {{"amdgpu", "vgem"}, false}, Renderer::accelerated},
                                         Machine{"GpuWithSoftwareGl", {{"amdgpu"}, true}, Renderer::software},
                                         Machine{"SoftwareGlOnly", {{}, true}, Renderer::software}),
                         [](const auto& info) { return info.param.name; });

// vgem comes first here, so the reason cannot simply name the first driver.
TEST(RendererChoice, NamesTheDriverItAccelerates) {
    EXPECT_NE(choose_renderer({{"vgem", "nouveau"}, false}).reason.find("nouveau"), std::string::npos);
}

}  // namespace
}  // namespace kov::shell::platform
