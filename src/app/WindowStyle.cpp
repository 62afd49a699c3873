/*
 * Answers the size and spacing queries for check boxes and radio buttons with fixed numbers and
 * forwards other metrics to the base style.
 */
#include "WindowStyle.h"

#include <QProxyStyle>

namespace zv::app {
namespace {

class WindowStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
            case PM_IndicatorWidth:
            case PM_IndicatorHeight:
            case PM_ExclusiveIndicatorWidth:
            case PM_ExclusiveIndicatorHeight:
                // The answer ignores option and widget, so it is the same for every control.
                return 13;
            case PM_CheckBoxLabelSpacing:
            case PM_RadioButtonLabelSpacing:
                return 3;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

}  // namespace

// The caller receives a bare pointer and must pass on its ownership, as QApplication::setStyle
// accepts it.
QStyle* CreateWindowStyle() { return new WindowStyle; }

}  // namespace zv::app
