// The module's entry point: one falling-word window per library, raised on a repeated start.
#include "ChildUnit.h"
#include "FormShow.h"

namespace qv::tumblestack {
qv::shared::ModuleWindow<TChildFrm> ChildFrm;
}

extern "C" bool pFormShow(void*, TRSystems systems) { return qv::shared::FormShow(qv::tumblestack::ChildFrm, systems); }
