// UTF-8 (the cores' text) to and from UTF-16 (the W API's text).
#pragma once

#include <string>

// False when the input is not well-formed; nothing is replaced silently.
bool Utf8ToUtf16(const std::string &utf8, std::wstring &utf16);
bool Utf16ToUtf8(const std::wstring &utf16, std::string &utf8);

// For texts known to be well-formed (resources, literals): bad input gives an empty string.
std::wstring Widen(const std::string &utf8);
std::string Narrow(const std::wstring &utf16);
