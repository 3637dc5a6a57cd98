#pragma once

#include "platform/interfaces/window_description.h"

// The borderless start-up window: logo, title and date line on orange, for 1500 milliseconds.
const WindowDescription& Form2Description();
