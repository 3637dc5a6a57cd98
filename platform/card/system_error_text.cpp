/*
 * Turns an errno or a Windows error number into one Japanese message for the user: what went
 * wrong, the number itself and what to do about it. The two public functions each look the number
 * up in a list of their own and pass the result to described, which joins the parts and fills in
 * for numbers that are not listed. A meaning names its remedy instead of holding the sentence, so
 * both lists share one set of advice.
 */
#include "platform/card/system_error_text.h"

#include <cerrno>
#include <optional>
#include <utility>

namespace {

// What the user can do about it: every number shown comes with one of these.
enum class Remedy {
    // Also the remedy for numbers without a known meaning, so its sentence has to make sense for
    // any error.
    Retry,
    CheckDevice,
    CheckPlace,
    CheckPermission,
    CheckWriteProtect,
    CloseOthers,
    MakeRoom,
    Shorten
};

// The switch has no default, so a compiler that warns about unhandled enumerators will point out a
// new Remedy that has no text yet. Retry leaves the switch for the last return, which also gives
// the function a result on every path.
const char* remedyText(Remedy remedy) {
    switch (remedy) {
    case Remedy::CheckDevice:
        return "miniSDやディスクの接続を確かめてから、もう一度お試しください。";
    case Remedy::CheckPlace:
        return "ファイルやフォルダーの場所を確かめてから、もう一度お試しください。";
    // An access refused may be a source that is only read: write protection is no cause there.
    case Remedy::CheckPermission:
        return "ファイルやフォルダーのアクセス権を確かめてください。";
    case Remedy::CheckWriteProtect:
        return "書き込み禁止になっていないか確かめてください。";
    case Remedy::CloseOthers:
        return "ほかのプログラムを閉じてから、もう一度お試しください。";
    case Remedy::MakeRoom:
        return "不要なファイルを消して空きを作ってから、もう一度お試しください。";
    case Remedy::Shorten:
        return "短い名前や浅い場所に移してから、もう一度お試しください。";
    case Remedy::Retry:
        break;
    }
    return "もう一度お試しください。繰り返すときは、パソコンを再起動してからお試しください。";
}

// The text is a bare phrase without number or full stop, because described adds both. It points to
// a string literal, so a Meaning can be copied freely and owns nothing.
struct Meaning {
    const char* text;
    Remedy remedy;
};

std::optional<Meaning> errnoMeaning(int error) {
    // Only codes every system defines are in the switch; the rest are looked up where they exist.
    switch (error) {
    case EPERM:
        return Meaning{"操作が許可されていません", Remedy::CheckPermission};
    case ENOENT:
        return Meaning{"ファイルまたはフォルダーがありません", Remedy::CheckPlace};
    case EIO:
        return Meaning{"入出力エラー", Remedy::CheckDevice};
    case ENXIO:
    case ENODEV:
        return Meaning{"装置がありません", Remedy::CheckDevice};
    case EBADF:
        return Meaning{"ファイルが開かれていません", Remedy::Retry};
    case ENOMEM:
        return Meaning{"メモリが足りません", Remedy::CloseOthers};
    case EACCES:
        return Meaning{"アクセスが拒否されました", Remedy::CheckPermission};
    case EBUSY:
        return Meaning{"装置が使用中です", Remedy::CloseOthers};
    case EEXIST:
        return Meaning{"同じ名前のファイルがあります", Remedy::Retry};
    case EXDEV:
        return Meaning{"別の装置をまたいでいます", Remedy::CheckPlace};
    case ENOTDIR:
        return Meaning{"フォルダーではありません", Remedy::CheckPlace};
    case EISDIR:
        return Meaning{"フォルダーです", Remedy::CheckPlace};
    case EINVAL:
        return Meaning{"引数が正しくありません", Remedy::Retry};
    case ENFILE:
    case EMFILE:
        return Meaning{"開いているファイルが多すぎます", Remedy::CloseOthers};
    case EFBIG:
        return Meaning{"ファイルが大きすぎます", Remedy::MakeRoom};
    case ENOSPC:
        return Meaning{"空き容量がありません", Remedy::MakeRoom};
    case EROFS:
        return Meaning{"読み取り専用です", Remedy::CheckWriteProtect};
    case EMLINK:
        return Meaning{"リンクが多すぎます", Remedy::Retry};
    case ENAMETOOLONG:
        return Meaning{"名前が長すぎます", Remedy::Shorten};
    case ENOSYS:
        return Meaning{"この機能はありません", Remedy::Retry};
    default:
        break;
    }
#ifdef ELOOP
    // The cases above return, so only numbers the switch does not list get this far. Each name is
    // tested for first, so the file still compiles on a system that lacks it.
    if (error == ELOOP)
        return Meaning{"シンボリックリンクが循環しています", Remedy::CheckPlace};
#endif
#ifdef ENOTCONN
    if (error == ENOTCONN)
        return Meaning{"接続が切れています", Remedy::CheckDevice};
#endif
#ifdef ENOTSUP
    if (error == ENOTSUP)
        return Meaning{"この操作には対応していません", Remedy::Retry};
#endif
#ifdef EDQUOT
    if (error == EDQUOT)
        return Meaning{"割り当て容量を超えました", Remedy::MakeRoom};
#endif
#ifdef ESTALE
    if (error == ESTALE)
        return Meaning{"ファイルの参照が古くなりました", Remedy::CheckDevice};
#endif
#ifdef ETXTBSY
    if (error == ETXTBSY)
        return Meaning{"ファイルが使用中です", Remedy::CloseOthers};
#endif
    return std::nullopt;
}

std::optional<Meaning> windowsMeaning(unsigned long error) {
    // The codes are plain numbers because no Windows header is included here, so the table builds
    // on every system. Each code stands in it once, though some share a text, such as 80 and 183;
    // the number in the message still tells them apart.
    static const std::pair<unsigned long, Meaning> meanings[] = {
        {1, {"この操作には対応していません", Remedy::Retry}},
        {2, {"ファイルが見つかりません", Remedy::CheckPlace}},
        {3, {"パスが見つかりません", Remedy::CheckPlace}},
        {4, {"開いているファイルが多すぎます", Remedy::CloseOthers}},
        {5, {"アクセスが拒否されました", Remedy::CheckPermission}},
        {6, {"ファイルの扱いが無効になりました", Remedy::Retry}},
        {8, {"メモリが足りません", Remedy::CloseOthers}},
        {15, {"ドライブが見つかりません", Remedy::CheckDevice}},
        {19, {"書き込み禁止になっています", Remedy::CheckWriteProtect}},
        {21, {"デバイスの準備ができていません", Remedy::CheckDevice}},
        {23, {"データエラー（巡回冗長検査）", Remedy::CheckDevice}},
        {29, {"書き込みに失敗しました", Remedy::CheckDevice}},
        {30, {"読み込みに失敗しました", Remedy::CheckDevice}},
        {31, {"デバイスが動作していません", Remedy::CheckDevice}},
        {32, {"他のプロセスが使用中です", Remedy::CloseOthers}},
        {33, {"ファイルの一部がロックされています", Remedy::CloseOthers}},
        {39, {"ディスクがいっぱいです", Remedy::MakeRoom}},
        {50, {"この操作には対応していません", Remedy::Retry}},
        {55, {"デバイスがありません", Remedy::CheckDevice}},
        {80, {"同じ名前のファイルがあります", Remedy::Retry}},
        {87, {"パラメーターが正しくありません", Remedy::Retry}},
        {112, {"ディスクの空き容量が足りません", Remedy::MakeRoom}},
        {123, {"名前の形式が正しくありません", Remedy::CheckPlace}},
        {183, {"同じ名前のファイルがあります", Remedy::Retry}},
        {206, {"名前が長すぎます", Remedy::Shorten}},
        {1006, {"ファイルが無効になりました", Remedy::CheckDevice}},
        {1117, {"デバイスの入出力エラーです", Remedy::CheckDevice}},
        {1617, {"デバイスが取り外されました", Remedy::CheckDevice}},
    };
    for (const auto& [code, meaning] : meanings)
        if (code == error)
            return meaning;
    // An unlisted code is not an error here: described gives it a general text.
    return std::nullopt;
}

std::string described(const std::optional<Meaning>& meaning, const std::string& number) {
    // On Linux, where EIO is 5, errnoText(EIO) gives 入出力エラー（エラー番号 5）。 followed by the CheckDevice
    // sentence. An unlisted Windows code 9999 gives システムエラー（Windows エラー 9999）。 and the advice to
    // retry.
    const Meaning shown = meaning.value_or(Meaning{"システムエラー", Remedy::Retry});
    return std::string(shown.text) + "（" + number + "）。" + remedyText(shown.remedy);
}

} // namespace

// The words before the number say which set it comes from, as the sets overlap: 5 is an
// input/output error among Linux's errno values but a refused access on Windows.
std::string errnoText(int error) {
    return described(errnoMeaning(error), "エラー番号 " + std::to_string(error));
}

std::string windowsErrorText(unsigned long error) {
    return described(windowsMeaning(error), "Windows エラー " + std::to_string(error));
}
