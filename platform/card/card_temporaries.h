#pragma once

#include <optional>
#include <string>

// A photo "KC" + six digits + ".JPG" is written as "PL" + the same digits + ".TMP", a name no
// camera lists, and so one transfer at a time owns a photo name. Where a card has neither an
// exclusive rename nor hard links, the complete, flushed temporary is renamed to "PR" + the
// digits + ".TMP" before the photo name is claimed, so that a transfer killed while publishing
// can be finished by the next one.
bool isPhotoName(const std::string& name);
std::string temporaryNameFor(const std::string& photoName);
std::string readyNameFor(const std::string& photoName);

// The photo name a temporary stands for, written or ready, if the name is one of ours.
std::optional<std::string> photoOfTemporary(const std::string& name);
std::optional<std::string> photoOfReady(const std::string& name);
