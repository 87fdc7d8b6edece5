#include "MediaBridge.h"

#include <QLabel>
#include <QStringList>

#ifdef LINTREL_HAVE_MEDIAPAK
#include "mediapak/mediapak.h"
#endif

namespace lintrel {

void showHead(QLabel* image, const QString& name) {
#ifdef LINTREL_HAVE_MEDIAPAK
    pLoadJpeg(image, name.toLatin1().constData());
#else
    (void)name;
    image->clear();
#endif
}

QStringList headNames() {
    QStringList out;
    for (int i = 1; i <= 14; ++i) out << QStringLiteral("Head%1").arg(i, 3, 10, QLatin1Char('0'));
    return out;
}

}  // namespace lintrel
