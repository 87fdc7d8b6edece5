// The module's entry point: one window per library, raised on a repeated start.
#include "ChildUnit.h"
#include "FormShow.h"

namespace qv::tileduel {
qv::shared::ModuleWindow<TChildFrm> ChildFrm;
}

extern "C" bool pFormShow(void*, TRSystems systems) { return qv::shared::FormShow(qv::tileduel::ChildFrm, systems); }
