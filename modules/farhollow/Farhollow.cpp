// The module's entry point: one card game window per library, raised on a repeated start.
#include "ChildUnit.h"
#include "FormShow.h"

namespace qv::farhollow {
qv::shared::ModuleWindow<TChildFrm> ChildFrm;
}

extern "C" bool pFormShow(void*, TRSystems systems) { return qv::shared::FormShow(qv::farhollow::ChildFrm, systems); }
