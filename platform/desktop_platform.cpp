/*
 * Wires the services together; io_ precedes copy_, which refers to it.
 */
#include "desktop_platform.h"

DesktopPlatform::DesktopPlatform() : copy_(DriveTable(DriveTable::defaultFolder()), io_) {}

PlatformServices DesktopPlatform::services() {
    return {random_, copy_, kk_, messages_, end_};
}
