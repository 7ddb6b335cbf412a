// Brinewick client entry point: options -> services and scenes -> frame loop.

#include "app/ClientApp.h"

int main(int argc, char** argv) {
    ClientOptions options;
    if (int rc = parseClientOptions(argc, argv, options); rc != 0) return rc == 1 ? 0 : 2;
    ClientApp app(std::move(options));
    if (!app.init()) return 1;
    return app.run();
}
