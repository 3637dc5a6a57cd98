#pragma once

// Maps the Windows Japanese font names onto installed Japanese fonts and makes the Windows
// default for Japanese windows the application's default font.
void installJapaneseFonts();
