/*
 * Hands startPlatform one factory for each window: Form2, built with the window host, and Form1,
 * built with the services.
 */
#include "main_window/qt/form1.h"
#include "platform/qt/desktop_platform.h"
#include "splash/qt/form2.h"

int main(int argc, char* argv[]) {
    return startPlatform(
        argc, argv,
        [](PlatformServices, WindowHost& windows) { return std::make_unique<Form2>(windows); },
        [](PlatformServices services, WindowHost&) { return std::make_unique<Form1>(services); });
}
