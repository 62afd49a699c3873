#pragma once
#include <QChar>
#include <QString>

namespace zv::test {

// A caption as the user reads it: the marker of its Alt letter taken out
// ("&&" stands for one ampersand).
inline QString Shown(const QString& caption) {
    QString shown;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    return shown;
}

}  // namespace zv::test
