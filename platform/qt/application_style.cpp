#include "platform/qt/application_style.h"

#include <QApplication>
#include <QProxyStyle>

namespace {

// The menu bar's overflow button never shows: the one menu fits the fixed window in the fixed
// font. Its picture alone would page in every image plugin when the main window is built.
class ApplicationStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (icon == SP_ToolBarHorizontalExtensionButton)
            return {};
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

void installApplicationStyle() {
    // A second instance by name: the running one is deleted when it is replaced.
    QApplication::setStyle(new ApplicationStyle(QApplication::style()->name()));
}
