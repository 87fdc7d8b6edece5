#pragma once
// The launcher's few uses of the media library, in one place.
#include <QString>

class QLabel;

namespace lintrel {

// Shows the avatar picture `name` ("Head001".."Head014") in `image`; an unknown name shows nothing.
void showHead(QLabel* image, const QString& name);

// The avatar names, in list order.
QStringList headNames();

}  // namespace lintrel
