#include "platform/card/system_error_text.h"

#include <cerrno>
#include <utility>

namespace {

const char* errnoMeaning(int error) {
    // Only codes every system defines are in the switch; the rest are looked up where they exist.
    switch (error) {
    case EPERM:
        return "操作が許可されていません";
    case ENOENT:
        return "ファイルまたはフォルダーがありません";
    case EIO:
        return "入出力エラー";
    case ENXIO:
    case ENODEV:
        return "装置がありません";
    case EBADF:
        return "ファイルが開かれていません";
    case ENOMEM:
        return "メモリが足りません";
    case EACCES:
        return "アクセスが拒否されました";
    case EBUSY:
        return "装置が使用中です";
    case EEXIST:
        return "同じ名前のファイルがあります";
    case EXDEV:
        return "別の装置をまたいでいます";
    case ENOTDIR:
        return "フォルダーではありません";
    case EISDIR:
        return "フォルダーです";
    case EINVAL:
        return "引数が正しくありません";
    case ENFILE:
    case EMFILE:
        return "開いているファイルが多すぎます";
    case EFBIG:
        return "ファイルが大きすぎます";
    case ENOSPC:
        return "空き容量がありません";
    case EROFS:
        return "読み取り専用です";
    case EMLINK:
        return "リンクが多すぎます";
    case ENAMETOOLONG:
        return "名前が長すぎます";
    case ENOSYS:
        return "この機能はありません";
    default:
        break;
    }
#ifdef ELOOP
    if (error == ELOOP)
        return "シンボリックリンクが循環しています";
#endif
#ifdef ENOTCONN
    if (error == ENOTCONN)
        return "接続が切れています";
#endif
#ifdef ENOTSUP
    if (error == ENOTSUP)
        return "この操作には対応していません";
#endif
#ifdef EDQUOT
    if (error == EDQUOT)
        return "割り当て容量を超えました";
#endif
#ifdef ESTALE
    if (error == ESTALE)
        return "ファイルの参照が古くなりました";
#endif
#ifdef ETXTBSY
    if (error == ETXTBSY)
        return "ファイルが使用中です";
#endif
    return nullptr;
}

const char* windowsMeaning(unsigned long error) {
    static const std::pair<unsigned long, const char*> meanings[] = {
        {2, "ファイルが見つかりません"},
        {3, "パスが見つかりません"},
        {4, "開いているファイルが多すぎます"},
        {5, "アクセスが拒否されました"},
        {8, "メモリが足りません"},
        {15, "ドライブが見つかりません"},
        {19, "書き込み禁止になっています"},
        {21, "デバイスの準備ができていません"},
        {23, "データエラー（巡回冗長検査）"},
        {29, "書き込みに失敗しました"},
        {30, "読み込みに失敗しました"},
        {31, "デバイスが動作していません"},
        {32, "他のプロセスが使用中です"},
        {33, "ファイルの一部がロックされています"},
        {39, "ディスクがいっぱいです"},
        {55, "デバイスがありません"},
        {80, "同じ名前のファイルがあります"},
        {87, "パラメーターが正しくありません"},
        {112, "ディスクの空き容量が足りません"},
        {123, "名前の形式が正しくありません"},
        {183, "同じ名前のファイルがあります"},
        {206, "名前が長すぎます"},
        {1006, "ファイルが無効になりました"},
        {1117, "デバイスの入出力エラーです"},
        {1617, "デバイスが取り外されました"},
    };
    for (const auto& [code, meaning] : meanings)
        if (code == error)
            return meaning;
    return nullptr;
}

} // namespace

std::string errnoText(int error) {
    const char* meaning = errnoMeaning(error);
    return std::string(meaning != nullptr ? meaning : "システムエラー") + "（エラー番号 " +
           std::to_string(error) + "）";
}

std::string windowsErrorText(unsigned long error) {
    const char* meaning = windowsMeaning(error);
    return std::string(meaning != nullptr ? meaning : "システムエラー") + "（Windows エラー " +
           std::to_string(error) + "）";
}
