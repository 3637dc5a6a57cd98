// Prints the version record of a Windows program as the shell's Properties read it, one
// "name=value" a line in UTF-8: version_record.exe PROGRAM
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Passing -1 makes both calls count the terminating null: "AB" gives a size of 3 and a string of 2
// characters, and the second call's null lands on the string's own terminator. A failed conversion
// gives size 0 and an empty string.
std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2)
        return 2;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
    std::vector<unsigned char> record(size);
    if (size == 0 || !GetFileVersionInfoW(argv[1], 0, size, record.data())) {
        std::printf("no version record (error %lu)\n", GetLastError());
        return 1;
    }
    // This pointer and the ones queried below point into the record buffer, which must stay alive
    // and unresized while they are used. Only the first language and code page pair is read.
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof *translation) {
        std::printf("no translation in the version record\n");
        return 1;
    }
    std::printf("Language=%04x\n", translation->language);
    VS_FIXEDFILEINFO* fixed = nullptr;
    // Each 32-bit half packs two 16-bit numbers, high word first: 0x00010002 prints as 1.2.
    if (VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
        std::printf("FixedFileVersion=%u.%u.%u.%u\n", unsigned{HIWORD(fixed->dwFileVersionMS)},
                    unsigned{LOWORD(fixed->dwFileVersionMS)},
                    unsigned{HIWORD(fixed->dwFileVersionLS)},
                    unsigned{LOWORD(fixed->dwFileVersionLS)});
    for (const wchar_t* name :
         {L"CompanyName", L"FileDescription", L"FileVersion", L"ProductName", L"ProductVersion"}) {
        wchar_t path[128];
        // Strings are filed under language and code page as eight hex digits, so the zero padding
        // matters: 0x0409 and 0x04b0 give 040904b0. A name the record lacks is skipped without
        // failing.
        swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
                 translation->codePage, name);
        wchar_t* value = nullptr;
        if (VerQueryValueW(record.data(), path, reinterpret_cast<void**>(&value), &length) &&
            value != nullptr)
            std::printf("%s=%s\n", utf8(name).c_str(), utf8(value).c_str());
    }
    return 0;
}
