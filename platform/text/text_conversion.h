#pragma once

#include <string>

// The program's texts are UTF-8; Windows takes and gives UTF-16.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
