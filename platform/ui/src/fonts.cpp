#include "ui/fonts.h"

#include <QFont>
#include <QStringList>

namespace qv::ui {

void setupFonts() {
    static const bool done = [] {
        const QStringList song{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UKai CN"),
                               QStringLiteral("WenQuanYi Zen Hei")};
        const QStringList kai{QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC"),
                              QStringLiteral("WenQuanYi Zen Hei")};
        const QStringList hei{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")};
        for (const char* name : {"宋体", "SimSun", "新宋体", "NSimSun"})
            QFont::insertSubstitutions(QString::fromUtf8(name), song);
        for (const char* name : {"楷体_GB2312", "楷体", "KaiTi", "KaiTi_GB2312"})
            QFont::insertSubstitutions(QString::fromUtf8(name), kai);
        for (const char* name : {"黑体", "SimHei"}) QFont::insertSubstitutions(QString::fromUtf8(name), hei);
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        return true;
    }();
    (void)done;
}

}  // namespace qv::ui
