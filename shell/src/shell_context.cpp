#include "shell_context.hpp"

#include <optional>

#include "assets/embedded_assets.hpp"
#include "platform/stack_thread.hpp"

namespace kov::shell {

ShellContext buildShellContext() {
  AssetServer assets(embeddedAssets());
  auto icon = assets.contentOf("/favicon-32.png");
  return ShellContext{makeAppConfig(), assets, std::move(icon)};
}

ShellContext buildContextOnThread(ShellContext (*build)(), std::size_t stackBytes) {
  std::optional<ShellContext> context;
  switch (platform::runOnThreadWithStack(stackBytes, [&] { context.emplace(build()); })) {
    case platform::ThreadOutcome::finished:
      return std::move(*context);
    case platform::ThreadOutcome::notCreated:
      throw StartupError("unable to create thread with 8MiB stack");
    case platform::ThreadOutcome::failed:
      break;
  }
  throw StartupError("threads should not terminate unexpectedly");
}

}  // namespace kov::shell
