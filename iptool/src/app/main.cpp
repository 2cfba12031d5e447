// Entry point of Wendal.
#include "app/wendal_app.h"

#include <kit_version.h>

int main(int argc, char** argv) {
    if (kit::printVersionIfAsked(argc, argv, "Wendal"))
        return 0;
    wendal::CWendalApp app;
    return app.run(argc, argv);
}
