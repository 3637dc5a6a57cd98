#include "main_window/form1.h"
#include "platform/qt/desktop_platform.h"
#include "splash/form2.h"

int main(int argc, char* argv[]) {
    return startPlatform(
        argc, argv,
        [](PlatformServices, WindowHost& windows) { return std::make_unique<Form2>(windows); },
        [](PlatformServices services, WindowHost&) { return std::make_unique<Form1>(services); });
}
