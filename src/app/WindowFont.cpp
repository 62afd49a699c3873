#include "WindowFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace zv::app {

QFont WindowFont() {
    // Faces whose widths come closest to "MS Sans Serif" first, so the
    // captions fit the controls' fixed sizes.
    static const QStringList preferred = {
        QStringLiteral("MS Sans Serif"),   QStringLiteral("Microsoft Sans Serif"),
        QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
        QStringLiteral("Arial"),           QStringLiteral("DejaVu Sans"),
    };
    QFont font;
    for (const QString& family : preferred) {
        if (QFontDatabase::hasFamily(family)) {
            font.setFamily(family);
            break;
        }
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

}  // namespace zv::app
