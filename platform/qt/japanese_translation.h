#pragma once

// Loads Qt's own Japanese texts (dialogs, buttons, the fields' menus), whatever the user's
// locale: the whole interface is Japanese. False when the translation is not installed.
bool installJapaneseTranslation();
