#include "platform/qt/japanese_fonts.h"

#include <QApplication>
#include <QFont>

void installJapaneseFonts() {
    const QStringList proportional = {"IPAPGothic", "IPA Pゴシック", "VL PGothic",
                                      "Noto Sans CJK JP", "Droid Sans Fallback"};
    const QStringList monospaced = {"IPAGothic", "IPAゴシック", "VL Gothic",
                                    "Noto Sans Mono CJK JP"};
    for (const char* name : {"ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic", "Meiryo UI"})
        QFont::insertSubstitutions(QString::fromUtf8(name), proportional);
    for (const char* name : {"ＭＳ ゴシック", "MS Gothic"})
        QFont::insertSubstitutions(QString::fromUtf8(name), monospaced);
    // 8.25 points is 11 pixels at 96 dpi: the size at which the Gothic substitutes fit the
    // captions in the boxes the windows give them.
    QFont standard(QStringLiteral("MS UI Gothic"));
    standard.setPointSizeF(8.25);
    QApplication::setFont(standard);
}
