#pragma once
// The module's main window: the card game of TBaseFrm, played face down, with its rules text.
#include "BaseUnit.h"

namespace qv::farhollow {

class TChildFrm : public TBaseFrm {
    Q_OBJECT
public:
    TChildFrm();
};

}  // namespace qv::farhollow
