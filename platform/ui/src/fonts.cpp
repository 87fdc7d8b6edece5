#include "ui/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace qv::ui {
namespace {

// Faces with both Latin and Han glyphs, in order of preference for the program's own text.
const QStringList& uiFaces() {
    static const QStringList faces{QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")};
    return faces;
}

}  // namespace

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
        // The desktop's default face has no Han glyphs, so every Chinese text would send fontconfig on a
        // fallback search (the largest part of showing the first window). A face that has both is
        // what a Chinese desktop uses anyway.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            const QString face = installedFace(uiFaces());
            if (!face.isEmpty()) {
                QFont app = QGuiApplication::font();
                app.setFamilies({face});
                QGuiApplication::setFont(app);
            }
        }
        return true;
    }();
    (void)done;
}

QString installedFace(const QStringList& faces) {
    // The plain list, not hasFamily(): that also asks fontconfig to resolve each name as an alias.
    const QStringList installed = QFontDatabase::families();
    for (const QString& f : faces)
        if (installed.contains(f, Qt::CaseInsensitive)) return ownedCopy(f);
    return {};
}

QString installedFace(const QString& windowsFace) {
    const QString found = installedFace(QFont::substitutes(windowsFace));
    return found.isEmpty() ? ownedCopy(windowsFace) : found;
}

QString ownedCopy(const QString& text) { return text.isEmpty() ? QString() : QString(text.constData(), text.size()); }

}  // namespace qv::ui
