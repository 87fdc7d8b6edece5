#include "MediaBridge.h"

#include <QLabel>
#include <QStringList>

namespace lintrel {

void showHead(QLabel* image, const QString& name) {
    image->clear();
    image->setToolTip(name);
}

QStringList headNames() {
    QStringList out;
    for (int i = 1; i <= 14; ++i) out << QStringLiteral("Head%1").arg(i, 3, 10, QLatin1Char('0'));
    return out;
}

}  // namespace lintrel
