// Brinewick client entry point: options -> services and scenes -> frame loop.

#include "app/Bot.h"
#include "app/ClientApp.h"
#include "app/bot/ScratchFolder.h"

#include <memory>

int main(int argc, char** argv) {
    ClientOptions options;
    if (int rc = parseClientOptions(argc, argv, options); rc != 0) return rc == 1 ? 0 : 2;
    // The bot plays in folders of its own, so it never signs in with the player's settings.
    std::unique_ptr<ScratchFolder> scratch;
    if (options.bot) {
        scratch = std::make_unique<ScratchFolder>();
        scratch->fill(options);
    }
    ClientApp app(std::move(options));
    if (!app.init()) return 1;
    if (app.options().bot) return Bot(app).run();
    return app.run();
}
