// The module's entry point: one game window per library, raised on a repeated start.
#include "ChildUnit.h"
#include "FormShow.h"

namespace qv::cobbleton {
qv::shared::ModuleWindow<TChildFrm> ChildFrm;
}

extern "C" bool pFormShow(void*, TRSystems systems) { return qv::shared::FormShow(qv::cobbleton::ChildFrm, systems); }
